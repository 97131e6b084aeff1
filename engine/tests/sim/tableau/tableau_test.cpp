/*
 * Checks the tableau itself: its size limit and starting state, gates applied one at a time or as
 * a list, the wording of errors, and the Pauli rows extracted from it. The x and z bits are stored
 * by qubit with one bit per generator, where generators 0 to n-1 are destabilisers and n to 2n-1
 * are stabilisers; signs hold one bit per generator. Gates change the tableau in place and return
 * an error only when refused, so many tests compare a whole tableau with a copy. PauliRows holds
 * the same bits turned round, one row per generator, ready for products and elimination.
 */
#include "sim/tableau/tableau.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "sim/tableau/tableau_test_support.hpp"

namespace vop {
namespace {

Tableau tableau_fresh(std::uint32_t n) { return new_tableau(n).value(); }

// An empty string means the gate was accepted, and in that case t has been changed.
std::string refusal(Tableau& t, CliffordGate g) {
    auto r = tableau_apply(t, g);
    return r ? fmt_tableau_error(*r) : "";
}

// A tableau after a fixed random Clifford circuit, so that every gate meets all kinds of rows.
Tableau scrambled(std::uint32_t n, std::uint64_t seed) {
    // n must be at least 2, because the generator draws its second qubit modulo n - 1.
    return tableau_of_gates(n, vop_test::random_clifford_gates(n, 200, seed)).value();
}

TEST(NewTableau, HoldsAtMost32768Qubits) {
    auto over = new_tableau(32769);
    ASSERT_FALSE(over.ok());
    EXPECT_EQ(fmt_tableau_error(over.error()), "32769 qubits; a tableau holds at most 32768");
#if defined(__SANITIZE_ADDRESS__)
    // The skip ends the test here, after the refusal above has already been checked, since that
    // part allocates no full tableau.
    GTEST_SKIP() << "a full-size tableau is half a gigabyte, too much for the address sanitizer's shadow";
#endif
    auto big = new_tableau(32768);
    ASSERT_TRUE(big.ok());
    // 32768 qubits have 65536 generators, which take 1024 words of 64 bits for each qubit. Over
    // all qubits that makes 33554432 words for x and as many again for z.
    EXPECT_EQ(big->words, 1024u);
    EXPECT_EQ(big->x_bits.size(), 33554432u);
    // The last qubit's words lie at the very end of the arrays, so this gate reaches the highest
    // index in use.
    EXPECT_FALSE(tableau_apply(big.value(), {CliffordOp::Cx, 32767, 0}));
}

TEST(NewTableau, StartsInAllZeros) {
    const Tableau t = tableau_fresh(40);  // 80 generators: two words a row
    EXPECT_EQ(t.words, 2u);
    for (std::size_t q = 0; q < 40; ++q) {
        for (std::size_t g = 0; g < 80; ++g) {
            const bool x = (t.x_bits[q * 2 + g / 64] >> (g % 64)) & 1;
            const bool z = (t.z_bits[q * 2 + g / 64] >> (g % 64)) & 1;
            // Destabiliser q is X on qubit q and stabiliser 40 + q is Z on it. For q = 30 that
            // stabiliser is generator 70, which is bit 6 of the qubit's second word.
            EXPECT_EQ(x, g == q);
            EXPECT_EQ(z, g == 40 + q);
        }
    }
    EXPECT_EQ(t.signs, (std::vector<std::uint64_t>{0, 0}));

    // Zero qubits are accepted and give empty arrays, not an error.
    const Tableau none = tableau_fresh(0);
    EXPECT_EQ(none.words, 0u);
    EXPECT_TRUE(none.x_bits.empty() && none.z_bits.empty() && none.signs.empty());
}

TEST(TableauApply, RefusesBadQubitsAndChangesNothing) {
    struct Case {
        std::uint32_t n;
        CliffordGate gate;
        const char* message;
    };
    // The first qubit is checked before the second, so Cx on 5 and 7 reports 5. The T row names
    // two valid, distinct qubits, which leaves the operation as the only ground for refusal.
    const Case cases[] = {
        {3, {CliffordOp::Cx, 5, 7}, "qubit 5 of a 3-qubit tableau"},
        {3, {CliffordOp::Cx, 1, 7}, "qubit 7 of a 3-qubit tableau"},
        {3, {CliffordOp::Cz, 2, 2}, "qubit 2 named twice"},
        {3, {CliffordOp::Swap, 0, 0}, "qubit 0 named twice"},
        {3, {CliffordOp::H, 3, 0}, "qubit 3 of a 3-qubit tableau"},
        {0, {CliffordOp::H, 0, 0}, "qubit 0 of a 0-qubit tableau"},
        {0, {CliffordOp::Cx, 0, 1}, "qubit 0 of a 0-qubit tableau"},
        {3, {CliffordOp::T, 0, 1}, "operation 12 is not one of the tableau's Clifford gates"},
    };
    for (const Case& c : cases) {
        Tableau t = tableau_fresh(c.n);
        const Tableau before = t;
        EXPECT_EQ(refusal(t, c.gate), c.message);
        // The comparison takes in bits and signs, so a gate must be checked in full before its
        // first write.
        EXPECT_EQ(t, before);
    }
    Tableau t = tableau_fresh(3);
    EXPECT_EQ(refusal(t, {CliffordOp::H, 1, 9}), "");  // a one-qubit kind never reads `second`
}

TEST(TableauApply, HadamardThenCnotOnTwoQubits) {
    Tableau t = tableau_fresh(2);
    // With two qubits, bits 0 and 1 are the destabilisers and bits 2 and 3 the stabilisers.
    EXPECT_EQ(t.x_bits, (std::vector<std::uint64_t>{0x1, 0x2}));
    EXPECT_EQ(t.z_bits, (std::vector<std::uint64_t>{0x4, 0x8}));
    // H exchanges the x and z words of its qubit.
    ASSERT_FALSE(tableau_apply(t, {CliffordOp::H, 0, 0}));
    EXPECT_EQ(t.x_bits[0], 0x4u);
    EXPECT_EQ(t.z_bits[0], 0x1u);
    ASSERT_FALSE(tableau_apply(t, {CliffordOp::Cx, 0, 1}));
    // Cx adds the control's x word to the target's, 0x2 ^ 0x4 = 0x6, and the target's z word to
    // the control's, 0x1 ^ 0x8 = 0x9.
    EXPECT_EQ(t.x_bits, (std::vector<std::uint64_t>{0x4, 0x6}));
    EXPECT_EQ(t.z_bits, (std::vector<std::uint64_t>{0x9, 0x8}));
    EXPECT_EQ(t.signs[0], 0u);
}

TEST(TableauApply, PaulisSetTheSignsTheyAnticommuteWith) {
    struct Case {
        CliffordOp op;
        std::uint64_t signs;  // of destabiliser 1 (bit 1) and stabiliser 1 (bit 4) of three qubits
    };
    // X anticommutes with the stabiliser Z and flips bit 4, Z anticommutes with the destabiliser X
    // and flips bit 1, and Y does both: 0x10 | 0x02 = 0x12.
    for (const Case& c : {Case{CliffordOp::X, 0x10}, Case{CliffordOp::Y, 0x12}, Case{CliffordOp::Z, 0x02}}) {
        Tableau t = tableau_fresh(3);
        ASSERT_FALSE(tableau_apply(t, {c.op, 1, 0}));
        EXPECT_EQ(t.signs[0], c.signs) << static_cast<int>(c.op);
    }
}

TEST(TableauApply, IdentitiesLeaveEveryWord) {
    // S needs four turns because two of them make Z, which still flips signs. Two Sx make X, so
    // one X undoes them. Global phases do not matter, as a tableau does not record them.
    const std::vector<std::vector<CliffordGate>> identities = {
        {{CliffordOp::H, 2, 0}, {CliffordOp::H, 2, 0}},
        {{CliffordOp::S, 2, 0}, {CliffordOp::S, 2, 0}, {CliffordOp::S, 2, 0}, {CliffordOp::S, 2, 0}},
        {{CliffordOp::Sx, 2, 0}, {CliffordOp::Sx, 2, 0}, {CliffordOp::X, 2, 0}},
        {{CliffordOp::Swap, 1, 2}, {CliffordOp::Swap, 1, 2}},
        {{CliffordOp::S, 3, 0}, {CliffordOp::Sdg, 3, 0}},
        {{CliffordOp::Sx, 3, 0}, {CliffordOp::Sxdg, 3, 0}},
        {{CliffordOp::Cx, 0, 3}, {CliffordOp::Cx, 0, 3}},
        {{CliffordOp::Cy, 3, 1}, {CliffordOp::Cy, 3, 1}},
        {{CliffordOp::Cz, 1, 2}, {CliffordOp::Cz, 1, 2}},
    };
    for (const auto& gates : identities) {
        Tableau t = scrambled(5, 7);
        const Tableau before = t;
        for (const CliffordGate& g : gates) ASSERT_FALSE(tableau_apply(t, g));
        EXPECT_EQ(t, before) << "identity starting with " << static_cast<int>(gates[0].op);
    }
}

// The one-pass forms of sx, sxdg and cz against the sequences they stand for.
TEST(TableauApply, FusedKindsMatchTheirSteps) {
    struct Case {
        CliffordGate fused;
        std::vector<CliffordGate> steps;
    };
    // Steps are listed in the order they are applied. H on the target turns Cx into Cz, and Sdg
    // before with S after turns the target's X into Y, which makes Cy.
    const Case cases[] = {
        {{CliffordOp::Sx, 4, 0}, {{CliffordOp::H, 4, 0}, {CliffordOp::S, 4, 0}, {CliffordOp::H, 4, 0}}},
        {{CliffordOp::Sxdg, 4, 0}, {{CliffordOp::H, 4, 0}, {CliffordOp::Sdg, 4, 0}, {CliffordOp::H, 4, 0}}},
        {{CliffordOp::Cz, 1, 4}, {{CliffordOp::H, 4, 0}, {CliffordOp::Cx, 1, 4}, {CliffordOp::H, 4, 0}}},
        {{CliffordOp::Cy, 1, 4}, {{CliffordOp::Sdg, 4, 0}, {CliffordOp::Cx, 1, 4}, {CliffordOp::S, 4, 0}}},
    };
    for (const Case& c : cases) {
        for (std::uint64_t seed : {1u, 2u, 3u}) {
            Tableau a = scrambled(70, seed);  // past 64 qubits: three words a row
            Tableau b = a;
            ASSERT_FALSE(tableau_apply(a, c.fused));
            for (const CliffordGate& g : c.steps) ASSERT_FALSE(tableau_apply(b, g));
            EXPECT_EQ(a, b) << static_cast<int>(c.fused.op);
        }
    }
}

TEST(TableauOfGates, FirstRefusalAndNoTableau) {
    // Both the third and the fourth gate are invalid; the error must come from the third, the
    // first one reached.
    const std::vector<CliffordGate> gates = {{CliffordOp::H, 0, 0}, {CliffordOp::Cx, 0, 1}, {CliffordOp::X, 4, 0}, {CliffordOp::Cz, 1, 1}};
    auto r = tableau_of_gates(3, gates);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), tableau_qubit_out_of_range(4, 3));

    auto empty = tableau_of_gates(3, {});
    ASSERT_TRUE(empty.ok());
    EXPECT_EQ(empty.value(), tableau_fresh(3));
}

TEST(TableauErrors, LettersAreQuotedWithEscapes) {
    struct Case {
        char32_t letter;
        const char* message;
    };
    // The quote, the backslash and the newline get short escapes and the control character 0x7f a
    // hexadecimal one, while a printable letter outside ASCII stays as it is.
    const Case cases[] = {
        {U'Q', "'Q' is not a Pauli factor"},
        {U'\'', "'\\'' is not a Pauli factor"},
        {U'\\', "'\\\\' is not a Pauli factor"},
        {U'\n', "'\\n' is not a Pauli factor"},
        {0x7f, "'\\u{7f}' is not a Pauli factor"},
        {U'\u00e9', "'\u00e9' is not a Pauli factor"},
    };
    for (const Case& c : cases) EXPECT_EQ(fmt_tableau_error(tableau_not_pauli_factor(c.letter)), c.message);
    EXPECT_EQ(fmt_tableau_error(tableau_not_a_probability("2")), "2 is not a probability");
}

TEST(PauliRows, ProductsCarryTheirExactSign) {
    PauliRows rows = pauli_rows_new(2, 2);
    rows.x_bits = {0b11, 0};  // row 0: +X X
    rows.z_bits = {0, 0b11};  // row 1: +Z Z
    // Row 1 is overwritten with the product and row 0 stays. The two rows commute, so the product
    // is real and a single sign bit can hold it.
    pauli_rows_multiply(rows, 1, 0);
    EXPECT_EQ(rows.x_bits[1], 0b11u);
    EXPECT_EQ(rows.z_bits[1], 0b11u);
    EXPECT_EQ(rows.signs[1], 1u);  // (XX)(ZZ) = (XZ)(XZ) = (-iY)(-iY) = -YY

    const PauliRows before = rows;
    // Swapping a row with itself must leave it intact.
    pauli_rows_swap(rows, 1, 1);
    EXPECT_EQ(rows, before);
    pauli_rows_swap(rows, 0, 1);
    EXPECT_EQ(rows.signs, (std::vector<std::uint8_t>{1, 0}));
}

TEST(PauliRows, GeneratorRowsAreTheTransposeOfTheTableau) {
    const Tableau t = scrambled(70, 11);
    const PauliRows all = tableau_generator_rows(t, 0, 140);
    const PauliRows stabilisers = tableau_generator_rows(t, 70, 140);
    for (std::size_t g = 0; g < 140; ++g) {
        for (std::size_t q = 0; q < 70; ++q) {
            const bool x = (t.x_bits[q * t.words + g / 64] >> (g % 64)) & 1;
            const bool z = (t.z_bits[q * t.words + g / 64] >> (g % 64)) & 1;
            // The two layouts index the same bit differently. For g = 130 and q = 65 the tableau
            // has it in word 65 * 3 + 2 = 197 at bit 2, and the row form in word 130 * 2 + 1 = 261
            // at bit 1.
            EXPECT_EQ(((all.x_bits[g * 2 + q / 64] >> (q % 64)) & 1) != 0, x);
            EXPECT_EQ(((all.z_bits[g * 2 + q / 64] >> (q % 64)) & 1) != 0, z);
        }
        EXPECT_EQ(all.signs[g], (t.signs[g / 64] >> (g % 64)) & 1);
    }
    // A partial range numbers its rows from 0, so row i is generator 70 + i. The range starts at
    // 70, inside a word, so copying whole sign words would not do.
    for (std::size_t i = 0; i < 70; ++i) {
        EXPECT_EQ(stabilisers.signs[i], all.signs[70 + i]);
        EXPECT_EQ(stabilisers.x_bits[i * 2], all.x_bits[(70 + i) * 2]);
        EXPECT_EQ(stabilisers.z_bits[i * 2 + 1], all.z_bits[(70 + i) * 2 + 1]);
    }
}

TEST(PauliRows, XReductionGivesPivotsAndClearsTheirColumns) {
    // Stabilisers of a GHZ state on 3 qubits after h on all: X parts of rank 3.
    Tableau t = tableau_fresh(3);
    // These gates leave the stabilisers XXX, ZZI and IZZ. Only the first has an X part, hence rank
    // 1 with its pivot on qubit 0.
    for (const CliffordGate& g : std::vector<CliffordGate>{{CliffordOp::H, 0, 0}, {CliffordOp::Cx, 0, 1}, {CliffordOp::Cx, 1, 2}}) {
        ASSERT_FALSE(tableau_apply(t, g));
    }
    PauliRows rows = tableau_generator_rows(t, 3, 6);
    // The reduction rewrites rows in place: rows with a pivot come first, and those from index
    // rank on have no X bits left.
    const XReduction r = pauli_rows_reduce_x(rows);
    EXPECT_EQ(r.rank, 1u);
    EXPECT_EQ(r.pivots, (std::vector<std::uint32_t>{0}));
    EXPECT_EQ(rows.x_bits[0], 0b111u);
    EXPECT_EQ(rows.x_bits[1], 0u);
    EXPECT_EQ(rows.x_bits[2], 0u);

    Tableau all_h = tableau_fresh(3);
    for (std::uint32_t q = 0; q < 3; ++q) ASSERT_FALSE(tableau_apply(all_h, {CliffordOp::H, q, 0}));
    PauliRows h_rows = tableau_generator_rows(all_h, 3, 6);
    EXPECT_EQ(pauli_rows_reduce_x(h_rows).pivots, (std::vector<std::uint32_t>{0, 1, 2}));
}

}  // namespace
}  // namespace vop
