// Gates under controls written as standard gates, exactly and without ancilla qubits: controls
// on a one-qubit gate reduce to a multi-controlled phase, written with Cx and P gates in
// Gray-code order. One routine serves every writer (the program's lowering, the Clifford
// conversion, the elaborator); each hands it a sink that receives the gates in order.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "qasm/library.hpp"
#include "core/result.hpp"

namespace vop::qasm {

// Receives each standard gate a lowering writes, its qubits in the kind's order. A refusal
// ends the lowering and becomes its answer.
class GateSink {
public:
    virtual ~GateSink() = default;
    virtual Status emit(GateKind kind, std::span<const std::uint32_t> qubits, std::span<const double> params) = 0;
};

// Appends every gate to `ops`; never refuses.
class OpListSink final : public GateSink {
public:
    std::vector<Op> ops;

    Status emit(GateKind kind, std::span<const std::uint32_t> qubits, std::span<const double> params) override;
};

// How gates under three or more qubits of control are written: in standard gates throughout,
// or, for a method that applies a controlled one-qubit gate as one, as such a gate held whole
// (an op of the one-qubit kind whose qubits are the controls, then the target).
enum class ControlledForm : std::uint8_t { Standard = 0, Whole = 1 };

// The kind's gate (codes 0 to 15) on `target`, acting when every control is 1. `controls` is
// not empty, its qubits distinct and none of them the target. A kind of two or three qubits is
// refused with an internal-error message; so is a missing parameter.
Status decompose_controlled_gate(GateSink& sink, GateKind kind, std::span<const double> params,
                                 std::span<const std::uint32_t> controls, std::uint32_t target,
                                 ControlledForm form = ControlledForm::Standard);

// X on the last qubit under all the others (at least one qubit).
Status multi_controlled_x(GateSink& sink, std::span<const std::uint32_t> qubits,
                          ControlledForm form = ControlledForm::Standard);

// e^{i angle} on the basis states in which every listed qubit is 1; nothing for no qubit.
Status multi_controlled_phase(GateSink& sink, double angle, std::span<const std::uint32_t> qubits,
                              ControlledForm form = ControlledForm::Standard);

// Any kind, on its own `qubits` (in the kind's order), under `controls` (not empty): the
// two- and three-qubit kinds are first reduced to one-qubit gates under more controls.
Status lower_controlled_gate(GateSink& sink, GateKind kind, std::span<const double> params,
                             std::span<const std::uint32_t> qubits, std::span<const std::uint32_t> controls,
                             ControlledForm form = ControlledForm::Standard);

// How many gates `decompose_controlled_gate` writes in standard form for the kind under
// `controls` (at least 1) controls; a kind of two or three qubits counts 1. Constant time, no
// allocation; saturates instead of wrapping (a term past 2^120 counts 2^120 - 1).
unsigned __int128 controlled_gate_count(GateKind kind, std::span<const double> params, std::uint64_t controls);

}  // namespace vop::qasm
