// The compiler's four native gate sets, by tag: what a program for a device is compiled to.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace vop::targets {

enum class NativeBasis : std::uint8_t { rzsxxcz = 0, prxcz = 1, gpizz = 2, prxrzxx = 3 };

inline constexpr NativeBasis kNativeBases[] = {NativeBasis::rzsxxcz, NativeBasis::prxcz, NativeBasis::gpizz,
                                               NativeBasis::prxrzxx};

// "rzsxxcz", "prxcz", "gpizz", "prxrzxx".
std::string_view native_basis_name(NativeBasis basis);

// The compiler gates of the set, in order: rz sx x cz; prx cz; gpi gpi2 zz; prx rz xx.
std::span<const std::string_view> native_basis_gates(NativeBasis basis);

// Whether a program in the set may pass through a computational resonator (rzsxxcz and prxcz).
bool native_basis_takes_resonators(NativeBasis basis);

}  // namespace vop::targets
