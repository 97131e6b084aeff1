// One factor of a Pauli string as the simulators read observables: a qubit and its letter.
#pragma once

#include <cstdint>

namespace vop {

struct PauliTerm {
    std::uint32_t qubit = 0;
    char32_t letter = 0;
};

}  // namespace vop
