/*
 * Checks exact synthesis, which turns a unitary 2×2 matrix over Z[ω] with a √2 exponent into a
 * Clifford+T word, a T count and a phase. Inputs are mostly built by multiplying known gate words
 * out, so the expected operator is known before synthesis runs. Results are compared with listed
 * words, with a second form of the same matrix, or by multiplying the returned word out again. The
 * random test also holds the T count against the exponent of the Bloch matrix.
 */
#include "synth/ring/exact_synthesis.hpp"

#include <gtest/gtest.h>

#include "core/splitmix.hpp"
#include "synth/ring/bloch.hpp"

namespace vop::synth {
namespace {

using G = qasm::GateKind;

// The arguments are the coefficients of 1, ω, ω² and ω³, in that order.
ZOmega exact_synthesis_zw(std::int64_t c0, std::int64_t c1, std::int64_t c2, std::int64_t c3) {
    return {BigInt::from_i64(c0), BigInt::from_i64(c1), BigInt::from_i64(c2), BigInt::from_i64(c3)};
}

// Each gate is multiplied on the left, so the first gate of the word is the rightmost factor: {T,
// H} gives H·T. The empty word gives the identity. Swapping the factors would reverse every word
// compared here.
RingMatrix exact_synthesis_multiply_out(const GateWord& word) {
    RingMatrix m = ring_identity();
    for (G g : word) m = ring_mul(ring_gate_matrix(g), m);
    return m;
}

TEST(ExactSynthesis, WordsAsListed) {
    struct Case {
        RingMatrix input;
        GateWord word;
        std::uint64_t t_count, phase;
    };
    // The phase is what the input still needs to equal the word. Identity·ω³ has phase 5, as 3 + 5
    // = 8 and ω⁸ = 1. {X, Y} multiplies out to Y·X = −i·Z, and ω² = i turns that into Z, hence
    // phase 2. Tdg is expected as {Sdg, T}: −i·ω = ω⁻¹.
    const Case cases[] = {
        {ring_identity(), {}, 0, 0},
        {ring_times_omega_pow(ring_identity(), 3), {}, 0, 5},
        {ring_gate_matrix(G::T), {G::T}, 1, 0},
        {ring_times_omega_pow(ring_gate_matrix(G::T), 1), {G::T}, 1, 7},
        {exact_synthesis_multiply_out({G::Tdg}), {G::Sdg, G::T}, 1, 0},
        {exact_synthesis_multiply_out({G::T, G::T}), {G::S}, 0, 0},
        {exact_synthesis_multiply_out({G::Tdg, G::Tdg}), {G::Sdg}, 0, 0},
        {exact_synthesis_multiply_out({G::H, G::H}), {}, 0, 0},
        {exact_synthesis_multiply_out({G::S, G::S, G::S, G::S}), {}, 0, 0},
        {ring_gate_matrix(G::H), {G::H}, 0, 0},
        {exact_synthesis_multiply_out({G::X, G::Y}), {G::Z}, 0, 2},
        {exact_synthesis_multiply_out({G::T, G::H}), {G::T, G::H}, 1, 0},
        {exact_synthesis_multiply_out({G::T, G::H, G::S}), {G::T, G::H, G::S}, 1, 0},
        {exact_synthesis_multiply_out({G::T, G::H, G::T}), {G::T, G::H, G::T}, 2, 0},
        {exact_synthesis_multiply_out({G::H, G::T, G::H, G::T}), {G::H, G::T, G::H, G::T}, 2, 0},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        auto r = exact_synthesis(cases[i].input);
        // The fatal form leaves the test here, since the lines below read through r and a refused
        // input has no result to read.
        ASSERT_TRUE(r) << r.error();
        EXPECT_EQ(r->word, cases[i].word);
        EXPECT_EQ(r->t_count, cases[i].t_count);
        EXPECT_EQ(r->phase, cases[i].phase);
    }
}

TEST(ExactSynthesis, RefusesWhatIsNotUnitary) {
    // The rows are (1, 1) and (0, 1): invertible with determinant 1, yet the first row has squared
    // length 2, so the matrix is not unitary.
    const RingMatrix upper{{exact_synthesis_zw(1, 0, 0, 0), exact_synthesis_zw(1, 0, 0, 0), ZOmega{}, exact_synthesis_zw(1, 0, 0, 0)}, 0};
    auto r = exact_synthesis(upper);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "the matrix is not unitary");
    // The Hadamard's numerators without their √2: H·H† = 2·I at exponent 0.
    const RingMatrix unscaled{{exact_synthesis_zw(1, 0, 0, 0), exact_synthesis_zw(1, 0, 0, 0), exact_synthesis_zw(1, 0, 0, 0), exact_synthesis_zw(-1, 0, 0, 0)}, 0};
    EXPECT_EQ(exact_synthesis(unscaled).error(), "the matrix is not unitary");
}

TEST(ExactSynthesis, ANonReducedInputGivesTheSameWord) {
    const RingMatrix u = exact_synthesis_multiply_out({G::H, G::T, G::S, G::H, G::T, G::H, G::Tdg});
    RingMatrix raised = u;
    // The factor is ω − ω³ = √2. Multiplying every entry by it and raising k by one leaves the
    // operator unchanged, so only the representation differs from u.
    for (ZOmega& e : raised.entries) e = zomega_mul(e, zomega_from_ints(0, 1, -1));
    raised.k += 1;
    auto a = exact_synthesis(u);
    auto b = exact_synthesis(raised);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->word, b->word);
    EXPECT_EQ(a->t_count, b->t_count);
    EXPECT_EQ(a->phase, b->phase);
}

// Random Clifford+T words: the result multiplies back to ω^phase times the input, its T count is
// the Bloch exponent and never more than the word's own.
TEST(ExactSynthesis, ThousandRandomWordsMultiplyBack) {
    std::uint64_t state = 33;
    for (int round = 0; round < 1000; ++round) {
        // Lengths run from 0 to 47, so the empty word can come up too.
        const std::size_t length = splitmix64_next(state) % 48;
        GateWord word;
        // The cast covers enumerator values 0 to 8, so those must stay kinds that ring_gate_matrix
        // accepts; it throws for kinds outside the Clifford+T set.
        for (std::size_t i = 0; i < length; ++i) word.push_back(static_cast<G>(splitmix64_next(state) % 9));
        const RingMatrix u = exact_synthesis_multiply_out(word);
        // The extra factor steps through the eight powers of ω, so phases are exercised even where
        // the random word brings none.
        auto r = exact_synthesis(ring_times_omega_pow(u, static_cast<std::uint32_t>(round % 8)));
        ASSERT_TRUE(r) << r.error();
        const RingMatrix back = exact_synthesis_multiply_out(r->word);
        // Both scalars go on u: the one added to the input and the one reported by the synthesis.
        const RingMatrix expect =
            ring_reduce(ring_times_omega_pow(ring_times_omega_pow(u, static_cast<std::uint32_t>(round % 8)),
                                             static_cast<std::uint32_t>(r->phase)));
        EXPECT_TRUE(ring_eq(back, expect)) << round;
        // The Bloch matrix is taken from u without the extra factor, because a global phase
        // cancels in U·P·U†.
        EXPECT_EQ(r->t_count, static_cast<std::uint64_t>(bloch_matrix(u).k));
        EXPECT_LE(r->t_count, word_t_count(word));
        EXPECT_EQ(word_t_count(r->word), r->t_count);
        EXPECT_LT(r->phase, 8u);
        // Identities are dropped and a Tdg is written with Sdg and T, so neither kind may appear
        // in a result.
        for (G g : r->word) EXPECT_TRUE(g != G::Id && g != G::Tdg);
    }
}

}  // namespace
}  // namespace vop::synth
