// Phase polynomials: on basis states a circuit of cx, x and swap maps every qubit to an
// exclusive-or of input bits, possibly complemented, so its phase gates put angles on parities
// of the inputs. The walk records, for each phase gate, the parity its qubit carries, the sign
// and the angle; a gate after which a qubit is no longer affine gives it a fresh variable, so
// one walk covers a whole circuit. Phase folding and its check rest on these functions.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "qasm/library.hpp"

namespace vop::synth {

// The value of one qubit: the exclusive-or of `vars` (strictly ascending), complemented when
// `negated`.
struct AffineParity {
    std::vector<std::uint32_t> vars;
    bool negated = false;
};

// e^{i·sign·angle·(⊕ parity)} for the phase gate at `position`.
struct PhaseTerm {
    std::vector<std::uint32_t> parity;
    std::uint64_t position = 0;
    double sign = 1.0;
    double angle = 0.0;

    friend bool operator==(const PhaseTerm&, const PhaseTerm&) = default;
};

// A term, or nothing for a step that is not a phase gate.
using PhaseEntry = std::optional<PhaseTerm>;

// The total a list puts on one parity: in whole eighths of a turn while every term is one, and
// in radians always.
struct ParitySum {
    std::optional<std::int64_t> eighths;
    double radians = 0.0;

    friend bool operator==(const ParitySum&, const ParitySum&) = default;
};

// z π, s π/2, sdg −π/2, t π/4, tdg −π/4, rz and p their first parameter; nothing for any other kind.
std::optional<double> phase_angle(const qasm::Op& op);
// Copies of the steps that are not phase gates, in order.
std::vector<qasm::Op> without_phases(const std::vector<qasm::Op>& ops);
// One entry per step. Every qubit index must lie below n, and each step hold its kind's qubits.
std::vector<PhaseEntry> phase_polynomial(std::uint32_t n, const std::vector<qasm::Op>& ops);
// The totals per non-empty parity, ordered as sequences.
std::map<std::vector<std::uint32_t>, ParitySum> parity_sums(std::uint32_t n, const std::vector<qasm::Op>& ops);

}  // namespace vop::synth
