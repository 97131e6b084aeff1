/*
 * Computes a BLAKE3 digest over a program and one run's seed, mode, state and energy. The
 * constructor absorbs the program into prefix_, and each digest starts from a copy of that hasher,
 * so many runs of one program hash its text just once. All digest methods end in feed_parts, which
 * fixes the order and width of the fields; changing either changes every digest.
 */
#include "landscape/replay_digest.hpp"

#include <algorithm>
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

// The zero byte ends the label and the length precedes the text, so the boundaries between the
// parts are unambiguous.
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
    // A settle has no restarts of its own and is hashed as 1.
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
    // Overwrites whatever scratch held, so a caller can reuse one hasher across calls.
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
    // The parts gathered into one buffer: one update a digest instead of one a part.
    std::uint8_t buffer[4096];
    std::size_t k = 0;
    // Flushes the buffer when the next bytes would not fit; k is then 0. Callers must ask for room
    // before writing.
    const auto room = [&](std::size_t bytes) {
        if (k + bytes > sizeof buffer) {
            h.update(std::span<const std::uint8_t>(buffer, k));
            k = 0;
        }
    };
    const auto put_le = [&](std::uint64_t value, int bytes) {
        room(8);
        for (int i = 0; i < bytes; ++i) buffer[k++] = static_cast<std::uint8_t>(value >> (8 * i));
    };
    put_le(seed, 8);
    if (mode_name.size() + 1 > sizeof buffer - k) {
        // Asking for the full size flushes the buffered seed first, so that a name too long for
        // the buffer still follows it in the stream.
        room(sizeof buffer);
        h.update(mode_name);
    } else {
        std::memcpy(buffer + k, mode_name.data(), mode_name.size());
        k += mode_name.size();
    }
    room(1);
    buffer[k++] = 0;
    // The temperature enters by its exact bit pattern, and for samples alone; for other mode names
    // the argument has no effect on the digest.
    if (mode_name == "sample") {
        std::uint64_t bits = 0;
        static_assert(sizeof bits == sizeof temperature);
        std::memcpy(&bits, &temperature, sizeof bits);
        put_le(bits, 8);
    }
    put_le(restarts, 8);
    put_le(sweeps, 4);
    for (std::size_t at = 0; at < state.size();) {
        // Guarantees a free byte, so n is at least 1 and the loop advances.
        room(1);
        const std::size_t n = std::min(state.size() - at, sizeof buffer - k);
        // Adding 1 turns -1, 0 and +1 into the bytes 0, 1 and 2.
        for (std::size_t c = 0; c < n; ++c) buffer[k + c] = static_cast<std::uint8_t>(state[at + c] + 1);
        k += n;
        at += n;
    }
    put_le(static_cast<std::uint64_t>(energy), 8);
    h.update(std::span<const std::uint8_t>(buffer, k));
}

// Compares 16 hex characters with the first 8 bytes, high half first: 0xa3 must read "a3".
// Uppercase letters do not match.
bool digest_prefix_is(const Digest32& digest, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    if (text.size() != 16) return false;
    for (std::size_t i = 0; i < 8; ++i)
        if (text[2 * i] != kHex[digest[i] >> 4] || text[2 * i + 1] != kHex[digest[i] & 15]) return false;
    return true;
}

std::string replay_digest(std::string_view program, std::uint64_t seed, const RunMode& mode, const State& state,
                          std::int64_t energy) {
    return ReplayHasher(program).digest(seed, mode, state, energy);
}

}  // namespace vop::landscape
