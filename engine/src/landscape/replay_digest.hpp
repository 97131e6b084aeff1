// The replay digest: one run's outcome named so that anyone holding the program, seed, run
// mode, final state and energy can recompute it. BLAKE3 of a layout of its own that begins
// with the protocol tag; integers little-endian.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "landscape/program/model.hpp"
#include "landscape/program/run_mode.hpp"
#include "receipt/digest.hpp"

namespace vop::landscape {

// The hasher fed the tag and program once; each digest copies it, so a job of many seeds
// hashes a long program text only once.
class ReplayHasher {
public:
    explicit ReplayHasher(std::string_view program);
    std::string digest(std::uint64_t seed, const RunMode& mode, const State& state, std::int64_t energy) const;
    // The same layout from its parts as a stored answer states them; the temperature is
    // hashed only for "sample".
    std::string digest_parts(std::uint64_t seed, std::string_view mode_name, double temperature,
                             std::uint64_t restarts, std::uint32_t sweeps, const State& state,
                             std::int64_t energy) const;
    // The digest's bytes, hashed in a scratch hasher the caller keeps across many lines.
    Digest32 digest_bytes(Blake3& scratch, std::uint64_t seed, const RunMode& mode, const State& state,
                          std::int64_t energy) const;

private:
    void feed_parts(Blake3& h, std::uint64_t seed, std::string_view mode_name, double temperature,
                    std::uint64_t restarts, std::uint32_t sweeps, const State& state, std::int64_t energy) const;

    Blake3 prefix_;
};

// The 16 characters are the lower-case hex of the digest's first 8 bytes (how a replay line
// states its digest).
bool digest_prefix_is(const Digest32& digest, std::string_view text);

std::string replay_digest(std::string_view program, std::uint64_t seed, const RunMode& mode, const State& state,
                          std::int64_t energy);

}  // namespace vop::landscape
