/*
 * Checks the circuit validator by the exact text it gives for one-gate circuits, empty circuits
 * and an over-long control list, then the texts of gates and error kinds. The helpers wrap one
 * operation in a circuit and flatten the validator's optional fault to a string, with "valid" for
 * no fault, so a table row needs one comparison.
 */
#include "core/compact_circuit.hpp"

#include <gtest/gtest.h>

namespace vop {
namespace {

std::string check_text(const CompactCircuit& circuit) {
    const auto fault = check_circuit(circuit);
    return fault ? fault->display() : "valid";
}

// The aggregate takes the revised flag before the qubit count, the reverse of this helper's
// parameters.
CompactCircuit one_op(CompactOp op, std::uint8_t n, bool revised) { return CompactCircuit{{std::move(op)}, revised, n}; }

TEST(CompactCircuit, CheckFindsTheFirstFault) {
    // A row reads controls, param, gate, target, then qubit count and revised flag. A repeated
    // control and a param on H are faults under the flag and valid without it. With controls 1, 7,
    // 1 the out-of-range 7 is met before the second 1, so it is the fault reported.
    const struct {
        CompactOp op;
        std::uint8_t n;
        bool revised;
        const char* expected;
    } cases[] = {
        {{{}, 0, CompactGate::X, 3}, 3, true, "target 3 \u2265 n_qubits 3"},
        {{{2}, 0, CompactGate::X, 2}, 3, true, "control 2 equals target"},
        {{{1, 1}, 0, CompactGate::X, 0}, 3, true, "control 1 repeated"},
        {{{1, 1}, 0, CompactGate::X, 0}, 3, false, "valid"},
        {{{}, 33, CompactGate::P, 0}, 1, true, "P(k) with k=33 out of 1..=32"},
        {{{}, 0, CompactGate::P, 0}, 1, false, "P(k) with k=0 out of 1..=32"},
        {{{}, 32, CompactGate::P, 0}, 1, true, "valid"},
        {{{}, 5, CompactGate::H, 0}, 1, true, "H with param 5; only P takes one"},
        {{{}, 5, CompactGate::H, 0}, 1, false, "valid"},
        {{{5, 5}, 0, CompactGate::X, 0}, 3, true, "control 5 \u2265 n_qubits 3"},
        {{{1, 7, 1}, 0, CompactGate::Z, 0}, 3, true, "control 7 \u2265 n_qubits 3"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(check_text(one_op(c.op, c.n, c.revised)), c.expected) << c.expected;
    }
}

TEST(CompactCircuit, MoreThan255ControlsAreRefused) {
    // Control 1 may repeat while revised is false, so the count of 256 is what gets refused.
    CompactOp op{std::vector<std::uint8_t>(256, 1), 0, CompactGate::X, 0};
    EXPECT_EQ(check_text(one_op(op, 255, false)), "256 controls, more than 255");
}

TEST(CompactCircuit, AnEmptyCircuitIsValidWhateverItsQubitCount) {
    EXPECT_EQ(check_text(CompactCircuit{{}, true, 0}), "valid");
    EXPECT_EQ(check_text(CompactCircuit{{}, false, 255}), "valid");
}

TEST(CompactCircuit, GateTextsAndErrorDisplays) {
    const char* texts[] = {"I", "X", "Y", "Z", "H", "S", "Sdg", "T", "Tdg", "P"};
    // The enum's numeric value indexes the table, so reordering the gates breaks this test.
    for (std::uint8_t g = 0; g < 10; ++g) EXPECT_EQ(fmt_circuit_gate(static_cast<CompactGate>(g)), texts[g]);
    using Kind = CompactCircuitError::Kind;
    EXPECT_EQ((CompactCircuitError{Kind::Malformed, "short header", 0}).display(), "malformed VQC: short header");
    EXPECT_EQ((CompactCircuitError{Kind::Invalid, "control 1 repeated", 0}).display(), "control 1 repeated");
    EXPECT_EQ((CompactCircuitError{Kind::Contract, "n_qubits", 0}).display(), "contract mismatch: n_qubits");
    EXPECT_EQ((CompactCircuitError{Kind::TooManyQubits, {}, 27}).display(), "too many qubits: 27");
}

}  // namespace
}  // namespace vop
