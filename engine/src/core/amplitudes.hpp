// The value types of a pure state and of one dense operation on some of its qubits: what the
// front end writes a program into and what the state-vector simulator reads. Only data here;
// the routines that act on them live with the simulator.
#pragma once

#include <cstdint>
#include <vector>

#include "core/complex.hpp"

namespace vop {

using SvComplex = Complex;

// The state of n qubits: 2^n amplitudes, real and imaginary parts in two separate arrays.
// Qubit q is bit n-1-q of an amplitude index: qubit 0 is the most significant bit.
struct StateVector {
    std::vector<double> re;
    std::vector<double> im;
    std::uint32_t n = 0;
};

// One operation on k qubits: the 2^k x 2^k matrix, row-major, the first listed qubit being the
// most significant bit of a row or column index.
struct SvOp {
    std::vector<std::uint32_t> qubits;
    std::vector<SvComplex> matrix;

    friend bool operator==(const SvOp&, const SvOp&) = default;
};

// An operation that cannot act on the state, with the position its caller gave it.
struct BadGate {
    std::uint64_t index = 0;

    friend bool operator==(const BadGate&, const BadGate&) = default;
};

}  // namespace vop
