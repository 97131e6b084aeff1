#include "landscape/replay_digest.hpp"

#include <cstring>
#include <vector>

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

std::string ReplayHasher::digest(std::uint64_t seed, const RunMode& mode, const State& state,
                                 std::int64_t energy) const {
    using replay_detail::put_le;
    Blake3 h = prefix_;
    put_le(h, seed, 8);
    h.update(std::string_view(run_mode_name(mode)));
    h.update_byte(0);
    if (const auto* sample = std::get_if<SampleMode>(&mode)) {
        std::uint64_t bits = 0;
        static_assert(sizeof bits == sizeof sample->temperature);
        std::memcpy(&bits, &sample->temperature, sizeof bits);
        put_le(h, bits, 8);
        put_le(h, sample->restarts, 8);
        put_le(h, sample->steps, 4);
    } else if (const auto* quench = std::get_if<QuenchMode>(&mode)) {
        put_le(h, quench->restarts, 8);
        put_le(h, quench->steps, 4);
    } else {
        put_le(h, 1, 8);
        put_le(h, std::get<SettleMode>(mode).sweeps, 4);
    }
    std::vector<std::uint8_t> cells(state.size());
    for (std::size_t i = 0; i < state.size(); ++i) cells[i] = static_cast<std::uint8_t>(state[i] + 1);
    h.update(cells);
    put_le(h, static_cast<std::uint64_t>(energy), 8);
    return hex_digest(h.finish());
}

std::string replay_digest(std::string_view program, std::uint64_t seed, const RunMode& mode, const State& state,
                          std::int64_t energy) {
    return ReplayHasher(program).digest(seed, mode, state, energy);
}

}  // namespace vop::landscape
