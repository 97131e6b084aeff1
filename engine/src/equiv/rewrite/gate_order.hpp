// One fixed order of a gate list that depends only on which gates meet on which qubits and in
// what order: two lists that differ only in the order of gates on disjoint qubits come out equal.
// The ready gate whose qubit list is smallest goes first; ties fall to the kind's name, the
// parameters' bit patterns and the input position.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "qasm/library.hpp"

namespace vop::equiv {

struct GateOrderKey {
    std::vector<std::uint32_t> qubits;
    std::string_view name;
    std::vector<std::uint64_t> params;  // IEEE-754 bit patterns
    std::uint64_t position = 0;

    friend auto operator<=>(const GateOrderKey&, const GateOrderKey&) = default;
};

GateOrderKey gate_order_key(std::span<const qasm::Op> ops, std::uint64_t position);

std::vector<qasm::Op> canonical_gate_order(std::span<const qasm::Op> ops);

// Same length, and gate by gate the same kind, qubits and number of parameters, each parameter
// within 1e-9 (a NaN never matches).
bool same_gates(std::span<const qasm::Op> a, std::span<const qasm::Op> b);

}  // namespace vop::equiv
