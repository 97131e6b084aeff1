/*
 * Checks the repair that rewrites gate angles the bit-exact method refuses as multiples of 2π/2^K.
 * A test builds a small program with `on`, passes it to `round_refused_angles`, and unpacks the
 * outcome with `fixed`, `advice` or `not_applicable`. The outcome is one of three alternatives: a
 * rewritten program, a text telling the user what to choose, or nothing to do. Expected texts are
 * compared whole, so wording, spacing and number format are part of what is held fixed.
 */
#include "equiv/repair/angles.hpp"

#include <gtest/gtest.h>

#include "compile/program_text.hpp"

namespace vop::equiv {
namespace {

std::string on(std::uint32_t qubits, std::string body) {
    return "OPENQASM 3.0;\nqubit[" + std::to_string(qubits) + "] q;\n" + body;
}

// On a wrong alternative this records the failure with the advice text, then returns an empty
// `Fixed`, so the caller goes on instead of throwing from `std::get`.
Fixed fixed(const RuleOutcome& outcome) {
    EXPECT_TRUE(std::holds_alternative<Fixed>(outcome))
        << (std::holds_alternative<Advice>(outcome) ? std::get<Advice>(outcome).text : std::string("not applicable"));
    return std::holds_alternative<Fixed>(outcome) ? std::get<Fixed>(outcome) : Fixed{};
}

std::string advice(const RuleOutcome& outcome) {
    EXPECT_TRUE(std::holds_alternative<Advice>(outcome));
    return std::holds_alternative<Advice>(outcome) ? std::get<Advice>(outcome).text : std::string();
}

bool not_applicable(const RuleOutcome& outcome) { return std::holds_alternative<NotApplicable>(outcome); }

// The repaired line of a one-gate program.
std::string line3(std::string_view gate, std::uint32_t bits) {
    const Fixed f = fixed(round_refused_angles(on(1, std::string(gate) + "\n"), true, bits));
    return f.text.substr(on(1, "").size());
}

// Four ways to have nothing to do: a 256-qubit register, a gate under a condition, text that lacks
// its semicolon, and angles already on the grid, such as pi/4, which is 1/8 of a turn.
TEST(RoundRefusedAngles, NothingToJudge) {
    EXPECT_TRUE(not_applicable(round_refused_angles(on(256, "rz(0.3) q[0];\n"), true, 8)));
    EXPECT_TRUE(not_applicable(
        round_refused_angles(on(1, "bit[1] c;\nc[0] = measure q[0];\nif (c[0]) rz(0.3) q[0];\n"), true, 8)));
    EXPECT_TRUE(not_applicable(round_refused_angles(on(1, "rz(0.3) q[0]\n"), true, 8)));
    EXPECT_TRUE(not_applicable(round_refused_angles(on(1, "rz(pi/4) q[0];\nh q[0];\nrx(tau * 3 / 64) q[0];\n"), true, 8)));
}

TEST(RoundRefusedAngles, WithoutBitsItSaysWhichLines) {
    EXPECT_EQ(advice(round_refused_angles(on(1, "rz(0.3) q[0];\nh q[0];\nx q[0];\nh q[0];\nry(0.2) q[0];\n"), false, 0)),
              "the angles on line 3, 7 are not dyadic multiples of 2π, which the bit-exact method takes alone: run on "
              "a double-precision method (statevector), or choose dyadic_bits K to round each to the nearest multiple "
              "of 2π/2^K, its rounding stated on its line");
}

// With 4 bits the step is 2π/16, about 0.393, so 0.3 goes to one step and lies 0.093 away.
// Fractions are reduced: 1.5 at 3 bits is nearest 2/8, written 1/4 with 2^2 in the comment. Zero
// keeps the requested power, as in 0/2^4. An expression is reported by its computed value, and
// small values are printed without an exponent.
TEST(RoundRefusedAngles, Rounding) {
    EXPECT_EQ(line3("rz(0.3) q[0];", 4),
              "rz(tau * 1 / 16) q[0]; // Q500: 0.3 rounded to 1/2^4 of a turn, 0.093 radians from it\n");
    EXPECT_EQ(line3("rz(1.5) q[0];", 3),
              "rz(tau * 1 / 4) q[0]; // Q500: 1.5 rounded to 1/2^2 of a turn, 0.071 radians from it\n");
    EXPECT_EQ(line3("rz(0.01) q[0];", 4), "rz(0) q[0]; // Q500: 0.01 rounded to 0/2^4 of a turn, 0.010 radians from it\n");
    EXPECT_EQ(line3("rz(-0.3) q[0];", 4),
              "rz(-tau * 1 / 16) q[0]; // Q500: -0.3 rounded to -1/2^4 of a turn, 0.093 radians from it\n");
    EXPECT_EQ(line3("rz(6.3) q[0];", 1), "rz(tau * 1) q[0]; // Q500: 6.3 rounded to 1/2^0 of a turn, 0.017 radians from it\n");
    EXPECT_EQ(line3("rz( 0.1 + 0.2 ) q[0];", 4),
              "rz(tau * 1 / 16) q[0]; // Q500: 0.30000000000000004 rounded to 1/2^4 of a turn, 0.093 radians from it\n");
    EXPECT_EQ(line3("rz(1e-7) q[0];", 8),
              "rz(0) q[0]; // Q500: 0.0000001 rounded to 0/2^8 of a turn, 0.000 radians from it\n");
}

TEST(RoundRefusedAngles, DetailsAndDescription) {
    const Fixed f = fixed(round_refused_angles(on(3, "rz(0.3) q[0];\nh q[1];\nrx(0.1) q;\n"), true, 4));
    EXPECT_EQ(f.text, on(3,
                         "rz(tau * 1 / 16) q[0]; // Q500: 0.3 rounded to 1/2^4 of a turn, 0.093 radians from it\nh "
                         "q[1];\nrx(0) q; // Q500: 0.1 rounded to 0/2^4 of a turn, 0.100 radians from it\n"));
    EXPECT_EQ(f.lines, (std::set<std::uint64_t>{3, 5}));
    EXPECT_EQ(f.description,
              "each angle the bit-exact method refuses written as the nearest multiple of 2π/2^4, its rounding stated "
              "on its line");
    ASSERT_TRUE(f.details);
    const auto& rounded = (*f.details)["rounded"];
    ASSERT_EQ(rounded.size(), 2u);
    EXPECT_EQ(rounded[0]["line"], 3);
    EXPECT_EQ(rounded[0]["angle"], 0.3);
    EXPECT_DOUBLE_EQ(rounded[0]["rounded"].get<double>(), 2 * 3.141592653589793 / 16);
    EXPECT_NEAR(rounded[0]["radians_off"].get<double>(), 2 * 3.141592653589793 / 16 - 0.3, 1e-15);
    EXPECT_EQ(rounded[1]["line"], 5);
    // Collecting the keys by iteration checks their order as well as their names.
    EXPECT_EQ(std::vector<std::string>({"line", "angle", "rounded", "radians_off"}),
              [&] {
                  std::vector<std::string> keys;
                  for (const auto& [k, v] : rounded[1].items()) keys.push_back(k);
                  return keys;
              }());
    // The rewritten program has to parse again, with its new expressions and trailing comments.
    EXPECT_TRUE(program_from_qasm(f.text));
}

TEST(RoundRefusedAngles, LinesOfAnotherShapeAreLeftToAPerson) {
    auto shape = [](int line) {
        return "line " + std::to_string(line) +
               "'s angle is not one parameter of one gate written on its line: round it by hand, or run on a "
               "double-precision method";
    };
    EXPECT_EQ(advice(round_refused_angles(on(1, "u(0.1, 0.2, 0.3) q;\n"), true, 8)), shape(3));
    EXPECT_EQ(advice(round_refused_angles(on(1, "rz(0.1) q[0]; rz(0.1) q[0];\n"), true, 8)), shape(3));
    EXPECT_EQ(advice(round_refused_angles(on(1, "rz(0.1) q[0];\nh q[0];\nrx(0.2) q[0]; x q[0];\n"), true, 8)), shape(5));
}

// The statement acts on three qubits but is one line, so it gets one edit and one record. At 8
// bits 0.1 is nearest 4/256, which reduces to 1/64.
TEST(RoundRefusedAngles, ABroadcastIsRewrittenOnce) {
    const Fixed f = fixed(round_refused_angles(on(3, "rz(0.1) q;\n"), true, 8));
    EXPECT_EQ(f.text, on(3, "rz(tau * 1 / 64) q; // Q500: 0.1 rounded to 1/2^6 of a turn, 0.002 radians from it\n"));
    EXPECT_EQ((*f.details)["rounded"].size(), 1u);
}

TEST(RoundRefusedAngles, AGateThatHalvesItsAngleAsksForFewerBits) {
    const std::string text = on(2, "h q[0];\nh q[1];\ncrz(0.3) q[0], q[1];\n");
    // Accepts either reading of `crz`: kept as one op that is itself refused, or expanded into
    // several ops.
    ASSERT_TRUE(op_refused_by_bit_exact(2, program_from_qasm(text)->ops[2]) ||
                program_from_qasm(text)->ops.size() > 3);
    // Half of an odd multiple of 2π/2^32 needs a 33rd bit, so rounding to 32 bits is not enough
    // here. At 31 bits the halved angle still falls on the 32-bit grid.
    EXPECT_EQ(advice(round_refused_angles(text, true, 32)),
              "rounded to 32 bits, a gate on line 5 still halves its angle off the grid: choose dyadic_bits 31 or "
              "fewer");
    EXPECT_TRUE(std::holds_alternative<Fixed>(round_refused_angles(text, true, 31)));
}

// The angle π/8 is 1/16 of a turn and passes, 0.3 is no dyadic fraction and is refused, and a gate
// without angles passes.
TEST(RoundRefusedAngles, OneGateAtATime) {
    EXPECT_TRUE(op_refused_by_bit_exact(1, qasm::Op{qasm::GateKind::Rz, {0}, {0.3}}));
    EXPECT_FALSE(op_refused_by_bit_exact(1, qasm::Op{qasm::GateKind::Rz, {0}, {3.141592653589793 / 8}}));
    EXPECT_FALSE(op_refused_by_bit_exact(2, qasm::Op{qasm::GateKind::Cx, {0, 1}, {}}));
}

}  // namespace
}  // namespace vop::equiv
