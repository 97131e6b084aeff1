/*
 * Checks the prover that appends the second program's inverse to the first and rewrites the list
 * until nothing is left. A returned document is a proof of equivalence, while an empty optional
 * means no proof was found and does not claim that the programs differ. The tests cover step
 * counting, tiny leftover angles, program shapes that are turned down, the gate limit, and the
 * inverse list the method is built on. The inverses are compared with dense matrices,
 * independently of the rewriting.
 */
#include "equiv/rewrite/proof.hpp"

#include <gtest/gtest.h>

#include "dense_oracle.hpp"

namespace vop::equiv {
namespace {

using equiv_test::on_qubits;
using equiv_test::read;

// Two empty programs are the base case, a proof in 0 steps, and its whole document is compared so
// that the wording and key order stay fixed.
TEST(RewriteProof, ProvesAndCountsSteps) {
    const auto empty = read(on_qubits(2, ""));
    const auto proof = prove_by_rewrites(empty, empty);
    ASSERT_TRUE(proof.has_value());
    EXPECT_EQ(proof->dump(),
              R"({"verdict":"equivalent","how":"rewrites","why":"the first followed by the second's inverse rewrites to nothing in 0 steps, each checked on the qubits it touches: the same unitary up to a global phase, at any number of qubits","steps":0})");
    const auto a = read(on_qubits(2, "h q[0]; t q[1]; cx q[0], q[1]; rz(0.3) q[1];"));
    // Same circuit as the one before, with the first two gates swapped on separate qubits and the
    // last angle split. The halves add up to 0.30000000000000004 in doubles, so a leftover of
    // rounding size must not block the proof.
    const auto b = read(on_qubits(2, "t q[1]; h q[0]; cx q[0], q[1]; rz(0.1) q[1]; rz(0.2) q[1];"));
    const auto ab = prove_by_rewrites(a, b);
    ASSERT_TRUE(ab.has_value());
    EXPECT_GT((*ab)["steps"].get<std::uint64_t>(), 1u);
    EXPECT_FALSE(ab->contains("global_phase"));
    // Here the angles differ by 0.01, and nothing may be returned.
    EXPECT_FALSE(prove_by_rewrites(a, read(on_qubits(2, "h q[0]; t q[1]; cx q[0], q[1]; rz(0.31) q[1];"))));
}

// Rewrites that the local check's floor lets through with a small angle show two programs close,
// not equal: no proof, where the exact counterpart is proved.
TEST(RewriteProof, NoProofFromRewritesThatLetAnAngleGo) {
    const auto empty = read(on_qubits(3, ""));
    EXPECT_TRUE(prove_by_rewrites(read(on_qubits(3, "rz(0.3) q[0]; rz(-0.3) q[0];")), empty));
    // Leaves an angle of 1e-7. The gates almost cancel, as in the exact pair above, but almost is
    // no proof.
    EXPECT_FALSE(prove_by_rewrites(read(on_qubits(3, "rz(0.3) q[0]; rz(-0.2999999) q[0];")), empty));
    EXPECT_FALSE(prove_by_rewrites(read(on_qubits(3, "cp(2e-7) q[0], q[2];")), empty));
    // An angle of 1e-10 is still refused, although the two programs share the h before it.
    EXPECT_FALSE(prove_by_rewrites(read(on_qubits(3, "h q[1]; rx(1e-10) q[1];")), read(on_qubits(3, "h q[1];"))));
}

// A refusal is not a verdict of difference: the second case compares a program with itself, and
// the third differs by an idle qubit.
TEST(RewriteProof, RefusesWhatItDoesNotTry) {
    const std::string bell = "h q[0]; cx q[0], q[1];";
    struct Case {
        std::string first, second;
    } cases[] = {
        // Different bits for the same qubits.
        {on_qubits(2, "bit[2] c;\n" + bell + "c[0] = measure q[0]; c[1] = measure q[1];"),
         on_qubits(2, "bit[2] c;\n" + bell + "c[1] = measure q[0]; c[0] = measure q[1];")},
        // A measurement in the middle.
        {on_qubits(2, "bit[2] c;\nc[0] = measure q[0]; h q[0]; c[1] = measure q[1];"),
         on_qubits(2, "bit[2] c;\nc[0] = measure q[0]; h q[0]; c[1] = measure q[1];")},
        // Widths 3 and 4, the fourth qubit idle.
        {on_qubits(3, bell), on_qubits(4, bell)},
    };
    for (const Case& c : cases) EXPECT_FALSE(prove_by_rewrites(read(c.first), read(c.second)).has_value()) << c.first;
    // The same bits measured in another order, or overwritten, are the same map.
    const auto x = read(on_qubits(2, "bit[2] c;\n" + bell + "c[0] = measure q[0]; c[1] = measure q[1];"));
    // Each qubit still writes its own bit here, unlike the first case above, where the two bits
    // are exchanged.
    const auto y = read(on_qubits(2, "bit[2] c;\n" + bell + "c[1] = measure q[1]; c[0] = measure q[0];"));
    EXPECT_TRUE(prove_by_rewrites(x, y).has_value());
}

TEST(RewriteProof, GateLimit) {
    // Fills the program directly with x gates on qubit 0, so no text has to be written or read for
    // thousands of gates.
    auto with = [](std::size_t count) {
        qasm::Program p;
        p.num_qubits = 1;
        p.ops.assign(count, qasm::Op{qasm::GateKind::X, {0}, {}});
        return p;
    };
    // 5000 + 3192 = 8192 gates are tried (x pairs cancel); 8193 are not.
    EXPECT_TRUE(prove_by_rewrites(with(5000), with(3192)).has_value());
    EXPECT_FALSE(prove_by_rewrites(with(5000), with(3193)).has_value());
}

// The inverse list runs backwards through the program and inverts each gate, and one gate may need
// several.
TEST(RewriteProof, InverseTable) {
    const auto p = read(on_qubits(2, "u(0.1, 0.2, 0.3) q[0]; iswap q[0], q[1]; s q[1]; rx(0.5) q[0]; cx q[1], q[0];"));
    const auto inverse = inverse_ops(p.ops);
    // Five gates give seven because iswap has order four: its inverse is written as three iswaps,
    // and the other four gates take one each. The checks below index up to 6, so a wrong size must
    // stop the test.
    ASSERT_EQ(inverse.size(), 7u);
    EXPECT_EQ(inverse[0].kind, qasm::GateKind::Cx);
    EXPECT_EQ(inverse[1].params, std::vector<double>{-0.5});
    EXPECT_EQ(inverse[2].kind, qasm::GateKind::Sdg);
    for (int k = 3; k < 6; ++k) {
        EXPECT_EQ(inverse[k].kind, qasm::GateKind::Iswap);
        EXPECT_EQ(inverse[k].qubits, (std::vector<std::uint32_t>{0, 1}));
    }
    // The inverse of u(a, b, c) is u(-a, -c, -b): the last two angles trade places as well as
    // sign, so 0.2 and 0.3 come back as -0.3 and -0.2.
    EXPECT_EQ(inverse[6].params, (std::vector<double>{-0.1, -0.3, -0.2}));
    // The oracle: the list then its inverse is the identity.
    std::vector<qasm::Op> both = p.ops;
    both.insert(both.end(), inverse.begin(), inverse.end());
    EXPECT_TRUE(equiv_test::same_up_to_phase(equiv_test::dense_unitary(both, 2), equiv_test::dense_unitary({}, 2)));
    // Every kind's inverse.
    std::vector<qasm::Op> all;
    // Walks the kinds by code, so a newly added kind is tested here without an edit to the test.
    for (std::uint32_t code = 0; code < qasm::gate_kind_count; ++code) {
        const auto kind = qasm::gate_kind_at(code);
        std::vector<std::uint32_t> qubits;
        for (std::uint32_t q = 0; q < qasm::gate_arity(kind); ++q) qubits.push_back(q);
        std::vector<double> params;
        // Gives the parameters 0.3, 0.5, 0.7 and so on. Distinct values let a mix-up in their
        // order show in the matrix.
        for (std::uint32_t k = 0; k < qasm::gate_param_count(kind); ++k) params.push_back(0.3 + 0.2 * k);
        all.push_back(qasm::Op{kind, qubits, params});
    }
    // All kinds go into one product, so a wrong inverse stops the gates around it from cancelling.
    std::vector<qasm::Op> round = all;
    const auto back = inverse_ops(all);
    round.insert(round.end(), back.begin(), back.end());
    // Width 3 has to cover the widest gate kind, since qubits are numbered from 0 up to the arity.
    EXPECT_TRUE(equiv_test::same_up_to_phase(equiv_test::dense_unitary(round, 3), equiv_test::dense_unitary({}, 3)));
}

}  // namespace
}  // namespace vop::equiv
