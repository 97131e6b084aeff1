// The closed tensor network of one circuit amplitude <bits|C|0...0>: one tensor per input,
// gate part and output, every index of dimension 2 held by exactly two tensors. A multi-qubit
// gate gives up each qubit on which its matrix is diagonal as a three-legged copy tensor, so
// controls and phases never give the core separate input and output legs for that qubit.
#pragma once

#include <complex>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/result.hpp"
#include "sim/statevector/state.hpp"

namespace vop::tn {

using Cd = std::complex<double>;

struct Tensor {
    std::vector<std::uint32_t> indices;  // legs, the first the most significant in `data`
    std::vector<Cd> data;
};

struct TensorNetwork {
    std::vector<Tensor> tensors;
    std::vector<std::uint64_t> dims;                    // by index id
    std::vector<std::uint32_t> open;                    // never summed away
    std::vector<std::pair<double, double>> coords;      // (along the qubits, along time) by index id
};

struct BadGate {
    std::uint64_t position = 0;
};
struct BadOutput {};
struct PlanMismatch {};
using TnError = std::variant<BadGate, BadOutput, PlanMismatch>;

// "BadGate(3)", "BadOutput" or "PlanMismatch".
std::string tn_error_text(const TnError& error);

// A zero entry: both parts compare equal to 0.0 (so -0.0 is zero, a NaN part is not).
inline bool tn_is_zero(Cd x) { return x.real() == 0.0 && x.imag() == 0.0; }

// bits[q] is the wanted value of qubit q. The output is checked before any gate.
ValueOr<TensorNetwork, TnError> tn_build(std::uint32_t qubits, std::span<const SvOp> gates,
                                         std::span<const std::uint8_t> bits);

}  // namespace vop::tn
