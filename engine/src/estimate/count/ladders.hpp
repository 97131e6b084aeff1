// Gates under several controls, written for counting through clean ancillas: a Toffoli ladder
// computes the AND of the controls, the gate acts from its end, and the ladder uncomputes. The
// ancillas are shared by every such gate (each ladder returns them to 0) and are added to the
// program's logical qubits. Every other gate is written as the gates the resource model prices:
// Clifford gates, T and Tdg, z-rotations and whole Toffolis.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "qasm/elab/program.hpp"

namespace vop::estimate {

struct LadderPlan {
    // For each op, the index of the controlled-gate entry whose ops it belongs to.
    std::vector<std::optional<std::size_t>> marks;
    // The ancilla qubits, numbered from the program's qubit count upward.
    std::vector<std::uint32_t> ancillas;
    // Entries written through the ancillas so far.
    std::uint64_t ladders = 0;
};

// Claims the ops of every entry with enough controls (three for X, Y, Z and H, two for a
// phase) whose ops lie in the program and no earlier entry claimed; the ancillas are the
// largest need among them.
LadderPlan prepare_ladders(const qasm::Program& program);

// Appends the counted gates of op `index`: nothing for a claimed op other than its entry's
// first, the whole ladder for that first one, else the op as the model prices it.
void lower_for_count(const qasm::Program& program, LadderPlan& plan, std::size_t index, std::vector<qasm::Op>& out);

// The m - 1 Toffolis (m >= 2) that compute the AND of the qubits into ancillas[m - 2].
std::vector<qasm::Op> toffoli_ladder(std::span<const std::uint32_t> qubits, std::span<const std::uint32_t> ancillas);

// The ladder that flips the entry's target when all its controls are 1: 2N - 3 Toffolis.
void write_control_ladder(const qasm::ControlledGateEntry& entry, std::span<const std::uint32_t> ancillas,
                          std::vector<qasm::Op>& out);

}  // namespace vop::estimate
