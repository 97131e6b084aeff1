/*
 * Checks Pauli propagation from single strings up to whole programs. Strings pack their x words
 * before their z words, and factor letters are 0 for X, 1 for Y and 2 for Z. Small cases have
 * hand-derived values; random circuits are built twice, as a propagation program and as
 * state-vector gates, so that the two simulators check each other. Observables travel backwards
 * through a program, from its last step to its first, and are then evaluated in the all-zero
 * state.
 */
#include "sim/pauli/propagate.hpp"

#include <cmath>
#include <tuple>

#include <gtest/gtest.h>

#include "core/splitmix.hpp"
#include "sim/statevector/runs.hpp"
#include "sim/statevector/state.hpp"

namespace vop::spd {
namespace {

using Factors = std::vector<std::pair<std::uint32_t, std::uint8_t>>;

// Runs one gate entry over the string packed from `q`, rewrites `out` with the resulting factors
// in ascending qubit order, and returns the sign. The coefficient starts at 1.0, so nothing else
// is mixed into the return value.
double conjugated(std::uint8_t kind, std::uint32_t words, Factors q, Factors& out, std::uint32_t a = 0, std::uint32_t b = 1) {
    std::vector<std::uint64_t> s = spd_pack(words, q);
    double c = 1.0;
    const CliffordEntry e{kind, 0, a, b, {}};
    spd_conjugate_string(std::span<const CliffordEntry>(&e, 1), s, c);
    out.clear();
    for (std::uint32_t qubit = 0; qubit < 64 * words; ++qubit) {
        // Qubit q has bit q % 64 of word q / 64 in the x half and the same bit `words` further on
        // in the z half. Both bits set mean Y.
        const bool x = (s[qubit / 64] >> (qubit % 64)) & 1, z = (s[words + qubit / 64] >> (qubit % 64)) & 1;
        if (x || z) out.emplace_back(qubit, static_cast<std::uint8_t>(x && z ? 1 : x ? 0 : 2));
    }
    return c;
}

// Pins exact hash values. The width counts too: the identity hashes differently at one word and at
// two.
TEST(PauliStrings, HashValues) {
    EXPECT_EQ(spd_string_hash(spd_pack(1, {})), 0x48218226ff3cd4bfull);
    EXPECT_EQ(spd_string_hash(spd_pack(1, {{0, 0}})), 0x445018e305810b78ull);
    EXPECT_EQ(spd_string_hash(spd_pack(1, {{0, 2}})), 0x9e0160293a33aaf7ull);
    EXPECT_EQ(spd_string_hash(spd_pack(2, {})), 0x1957a7604e215178ull);
    EXPECT_EQ(spd_string_weight(spd_pack(1, {{3, 1}})), 1u);
}

TEST(PauliStrings, CliffordImagesAndSigns) {
    Factors out;
    // U† X U for S is -Y; for S† it is +Y.
    EXPECT_EQ(conjugated(1, 1, {{5, 0}}, out, 5), -1.0);
    EXPECT_EQ(out, (Factors{{5, 1}}));
    EXPECT_EQ(conjugated(2, 1, {{5, 0}}, out, 5), 1.0);
    EXPECT_EQ(out, (Factors{{5, 1}}));
    // CX: XZ -> -YY; CZ: XY -> -YX.
    EXPECT_EQ(conjugated(8, 1, {{0, 0}, {1, 2}}, out), -1.0);
    EXPECT_EQ(out, (Factors{{0, 1}, {1, 1}}));
    EXPECT_EQ(conjugated(9, 1, {{0, 0}, {1, 1}}, out), -1.0);
    EXPECT_EQ(out, (Factors{{0, 1}, {1, 0}}));
    // A gate on qubit 511 of an 8-word string.
    EXPECT_EQ(conjugated(0, 8, {{511, 0}}, out, 511), 1.0);
    EXPECT_EQ(out, (Factors{{511, 2}}));
    // The identity and pairs that undo each other.
    const std::pair<std::uint8_t, std::uint8_t> inverses[] = {{1, 2}, {3, 4}, {0, 0}, {8, 8}, {9, 9}, {10, 10}};
    for (std::uint8_t kind = 0; kind <= 10; ++kind) EXPECT_EQ(conjugated(kind, 1, {}, out), 1.0);
    for (const auto& [first, second] : inverses) {
        // Letter 3 stands for no factor, so the two loops cover all 16 strings on qubits 0 and 1.
        for (std::uint8_t l0 = 0; l0 < 4; ++l0) {
            for (std::uint8_t l1 = 0; l1 < 4; ++l1) {
                Factors q;
                if (l0 < 3) q.emplace_back(0, l0);
                if (l1 < 3) q.emplace_back(1, l1);
                std::vector<std::uint64_t> s = spd_pack(1, q);
                double c = 1.0;
                const CliffordEntry batch[] = {{first, 0, 0, 1, {}}, {second, 0, 0, 1, {}}};
                spd_conjugate_string(batch, s, c);
                EXPECT_EQ(s, spd_pack(1, q));
                EXPECT_EQ(c, 1.0);
            }
        }
    }
}

// With nonzero turns an entry rotates about its packed string instead of applying the gate in its
// kind: kind 0 alone takes X to Z, while here X goes to -Y for one turn and to +Y for three.
TEST(PauliStrings, QuarterTurns) {
    const std::pair<std::uint8_t, double> cases[] = {{1, -1.0}, {3, 1.0}};
    for (const auto& [turns, sign] : cases) {
        std::vector<std::uint64_t> s = spd_pack(1, {{0, 0}});
        double c = 1.0;
        const CliffordEntry e{0, turns, 0, 0, spd_pack(1, {{0, 2}})};
        spd_conjugate_string(std::span<const CliffordEntry>(&e, 1), s, c);
        EXPECT_EQ(s, spd_pack(1, {{0, 1}}));
        EXPECT_EQ(c, sign);
    }
    std::vector<std::uint64_t> s = spd_pack(1, {{0, 0}});
    double c = 1.0;
    const CliffordEntry half{0, 2, 0, 0, spd_pack(1, {{0, 2}})};
    spd_conjugate_string(std::span<const CliffordEntry>(&half, 1), s, c);
    EXPECT_EQ(s, spd_pack(1, {{0, 0}}));
    EXPECT_EQ(c, -1.0);
    // X commutes with X, so nothing changes; the expected -1.0 is what the half turn left in `c`.
    const CliffordEntry commuting{0, 1, 0, 0, spd_pack(1, {{0, 0}})};
    spd_conjugate_string(std::span<const CliffordEntry>(&commuting, 1), s, c);
    EXPECT_EQ(c, -1.0);
}

TEST(PauliSumIndex, InsertionsMergeAndGrow) {
    PauliSum sum = *pauli_sum_new(16);
    for (std::uint32_t q = 0; q < 8; ++q) spd_insert_term(sum, spd_pack(1, {{q, 0}}), 1.0);
    EXPECT_EQ(sum.slots.size(), 16u);
    // The table grows here although the string is already stored and merges, so growth does not
    // depend on a new term appearing. The coefficient cancels to 0 and the term stays in place,
    // counted as dead.
    spd_insert_term(sum, spd_pack(1, {{0, 0}}), -1.0);
    EXPECT_EQ(sum.slots.size(), 32u);
    EXPECT_EQ(sum.dead, 1u);
    spd_insert_term(sum, spd_pack(1, {{0, 0}}), 2.0);
    EXPECT_EQ(sum.dead, 0u);
    EXPECT_EQ(sum.coefficients[0], 2.0);
    // A new string with coefficient 0.0 is still stored, dead from the start, and term_count()
    // includes it: eight plus one is nine.
    spd_insert_term(sum, spd_pack(1, {{20, 1}}), 0.0);
    EXPECT_EQ(sum.dead, 1u);
    EXPECT_EQ(sum.term_count(), 9u);
}

TEST(PauliSumIndex, TruncationDropsAndCompacts) {
    PauliSum sum = *pauli_sum_new(16);
    for (std::uint32_t q = 0; q < 10; ++q) spd_insert_term(sum, spd_pack(1, {{q, 0}, {q + 10, 2}}), 0.1 * (q + 1));
    // Drops the coefficients 0.1 to 0.5 and returns the sum of their magnitudes, 1.5. Dropped
    // terms are only marked dead until more than half of the storage is dead.
    auto five = spd_truncate(sum, 0.55, std::nullopt, 1, nullptr);
    ASSERT_TRUE(five);
    EXPECT_NEAR(*five, 0.1 + 0.2 + 0.3 + 0.4 + 0.5, 1e-15);
    EXPECT_EQ(sum.term_count(), 10u);  // five of ten dead: not yet more than half
    // Each string has weight 2, so a weight limit of 1 removes the other five even at threshold 0;
    // with ten of ten dead, the storage is emptied.
    auto more = spd_truncate(sum, 0.0, 1u, 1, nullptr);
    ASSERT_TRUE(more);
    EXPECT_EQ(sum.term_count(), 0u);
    PauliSum kept = *pauli_sum_new(16);
    spd_insert_term(kept, spd_pack(1, {{0, 0}}), 0.25);
    // A term that meets both limits exactly is kept: 0.25 is not below 0.25, and weight 1 does not
    // exceed 1.
    EXPECT_EQ(*spd_truncate(kept, 0.25, 1u, 1, nullptr), 0.0);
}

// Builds a one-step program whose generator is `letter` on qubit 0. Kind 11 is a rotation by
// `angle`, kind 12 a quarter-turn step.
SpdProgram one_qubit(std::uint8_t kind, double angle, std::uint8_t letter) {
    SpdProgram p{1, {}};
    SpdStep s;
    s.kind = kind;
    s.angle = angle;
    s.generator = {{0, letter}};
    p.steps.push_back(s);
    return p;
}

TEST(PauliPropagation, RefusesWithTheirWords) {
    const auto refusal = [&](const SpdProgram& p, std::vector<SpdObservable> obs = {}) {
        auto r = spd_propagate(1, p, obs, {}, 100);
        return r ? std::string() : r.error();
    };
    EXPECT_EQ(refusal(SpdProgram{0, {}}), "0 qubits; at most 1024");
    EXPECT_EQ(refusal(SpdProgram{1025, {}}), "1025 qubits; at most 1024");
    // The angle is NaN as well, so this also fixes the order of the checks: the identity generator
    // is reported before the angle.
    SpdProgram empty_gen{2, {SpdStep{11, 0, 0, std::nan(""), 0, {}}}};
    EXPECT_EQ(refusal(empty_gen), "a rotation about the identity");
    EXPECT_EQ(refusal(SpdProgram{4, {SpdStep{8, 3, 3, 0, 0, {}}}}), "qubit 3 named twice");
    // Qubit 3 is both out of range and repeated here; the range error takes precedence.
    EXPECT_EQ(refusal(SpdProgram{3, {SpdStep{8, 3, 3, 0, 0, {}}}}), "qubit 3 of a 3-qubit register");
    EXPECT_EQ(refusal(one_qubit(11, 1048576.0, 0)), "");
    EXPECT_EQ(refusal(one_qubit(11, 1048576.5, 0)), "angle 1048576.5 is not finite or exceeds 1048576");
    SpdProgram zero_turns = one_qubit(12, 0, 0);
    EXPECT_EQ(refusal(zero_turns), "quarter turns 0; expected 1, 2 or 3");
    EXPECT_EQ(refusal(SpdProgram{1, {}}, {{1.0, {{0, 2}, {0, 0}}}}), "qubit 0 named twice");
}

// Stopped at an allowance: the work counted so far, the steps left and the live terms then;
// an allowance it never reaches changes nothing.
TEST(PauliPropagation, AnAllowanceStopsBeforeTheStepItIsMetAt) {
    SpdProgram p{1, {}};
    for (double angle : {0.3, 0.4, 0.5}) p.steps.push_back(one_qubit(11, angle, 0).steps[0]);
    const std::vector<SpdObservable> z{{1.0, {{0, 2}}}};
    // Backwards from the last step: Z, then Z and Y over the next two, so 1 + 2 + 2.
    auto whole = spd_propagate(1, p, z, {}, 100);
    ASSERT_TRUE(whole);
    EXPECT_TRUE(whole->finished);
    EXPECT_EQ(whole->work, 5u);
    auto same = spd_propagate(1, p, z, {}, 100, 5);
    ASSERT_TRUE(same);
    EXPECT_TRUE(same->finished);
    EXPECT_EQ(same->value, whole->value);
    for (const auto& [allowance, work, left, live] :
         std::vector<std::tuple<std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t>>{
             {0, 0, 3, 1}, {1, 1, 2, 2}, {2, 3, 1, 2}, {4, 5, 0, 0}}) {
        // The allowance is compared before each step, when 0, 1 and 3 units are done. Allowance 2
        // therefore lets the second step run, reaching 3 with one step left, and allowance 4 lets
        // the last step finish at 5.
        auto part = spd_propagate(1, p, z, {}, 100, allowance);
        ASSERT_TRUE(part);
        if (left == 0) {
            EXPECT_TRUE(part->finished) << allowance;
            continue;
        }
        EXPECT_FALSE(part->finished) << allowance;
        EXPECT_EQ(part->work, work) << allowance;
        EXPECT_EQ(part->steps_left, left) << allowance;
        EXPECT_EQ(part->final_terms, live) << allowance;
    }
}

TEST(PauliPropagation, SignRuleAndEmptyPrograms) {
    const double theta = 0.7;
    const std::vector<SpdObservable> z{{1.0, {{0, 2}}}};
    // Backwards through a Y rotation, Z becomes cos(theta) Z plus an X part, and only Z has a
    // nonzero expectation in the all-zero state.
    auto about_y = spd_propagate(1, one_qubit(11, theta, 1), z, {}, 100);
    ASSERT_TRUE(about_y);
    EXPECT_NEAR(about_y->value, std::cos(theta), 1e-15);
    EXPECT_EQ(about_y->work, 1u);
    EXPECT_EQ(about_y->peak_terms, 2u);
    EXPECT_EQ(about_y->final_terms, 2u);
    // H is first in the program and so is applied last: the rotation yields Z and Y parts, which H
    // turns into X and Y, and neither contributes.
    SpdProgram h_then_x{1, {SpdStep{0, 0, 0, 0, 0, {}}}};
    h_then_x.steps.push_back(one_qubit(11, theta, 0).steps[0]);
    auto zero = spd_propagate(1, h_then_x, z, {}, 100);
    ASSERT_TRUE(zero);
    EXPECT_EQ(zero->value, 0.0);
    // The two equal Z observables merge to coefficient 1.0, leaving two terms, and X on qubit 1
    // contributes nothing.
    auto none = spd_propagate(1, SpdProgram{2, {}}, std::vector<SpdObservable>{{0.5, {{0, 2}}}, {0.25, {{1, 0}}}, {0.5, {{0, 2}}}}, {std::nullopt, 0.3}, 100);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->value, 1.0);
    EXPECT_EQ(none->work, 0u);
    EXPECT_EQ(none->peak_terms, 2u);
    EXPECT_EQ(none->threshold, 0.3);
    // A cap of 0 terms discards both the Z and the Y part, so the bound is the sum of their
    // magnitudes.
    auto squeezed = spd_propagate(1, one_qubit(11, theta, 0), z, {}, 0);
    ASSERT_TRUE(squeezed);
    EXPECT_EQ(squeezed->value, 0.0);
    EXPECT_EQ(squeezed->final_terms, 0u);
    EXPECT_NEAR(squeezed->bound, std::cos(theta) + std::sin(theta), 1e-15);
}

// ---- against the state vector, and the same bits for any worker count ----

struct Circuit {
    SpdProgram program;
    std::vector<SvOp> ops;
};

// Matrix of exp(-i theta P / 2), row by row, for P = X, Y or Z. Its sign convention must agree
// with the propagation's rotations, or the two simulators would run different circuits.
SvOp rotation_op(std::uint32_t q, std::uint8_t letter, double theta) {
    const double c = std::cos(theta / 2), s = std::sin(theta / 2);
    if (letter == 0) return one_qubit_op(q, {c, 0}, {0, -s}, {0, -s}, {c, 0});
    if (letter == 1) return one_qubit_op(q, {c, 0}, {-s, 0}, {s, 0}, {c, 0});
    return one_qubit_op(q, {c, -s}, {0, 0}, {0, 0}, {c, s});
}

SvOp cx_op(std::uint32_t c, std::uint32_t t) {
    SvOp op;
    op.qubits = {c, t};
    op.matrix.assign(16, {0, 0});
    // Entries 0, 5, 11 and 14 of the flattened 4 by 4 matrix are (0,0), (1,1), (2,3) and (3,2),
    // which makes the control the high bit of the local index.
    op.matrix[0] = op.matrix[5] = op.matrix[11] = op.matrix[14] = {1, 0};
    return op;
}

// Appends each gate to both forms of the circuit, which must stay in step. Each draw advances `s`,
// so the order of draws is part of what a seed means. `n` must be at least 2, or the CX would name
// one qubit twice.
Circuit random_circuit(std::uint32_t n, int gates, std::uint64_t seed) {
    Circuit c{{n, {}}, {}};
    std::uint64_t s = seed;
    const double h = 1 / std::sqrt(2.0);
    for (int g = 0; g < gates; ++g) {
        const auto q = static_cast<std::uint32_t>(splitmix64_next(s) % n);
        switch (splitmix64_next(s) % 3) {
            case 0:
                c.program.steps.push_back(SpdStep{0, q, 0, 0, 0, {}});
                c.ops.push_back(one_qubit_op(q, {h, 0}, {h, 0}, {h, 0}, {-h, 0}));
                break;
            case 1: {
                const std::uint32_t t = (q + 1) % n;
                c.program.steps.push_back(SpdStep{8, q, t, 0, 0, {}});
                c.ops.push_back(cx_op(q, t));
                break;
            }
            default: {
                const auto letter = static_cast<std::uint8_t>(splitmix64_next(s) % 3);
                const double theta = static_cast<double>(splitmix64_next(s) % 1000) / 150.0;
                c.program.steps.push_back(SpdStep{11, 0, 0, theta, 0, {{q, letter}}});
                c.ops.push_back(rotation_op(q, letter, theta));
                break;
            }
        }
    }
    return c;
}

TEST(PauliPropagation, MatchesTheStateVectorWithoutTruncation) {
    for (std::uint64_t seed = 1; seed <= 8; ++seed) {
        const Circuit c = random_circuit(6, 40, seed);
        auto psi = state_vector_new(6);
        ASSERT_TRUE(sv_run(*psi, c.ops, 1).ok());
        const std::vector<std::pair<Factors, std::vector<PauliTerm>>> observables = {
            {{{0, 2}}, {{0, U'Z'}}}, {{{1, 0}, {3, 1}}, {{1, U'X'}, {3, U'Y'}}}, {{{2, 2}, {5, 2}}, {{2, U'Z'}, {5, U'Z'}}}};
        for (const auto& [factors, terms] : observables) {
            // Six qubits have at most 4^6 = 4096 strings, so the cap of 2^30 is never met; with
            // threshold 0 nothing is dropped and the bound must be exactly 0.
            auto r = spd_propagate(1, c.program, std::vector<SpdObservable>{{1.0, factors}}, {std::nullopt, 0.0}, 1u << 30);
            ASSERT_TRUE(r) << r.error();
            EXPECT_NEAR(r->value, *sv_pauli_expectation(*psi, terms), 1e-10) << "seed " << seed;
            EXPECT_EQ(r->bound, 0.0);
            auto truncated = spd_propagate(1, c.program, std::vector<SpdObservable>{{1.0, factors}}, {std::nullopt, 0.05}, 1u << 30);
            ASSERT_TRUE(truncated);
            EXPECT_LE(std::fabs(truncated->value - *sv_pauli_expectation(*psi, terms)), truncated->bound + 1e-12);
        }
    }
}

TEST(PauliPropagation, TheSameBitsForAnyWorkerCount) {
    // Fifteen rotations on distinct qubits split one string into 2^15 terms: the last rotation
    // meets 16384 stored terms, the next program's last one 32768.
    for (std::uint32_t rotations : {15u, 16u}) {
        SpdProgram p{rotations, {}};
        for (std::uint32_t q = 0; q < rotations; ++q) p.steps.push_back(SpdStep{11, 0, 0, 0.3 + 0.01 * q, 0, {{q, 0}}});
        Factors all_z;
        for (std::uint32_t q = 0; q < rotations; ++q) all_z.emplace_back(q, 2);
        const std::vector<SpdObservable> o{{1.0, all_z}};
        auto one = spd_propagate(1, p, o, {std::nullopt, 0.0}, 1u << 30);
        auto eight = spd_propagate(8, p, o, {std::nullopt, 0.0}, 1u << 30);
        ASSERT_TRUE(one && eight);
        EXPECT_EQ(one->value, eight->value);
        EXPECT_EQ(one->peak_terms, eight->peak_terms);
        EXPECT_EQ(one->work, eight->work);
        EXPECT_EQ(one->final_terms, std::uint64_t{1} << rotations);
        double expected = 1;
        // Only the all-Z string contributes in the all-zero state, and its coefficient is the
        // product of the cosines, one from each split.
        for (std::uint32_t q = 0; q < rotations; ++q) expected *= std::cos(0.3 + 0.01 * q);
        EXPECT_NEAR(one->value, expected, 1e-12);
    }
}

}  // namespace
}  // namespace vop::spd
