#include "landscape/replay_digest.hpp"

#include <cstring>

#include "receipt/receipt.hpp"

namespace vop::landscape {

namespace replay_detail {

void put_le(Blake3& h, std::uint64_t value, int bytes) {
    std::uint8_t le[8];
    for (int i = 0; i < bytes; ++i) le[i] = static_cast<std::uint8_t>(value >> (8 * i));
    h.update(std::span<const std::uint8_t>(le, static_cast<std::size_t>(bytes)));
}

}  // namespace replay_detail

ReplayHasher::ReplayHasher(std::string_view program) {
    prefix_.update(std::string_view("vop.rodavar.landscape/1"));
    prefix_.update_byte(0);
    replay_detail::put_le(prefix_, program.size(), 8);
    prefix_.update(program);
}

namespace replay_detail {

struct ModeParts {
    const char* name;
    double temperature;
    std::uint64_t restarts;
    std::uint32_t sweeps;
};

ModeParts mode_parts(const RunMode& mode) {
    if (const auto* sample = std::get_if<SampleMode>(&mode))
        return {"sample", sample->temperature, sample->restarts, sample->steps};
    if (const auto* quench = std::get_if<QuenchMode>(&mode)) return {"quench", 0.0, quench->restarts, quench->steps};
    return {"settle", 0.0, 1, std::get<SettleMode>(mode).sweeps};
}

}  // namespace replay_detail

std::string ReplayHasher::digest(std::uint64_t seed, const RunMode& mode, const State& state,
                                 std::int64_t energy) const {
    const auto m = replay_detail::mode_parts(mode);
    return digest_parts(seed, m.name, m.temperature, m.restarts, m.sweeps, state, energy);
}

Digest32 ReplayHasher::digest_bytes(Blake3& scratch, std::uint64_t seed, const RunMode& mode, const State& state,
                                    std::int64_t energy) const {
    const auto m = replay_detail::mode_parts(mode);
    scratch = prefix_;
    feed_parts(scratch, seed, m.name, m.temperature, m.restarts, m.sweeps, state, energy);
    return scratch.finish();
}

std::string ReplayHasher::digest_parts(std::uint64_t seed, std::string_view mode_name, double temperature,
                                       std::uint64_t restarts, std::uint32_t sweeps, const State& state,
                                       std::int64_t energy) const {
    Blake3 h = prefix_;
    feed_parts(h, seed, mode_name, temperature, restarts, sweeps, state, energy);
    return hex_digest(h.finish());
}

void ReplayHasher::feed_parts(Blake3& h, std::uint64_t seed, std::string_view mode_name, double temperature,
                              std::uint64_t restarts, std::uint32_t sweeps, const State& state,
                              std::int64_t energy) const {
    using replay_detail::put_le;
    put_le(h, seed, 8);
    h.update(mode_name);
    h.update_byte(0);
    if (mode_name == "sample") {
        std::uint64_t bits = 0;
        static_assert(sizeof bits == sizeof temperature);
        std::memcpy(&bits, &temperature, sizeof bits);
        put_le(h, bits, 8);
    }
    put_le(h, restarts, 8);
    put_le(h, sweeps, 4);
    std::uint8_t cells[4096];
    std::size_t k = 0;
    for (std::int8_t cell : state) {
        cells[k++] = static_cast<std::uint8_t>(cell + 1);
        if (k == sizeof cells) {
            h.update(std::span<const std::uint8_t>(cells, k));
            k = 0;
        }
    }
    h.update(std::span<const std::uint8_t>(cells, k));
    put_le(h, static_cast<std::uint64_t>(energy), 8);
}

std::string replay_digest(std::string_view program, std::uint64_t seed, const RunMode& mode, const State& state,
                          std::int64_t energy) {
    return ReplayHasher(program).digest(seed, mode, state, energy);
}

}  // namespace vop::landscape
