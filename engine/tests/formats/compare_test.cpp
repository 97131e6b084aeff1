/*
 * Runs compare_converted on pairs of programs and pins both the verdict and the kind of check that
 * reached it. Gate-only programs are built by straight and passed with empty text, while measured
 * ones are parsed from OpenQASM by program_of and passed with their source. Where the whole answer
 * is fixed it is compared as dumped JSON, so key order and wording are part of what is held.
 */
#include "formats/convert/compare.hpp"

#include <gtest/gtest.h>

#include "qasm/elab.hpp"

namespace vop::formats {
namespace {

using qasm::GateKind;

// Gate i acts on qubit i % qubits, so the gates go round the register. The count of qubits must
// not be zero, since the remainder would be undefined.
Program straight(std::uint32_t qubits, std::uint64_t gates, GateKind kind) {
    Program p;
    p.num_qubits = qubits;
    for (std::uint64_t i = 0; i < gates; ++i) p.ops.push_back({kind, {static_cast<std::uint32_t>(i % qubits)}, {}});
    return p;
}

Program program_of(std::string_view text) {
    auto read = qasm::qasm_front_end(text, qasm::ProgramInputs{});
    EXPECT_TRUE(read) << (read ? "" : read.diagnostic().message);
    return read ? std::move(read).value() : Program{};
}

TEST(CompareConverted, WorkBounds) {
    const Program wide = straight(2049, 1, GateKind::H);
    EXPECT_EQ(compare_converted(wide, "", wide, "").dump(),
              R"({"verdict":"unchecked","how":"none","why":"2049 qubits: wider than a conversion's check compares )"
              R"((2048); `vop-quantum equivalent` runs it on its own"})");
    // 3000 gates over 2^22 = 4194304 amplitudes make about 1.26e10 updates, past the 4e9 limit,
    // although 3000 is far below the gate limit of 262144. The amplitude bound alone refuses this
    // pair.
    const Program t22 = straight(22, 500, GateKind::T);
    EXPECT_EQ(compare_converted(t22, "", t22, "").dump(),
              R"({"verdict":"unchecked","how":"none","why":"the check would apply 3000 gates to about 1.3e10 amplitudes, )"
              R"(more than a conversion spends (262144 gates, 4e9 amplitudes); `vop-quantum equivalent` runs it on its own"})");
    // n = 8, G = 3052: the exact figures exceed 2e8 and fall to three passes; the ladder answers.
    const Program t8 = straight(8, 1526, GateKind::T);
    EXPECT_NE(compare_converted(t8, "", t8, "")["how"], "none");
    // A straight Clifford pair of 2000 qubits: within the bound.
    const Program h2000 = straight(2000, 2000, GateKind::H);
    EXPECT_EQ(compare_converted(h2000, "", h2000, "")["verdict"], "equivalent");
}

constexpr std::string_view branching =
    "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[2] q;\nbit[2] c;\nh q[0];\nc[0] = measure q[0];\n"
    "if (c[0]) x q[1];\nc[1] = measure q[1];\n";

TEST(CompareConverted, StepsShapeAndDistributions) {
    const Program a = program_of(branching);
    EXPECT_EQ(compare_converted(a, branching, a, branching).dump(),
              R"({"verdict":"equivalent","how":"steps","why":"the same gates, measurements, resets and branches, step for step"})");
    const std::string rx = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[2] q;\nbit[2] c;\nrx(0.5) q[0];\n"
                           "c[0] = measure q[0];\nif (c[0]) x q[1];\nc[1] = measure q[1];\n";
    // A changed angle rules out a step-for-step match. The chance of reading 1 is sin^2(angle /
    // 2), which moves by only about 2.4e-11 here, so the distributions still count as equal.
    std::string near = rx;
    near.replace(near.find("0.5"), 3, "0.5000000001");
    const Json by_distribution = compare_converted(program_of(rx), rx, program_of(near), near);
    EXPECT_EQ(by_distribution["how"], "distribution") << by_distribution.dump();
    EXPECT_EQ(by_distribution["verdict"], "equivalent");
    // At 1.5 the chance of reading 1 rises from about 0.06 to 0.46, a real difference.
    std::string other = rx;
    other.replace(other.find("0.5"), 3, "1.5");
    const Json different = compare_converted(program_of(rx), rx, program_of(other), other);
    EXPECT_EQ(different["verdict"], "different");
    EXPECT_EQ(different["how"], "distribution");
    EXPECT_EQ(different["why"].get<std::string>().rfind("the outcome ", 0), 0u);
    // The third qubit is idle, yet the differing register size settles the verdict.
    const std::string three = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[3] q;\nbit[2] c;\nh q[0];\n"
                              "c[0] = measure q[0];\nif (c[0]) x q[1];\nc[1] = measure q[1];\n";
    EXPECT_EQ(compare_converted(a, branching, program_of(three), three).dump(),
              R"({"verdict":"different","how":"shape","why":"one has 2 qubits and 2 bits, the other 3 and 2"})");
}

}  // namespace
}  // namespace vop::formats
