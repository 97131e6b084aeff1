/*
 * Lookups from a native basis tag to its name, its gate names and whether it admits resonators.
 */
#include "targets/native_basis.hpp"

namespace vop::targets {

std::string_view native_basis_name(NativeBasis basis) {
    switch (basis) {
        case NativeBasis::rzsxxcz: return "rzsxxcz";
        case NativeBasis::prxcz: return "prxcz";
        case NativeBasis::gpizz: return "gpizz";
        // The last tag leaves the switch for the return below, so each path returns a value.
        case NativeBasis::prxrzxx: break;
    }
    return "prxrzxx";
}

std::span<const std::string_view> native_basis_gates(NativeBasis basis) {
    // The arrays are static, so the returned span stays valid after the call.
    static constexpr std::string_view rzsxxcz[] = {"rz", "sx", "x", "cz"};
    static constexpr std::string_view prxcz[] = {"prx", "cz"};
    static constexpr std::string_view gpizz[] = {"gpi", "gpi2", "zz"};
    static constexpr std::string_view prxrzxx[] = {"prx", "rz", "xx"};
    switch (basis) {
        case NativeBasis::rzsxxcz: return rzsxxcz;
        case NativeBasis::prxcz: return prxcz;
        case NativeBasis::gpizz: return gpizz;
        case NativeBasis::prxrzxx: break;
    }
    return prxrzxx;
}

// These are the two sets whose pair gate is cz.
bool native_basis_takes_resonators(NativeBasis basis) {
    return basis == NativeBasis::rzsxxcz || basis == NativeBasis::prxcz;
}

}  // namespace vop::targets
