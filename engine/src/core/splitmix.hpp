// SplitMix64, the engine's random stream: every simulator seeded by a request draws from it.
#pragma once

#include <cstdint>

namespace vop {

inline constexpr std::uint64_t splitmix64_increment = 0x9E3779B97F4A7C15ull;

// Advances the state by the golden-ratio increment and answers the mixed new state.
inline std::uint64_t splitmix64_next(std::uint64_t& state) {
    state += splitmix64_increment;
    std::uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

}  // namespace vop
