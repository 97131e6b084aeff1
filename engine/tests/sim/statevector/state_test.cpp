// The state vector, its operation check and builders, shots, Pauli expectations, the drivers'
// sums and measurement terms, and the density-matrix readouts.
#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "core/splitmix.hpp"
#include "sim/statevector/sv_test_support.hpp"
#include "sim/statevector/state.hpp"
#include "sim/statevector/drivers.hpp"
#include "sim/statevector/readouts.hpp"
#include "test_support.hpp"

namespace {

using namespace vop;
using sv_test::random_state;

TEST(StateVectorNew, ZeroQubitsHoldOneAmplitudeAndThirtyThreeAreRefused) {
    auto zero = state_vector_new(0);
    ASSERT_TRUE(zero);
    ASSERT_EQ(zero->re.size(), 1u);
    ASSERT_EQ(zero->im.size(), 1u);
    EXPECT_EQ(zero->re[0], 1.0);
    // EXPECT_EQ on doubles takes -0.0 for 0.0, so the bits are compared here to require a positive
    // zero.
    EXPECT_EQ(double_bits(zero->im[0]), 0u);

    auto three = state_vector_new(3);
    ASSERT_TRUE(three);
    EXPECT_EQ(three->n, 3u);
    ASSERT_EQ(three->re.size(), 8u);
    for (std::size_t i = 1; i < 8; ++i) EXPECT_EQ(three->re[i], 0.0);

    auto too_many = state_vector_new(33);
    ASSERT_FALSE(too_many);
    EXPECT_EQ(too_many.error(), "a state vector holds at most 32 qubits, not 33; run fewer qubits or another method");
}

// In a child that may hold only 1 GiB more, 30 qubits (16 GiB) cannot be had.
void allocate_under_a_cap() {
    // The cap holds for the whole process, so this must run only inside the child that EXPECT_EXIT
    // starts; set in the parent it would starve the tests that follow.
    vop_test::cap_address_space(std::uint64_t{1} << 30);
    vop_test::exit_with_failure_text(state_vector_new(30));
}

TEST(StateVectorNew, AStateThatCannotBeAllocatedIsAMessage) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's shadow memory cannot live under the memory cap this test sets";
#endif
    // The child must both exit with 0 and print the message on stderr. The byte count is 2^30
    // amplitudes times two doubles of 8 bytes, 17179869184.
    EXPECT_EXIT(allocate_under_a_cap(), ::testing::ExitedWithCode(0),
                "a state of 30 qubits needs 17179869184 bytes of memory, which could not be allocated; run fewer "
                "qubits or another method");
}

// Each case gets its own index, 40 + i, so a refusal that reported a fixed or local position would
// be caught.
TEST(SvCheckOp, RefusesEveryDefectWithTheCallersIndex) {
    const SvComplex one{1.0, 0.0};
    struct Case {
        SvOp op;
        bool valid;
    };
    // A matrix on k qubits needs 4^k entries and the register has 3 qubits. In order: no qubits
    // (with the one entry that 4^0 asks for, so only the empty list is at fault), a repeated
    // qubit, qubit 3 past the last, 3 entries for 4, a valid pair in descending order, and 4
    // entries for 16.
    const std::vector<Case> cases = {
        {SvOp{{}, {one}}, false},
        {SvOp{{1, 1}, std::vector<SvComplex>(16, one)}, false},
        {SvOp{{3}, {one, one, one, one}}, false},
        {SvOp{{0}, {one, one, one}}, false},
        {SvOp{{2, 0}, std::vector<SvComplex>(16, one)}, true},
        {SvOp{{2, 0}, std::vector<SvComplex>(4, one)}, false},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        auto answer = sv_check_op(3, cases[i].op, 40 + i);
        if (cases[i].valid) {
            EXPECT_FALSE(answer) << "case " << i;
        } else {
            // An engaged answer means refusal. It is asserted, not just expected, because the next
            // line dereferences it.
            ASSERT_TRUE(answer) << "case " << i;
            EXPECT_EQ(answer->index, 40 + i);
        }
    }
}

TEST(SvOpBuilders, PauliKindsDampingAndOneQubitMatrices) {
    const SvOp identity = one_qubit_op(2, {1, 0}, {0, 0}, {0, 0}, {1, 0});
    // Kinds other than 1, 2 and 3 fall back to the identity rather than being refused.
    for (std::uint8_t kind : {0, 4, 200}) EXPECT_EQ(pauli_op(2, kind), identity);
    EXPECT_EQ(pauli_op(1, 1), one_qubit_op(1, {0, 0}, {1, 0}, {1, 0}, {0, 0}));
    // Entries are given row by row, so Y = [[0, -i], [i, 0]] has -i second. A transposed builder
    // would pass for X and Z and fail only here.
    EXPECT_EQ(pauli_op(1, 2), one_qubit_op(1, {0, 0}, {0, -1}, {0, 1}, {0, 0}));
    EXPECT_EQ(pauli_op(1, 3), one_qubit_op(1, {1, 0}, {0, 0}, {0, 0}, {-1, 0}));

    const auto kraus = amplitude_damping_ops(4, 0.36);
    ASSERT_EQ(kraus.size(), 2u);
    // The comparison is exact, so the entry is written as an expression: 1.0 - 0.36 need not round
    // to the double nearest 0.64, and its root need not be 0.8.
    EXPECT_EQ(kraus[0], one_qubit_op(4, {1, 0}, {0, 0}, {0, 0}, {std::sqrt(1.0 - 0.36), 0}));
    // The second operator carries sqrt(0.36) = 0.6 in row 0, column 1, which moves weight from |1>
    // to |0>.
    EXPECT_EQ(kraus[1], one_qubit_op(4, {0, 0}, {0.6, 0}, {0, 0}, {0, 0}));
}

TEST(SvSample, DrawsAreReproduciblePrefixStableAndInOrder) {
    auto ground = std::move(state_vector_new(5).value());
    auto shots = sv_sample(ground, 200, 7);
    ASSERT_TRUE(shots);
    ASSERT_EQ(shots->size(), 200u);
    // All the weight of a fresh state sits at index 0, so no draw can land elsewhere.
    for (std::uint64_t s : *shots) EXPECT_EQ(s, 0u);

    EXPECT_TRUE(sv_sample(ground, 0, 7)->empty());

    const auto state = random_state(6, 3);
    const auto longer = std::move(sv_sample(state, 300, 99).value());
    const auto shorter = std::move(sv_sample(state, 120, 99).value());
    EXPECT_EQ(longer, std::move(sv_sample(state, 300, 99).value()));
    // Shot t may depend on the seed and on t but not on how many shots are asked for, even though
    // the draws are sorted by u on the way and have to be put back in shot order.
    for (std::size_t t = 0; t < shorter.size(); ++t) EXPECT_EQ(shorter[t], longer[t]) << "shot " << t;

    const auto draws = sv_draws(1000, 5);
    // The draws come back ascending in u, the order that sv_assign_draws is given them in below.
    // The range is open at 0 and closed at 1, so u = 1.0 is a legal draw.
    for (std::size_t i = 1; i < draws.size(); ++i) EXPECT_LE(draws[i - 1].u, draws[i].u);
    for (const SvDraw& d : draws) {
        EXPECT_GT(d.u, 0.0);
        EXPECT_LE(d.u, 1.0);
    }
}

// The sort of the draws against a comparison sort by (u, position), on lists of every size it
// treats apart, with u drawn from few values (many ties, the rounding of (m + 0.5) 2^-53 above
// 2^52 among them), from one value, and spread over every exponent.
TEST(SvSample, DrawsSortAsByUThenPosition) {
    std::uint64_t state = 17;
    // The middle values are neighbouring doubles: 0.5, 0.5 + 2^-53 and 0.5 + 2^-52. They differ
    // only in their lowest bits, so a sort that dropped low bits of the key would mix them up.
    const double few[] = {0x1p-60, 0.25, 0.5, std::nextafter(0.5, 1.0), (0x1p52 + 2.0) * 0x1p-53, 1.0};
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{255}, std::size_t{256}, std::size_t{5000}}) {
        for (int kind = 0; kind < 3; ++kind) {
            std::vector<SvDraw> draws;
            for (std::uint64_t t = 0; t < size; ++t) {
                // The generator runs on across sizes and kinds, so the lists differ from each
                // other yet are the same in every run.
                const std::uint64_t r = splitmix64_next(state);
                // In the last kind the | 1 keeps the 53-bit integer from being zero, and the cast
                // is exact. The exponent shift goes down to -53 - 899, so the smallest u possible
                // is 2^-952, still a normal double.
                const double u = kind == 0   ? few[r % 6]
                                 : kind == 1 ? 0.75
                                             : std::ldexp(static_cast<double>((r >> 11) | 1), -53 - static_cast<int>(r % 900));
                draws.push_back({u, t});
            }
            std::vector<SvDraw> expected = draws;
            std::sort(expected.begin(), expected.end(), [](const SvDraw& a, const SvDraw& b) {
                // Positions are unique, so this order has no ties left and exactly one answer is
                // right, although std::sort is not stable.
                return a.u < b.u || (a.u == b.u && a.index < b.index);
            });
            sv_sort_draws(draws);
            ASSERT_EQ(draws.size(), expected.size());
            for (std::size_t i = 0; i < draws.size(); ++i) {
                ASSERT_EQ(draws[i].index, expected[i].index) << "size " << size << " kind " << kind << " at " << i;
                ASSERT_EQ(std::bit_cast<std::uint64_t>(draws[i].u), std::bit_cast<std::uint64_t>(expected[i].u));
            }
        }
    }
}

TEST(SvSample, ShotsFollowTheProbabilities) {
    auto state = std::move(state_vector_new(2).value());
    state.re[0] = std::sqrt(0.25);
    state.re[0b11] = std::sqrt(0.75);
    const auto shots = std::move(sv_sample(state, 4000, 11).value());
    std::uint64_t threes = 0;
    for (std::uint64_t s : shots) {
        EXPECT_TRUE(s == 0 || s == 3) << s;
        threes += s == 3;
    }
    // With 4000 shots the standard deviation of the share is sqrt(0.75 * 0.25 / 4000), about
    // 0.007, so 0.03 allows more than four of them. The seed is fixed, so the result does not vary
    // between runs.
    EXPECT_NEAR(static_cast<double>(threes) / 4000.0, 0.75, 0.03);
}

TEST(SvSample, ADrawPastTheLastSumLandsOnTheLastOutcomeThatHasWeight) {
    // The running sum of these three probabilities ends one rounding step below 1.0, and the
    // last outcome has probability zero.
    auto state = std::move(state_vector_new(2).value());
    state.re[0] = 0.13436424411240122;
    state.re[1] = 0.8474337369372327;
    state.re[2] = 0.763774618976614;
    const SvDraw top[] = {{1.0, 0}, {0.5, 1}};
    // The draws are handed over ascending in u, while the answer is indexed by each draw's own
    // position: outcomes[0] belongs to u = 1.0, the second in this list.
    const std::vector<SvDraw> sorted = {top[1], top[0]};
    const auto outcomes = std::move(sv_assign_draws(state, sorted).value());
    // No running sum exceeds 1.0, so this draw falls through to index 2, the last with weight, and
    // not to index 3. The draw at 0.5 stops at index 1, where the normalised sum goes from about
    // 0.014 to 0.558.
    EXPECT_EQ(outcomes[0], 2u);
    EXPECT_EQ(outcomes[1], 1u);

    // With no weight anywhere the draws go to the last index.
    auto empty = std::move(state_vector_new(2).value());
    empty.re[0] = 0.0;
    const auto nowhere = std::move(sv_sample(empty, 10, 1).value());
    for (std::uint64_t s : nowhere) EXPECT_EQ(s, 3u);
}

// Each draw lands where the running sum of the probabilities, taken one by one in index order,
// first passes it: against that loop written plainly, on states of one and two amplitudes, with
// zeros of both signs among them, and large enough to be summed by several threads.
TEST(SvSample, DrawsLandWhereThePlainRunningSumPassesThem) {
    SvProcessorOverride cpus(4);
    for (std::uint32_t n : {0u, 1u, 5u, 11u, 17u}) {
        StateVector state = random_state(n, 300 + n);
        // Bits 1 and 2 of i pick the signs of the two zeros independently, so the larger states
        // contain all four sign pairs: i = 0, 3, 6 and 12 give (+,+), (-,+), (-,-) and (+,-).
        for (std::uint64_t i = 0; i < state.re.size(); i += 3) {
            state.re[i] = (i & 2) != 0 ? -0.0 : 0.0;
            state.im[i] = (i & 4) != 0 ? -0.0 : 0.0;
        }
        // The loop above has just zeroed the only amplitude of the 0-qubit state; without this its
        // total would be zero.
        if (n == 0) state.re[0] = 0.7;
        const std::uint64_t len = state.re.size();
        // The total comes from the block-wise driver, not from a plain loop, because the two may
        // differ in their last bits. That would shift every p by a rounding step and could move a
        // draw lying on a boundary.
        const double total = *sv_par_blocks(len, [&](std::uint64_t i) {
            return state.im[i] * state.im[i] + state.re[i] * state.re[i];
        });
        std::vector<SvDraw> draws = sv_draws(500, 40 + n);
        // These two go at the end to keep the list ascending, and their positions continue the 0
        // to 499 of the draws before them.
        draws.push_back({std::nextafter(1.0, 0.0), 500});
        draws.push_back({1.0, 501});
        std::vector<std::uint64_t> want(draws.size(), len - 1);
        std::uint64_t last_weighted = len - 1;
        double sum = 0.0;
        std::size_t next = 0;
        for (std::uint64_t i = 0; i < len && next < draws.size(); ++i) {
            const double p = (state.im[i] * state.im[i] + state.re[i] * state.re[i]) / total;
            if (p > 0.0) last_weighted = i;
            sum = sum + p;
            // Several draws can land on one index, so this loop moves through the draws while i
            // stands still. Since u ascends, next never has to go back. The comparison is strict:
            // a sum equal to u has not passed it.
            for (; next < draws.size() && sum > draws[next].u; ++next) want[draws[next].index] = i;
        }
        // The scan stops early only when no draw is left, so if some remain here the whole state
        // has been seen and last_weighted is final.
        for (; next < draws.size(); ++next) want[draws[next].index] = last_weighted;
        SCOPED_TRACE(std::to_string(n) + " qubits");
        EXPECT_EQ(std::move(sv_assign_draws(state, draws).value()), want);
    }
}

TEST(SvPauliExpectation, NormZAndY) {
    const auto state = random_state(4, 21);
    double norm = 0.0;
    double z0 = 0.0;
    for (std::size_t i = 0; i < state.re.size(); ++i) {
        const double w = state.re[i] * state.re[i] + state.im[i] * state.im[i];
        norm += w;
        // Qubit 0 is the highest bit of the index: with 4 qubits that is bit 3, and a set bit
        // counts as -1 for Z.
        z0 += (i & 0b1000) ? -w : w;
    }
    // random_state does not normalise, so the empty Pauli string yields the squared norm rather
    // than 1; the expectation is not divided by it.
    EXPECT_NEAR(*sv_pauli_expectation(state, {}), norm, 1e-12);
    const PauliTerm z[] = {{0, U'Z'}};
    EXPECT_NEAR(*sv_pauli_expectation(state, z), z0, 1e-12);

    // |+i> = (|0> + i|1>) / sqrt 2 has <Y> = 1; the identity letter changes nothing.
    auto plus_i = std::move(state_vector_new(1).value());
    plus_i.re[0] = std::sqrt(0.5);
    plus_i.im[1] = std::sqrt(0.5);
    const PauliTerm y[] = {{0, U'Y'}, {0, U'I'}};
    EXPECT_NEAR(*sv_pauli_expectation(plus_i, y), 1.0, 1e-15);
}

TEST(SvDrivers, BlockSumsAreAddedInBlockOrder) {
    // The values make the order visible. Left to right, 1e16 + 1.0 rounds back to 1e16 and the
    // first 1.0 is lost, giving 2.75, while the exact sum is 3.75.
    const double values[8] = {1e16, 1.0, -1e16, 1.0, 0.5, 0.25, 3.0, -2.0};
    double serial = 0.0;
    for (double v : values) serial = serial + v;
    EXPECT_EQ(*sv_par_blocks(8, [&](std::uint64_t i) { return values[i]; }), serial);

    // Starting at block 6 and asking for 5 blocks when there are only 8 yields just blocks 6 and
    // 7. At two indices each they cover 12, 13 and 14, 15.
    const auto sums = sv_block_sums([](std::uint64_t i) { return static_cast<double>(i); }, 6, 5, 8, 2);
    EXPECT_EQ(sums, (std::vector<double>{12.0 + 13.0, 14.0 + 15.0}));

    // Blocks of a long range: the answer is the same for any processor count.
    const auto state = random_state(16, 8);
    const auto term = sv_one_weight(1, state);
    double expected = 0.0;
    // 2^16 amplitudes in 64 blocks of 1024, added in block order; the driver must reproduce this
    // to the last bit.
    for (double s : sv_block_sums(term, 0, 64, 64, 1024)) expected = expected + s;
    for (std::uint64_t p : {1, 3, 8}) {
        SvProcessorOverride cpus(p);
        EXPECT_EQ(double_bits(*sv_par_blocks(state.re.size(), term)), double_bits(expected));
    }

    // 2^20 indices: 64 blocks of 16384 on 1, 3 (steps of 22 blocks) and 4 threads.
    const auto wobble = [](std::uint64_t i) { return 1.0 / static_cast<double>(i + 1) - 1e-7 * static_cast<double>(i & 7); };
    // The run on one processor comes first in the list and sets the value that the others must
    // match bit for bit.
    std::optional<double> serial_long;
    for (std::uint64_t p : {1, 3, 4}) {
        SvProcessorOverride cpus(p);
        const double sum = *sv_par_blocks(std::uint64_t{1} << 20, wobble);
        if (!serial_long) serial_long = sum;
        EXPECT_EQ(double_bits(sum), double_bits(*serial_long)) << p << " processors";
    }
}

TEST(SvDrivers, NestedParallelRunsInTheCallingThread) {
    std::vector<double> re(1 << 20), im(1 << 20);
    SvProcessorOverride cpus(4);
    EXPECT_EQ(sv_processor_count(), 4u);
    set_nested_parallel(true);
    EXPECT_EQ(sv_processor_count(), 1u);
    // A plain int can be counted up in the callback because the nested call stays in this thread
    // as a single chunk.
    int calls = 0;
    ASSERT_TRUE(sv_par_chunks(re, im, 1, [&](std::span<double> r, std::span<double>, std::uint64_t start) {
        ++calls;
        EXPECT_EQ(r.size(), re.size());
        EXPECT_EQ(start, 0u);
    }));
    // The flag stays on until cleared; left set, the call below would get one chunk of 2^20
    // instead of four.
    set_nested_parallel(false);
    EXPECT_EQ(calls, 1);

    // Four processors: chunks of 2^18 at their starts.
    std::vector<std::uint64_t> starts(4, 99);
    ASSERT_TRUE(sv_par_chunks(re, im, 1, [&](std::span<double> r, std::span<double>, std::uint64_t start) {
        EXPECT_EQ(r.size(), 1u << 18);
        // Each chunk writes its own slot, start / 2^18, so the threads never touch the same
        // element. A chunk that did not run would leave its 99 behind.
        starts[start >> 18] = start;
    }));
    EXPECT_EQ(starts, (std::vector<std::uint64_t>{0, 1 << 18, 1 << 19, 3 << 18}));

    // A failing chunk is a message of the call.
    Status failed = sv_par_chunks(re, im, 1, [](std::span<double>, std::span<double>, std::uint64_t start) {
        // The chunk at 0 succeeds while the others throw. The exception must be caught in its
        // thread, and the caller gets a fixed text, not "boom".
        if (start != 0) throw std::runtime_error("boom");
    });
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "a scoped thread panicked");
}

TEST(SvMeasurement, OutcomeWeightsAndCollapse) {
    auto state = random_state(3, 5);
    const std::uint64_t mask = 0b010;  // qubit 1
    const auto one = sv_par_blocks(8, sv_one_weight(mask, state));
    const auto zero = sv_par_blocks(8, sv_outcome_weight(mask, false, state));
    double total = 0.0;
    for (std::size_t i = 0; i < 8; ++i) total += state.re[i] * state.re[i] + state.im[i] * state.im[i];
    // Both weights are sums over all 8 indices in which the other outcome's indices count as zero,
    // so together they give the squared norm, which is not 1 here.
    EXPECT_NEAR(*one + *zero, total, 1e-15);
    EXPECT_EQ(sv_one_weight(mask, state)(0b101), 0.0);

    // Index 0 lies in the half that is dropped. Multiplying -1.0 by zero would leave -0.0, so the
    // bit checks below pass only if the collapse stores a positive zero.
    state.re[0] = -1.0;
    state.im[0] = -0.0;
    const auto before = state;
    ASSERT_TRUE(sv_par_chunks(state.re, state.im, 1, sv_collapse_chunk(mask, true, 2.0)));
    for (std::size_t i = 0; i < 8; ++i) {
        if (i & mask) {
            EXPECT_EQ(state.re[i], before.re[i] * 2.0);
            EXPECT_EQ(state.im[i], before.im[i] * 2.0);
        } else {
            EXPECT_EQ(double_bits(state.re[i]), 0u);
            EXPECT_EQ(double_bits(state.im[i]), 0u);
        }
    }
}

// Builds |psi><psi| as a vector of 2n qubits, with the row in the upper n bits of the index and
// the column in the lower n. The loops write every entry, so the 1.0 that a new state holds at
// index 0 does not survive.
DensityMatrix pure_density(const StateVector& psi) {
    const std::uint32_t n = psi.n;
    DensityMatrix dm{std::move(state_vector_new(2 * n).value()), n};
    for (std::uint64_t r = 0; r < psi.re.size(); ++r) {
        for (std::uint64_t c = 0; c < psi.re.size(); ++c) {
            // psi[r] conj(psi[c])
            dm.state.re[(r << n) | c] = psi.re[r] * psi.re[c] + psi.im[r] * psi.im[c];
            dm.state.im[(r << n) | c] = psi.im[r] * psi.re[c] - psi.re[r] * psi.im[c];
        }
    }
    return dm;
}

TEST(DensityReadouts, ReadoutFlips) {
    const auto psi = random_state(2, 4);
    const auto dm = pure_density(psi);
    const auto exact = dm_readout_probabilities(dm, 0.0);
    // Diagonal entry i has i as both row and column: for i = 2 the index is 0b1010.
    for (std::uint64_t i = 0; i < 4; ++i) EXPECT_EQ(exact[i], dm.state.re[i | (i << 2)]);
    // A negative or NaN flip probability counts as none, and the result stays exactly equal.
    EXPECT_EQ(dm_readout_probabilities(dm, -0.5), exact);
    EXPECT_EQ(dm_readout_probabilities(dm, std::numeric_limits<double>::quiet_NaN()), exact);
    const auto flipped = dm_readout_probabilities(dm, 1.0);
    // A certain flip inverts both bits, so outcome i takes the probability of 3 - i, for example
    // 0b01 that of 0b10.
    for (std::uint64_t i = 0; i < 4; ++i) EXPECT_EQ(flipped[i], exact[3 - i]);

    const auto ground = pure_density(std::move(state_vector_new(1).value()));
    const auto p = dm_readout_probabilities(ground, 0.1);
    EXPECT_DOUBLE_EQ(p[0], 0.9);
    EXPECT_DOUBLE_EQ(p[1], 0.1);
}

TEST(DensityReadouts, PauliExpectations) {
    const auto ground = pure_density(std::move(state_vector_new(2).value()));
    // With no letters the expectation is the trace, here 1, times the coefficient.
    EXPECT_EQ(dm_pauli_expectation(ground, Observable{0.5, {}}), 0.5);
    EXPECT_EQ(dm_pauli_expectation(ground, Observable{-2.0, {{0, U'Z'}}}), -2.0);
    // X has expectation 0 in the ground state, and -1.0 * 0 would be -0.0.
    const double x = dm_pauli_expectation(ground, Observable{-1.0, {{0, U'X'}}});
    EXPECT_EQ(double_bits(x), 0u);  // -0.0 comes back as +0.0

    auto plus_i = std::move(state_vector_new(1).value());
    plus_i.re[0] = std::sqrt(0.5);
    plus_i.im[1] = std::sqrt(0.5);
    EXPECT_NEAR(dm_pauli_expectation(pure_density(plus_i), Observable{3.0, {{0, U'Y'}}}), 3.0, 1e-15);

    const auto psi = random_state(3, 17);
    const std::vector<PauliTerm> terms = {{0, U'X'}, {1, U'Y'}, {2, U'Z'}};
    // psi is not normalised, but neither side divides by the norm, so they agree all the same. One
    // letter of each kind on three qubits also checks that both number the qubits alike.
    EXPECT_NEAR(dm_pauli_expectation(pure_density(psi), Observable{1.0, terms}), *sv_pauli_expectation(psi, terms), 1e-14);
}

TEST(AmplitudeEntries, BitsNameQubitsFromTheLastAndNonFiniteIsNull) {
    auto state = std::move(state_vector_new(2).value());
    state.re[1] = 0.25;
    state.im[1] = -0.5;
    state.re[2] = std::numeric_limits<double>::infinity();
    state.im[2] = std::numeric_limits<double>::quiet_NaN();
    const std::vector<std::string> texts = {"10", "01", "00"};
    // The last character is qubit 0, which is the highest index bit, so "10" reads index 1 and
    // "01" reads index 2. Entries follow the order of the texts, and infinity and NaN become null
    // because JSON has no such numbers.
    const auto entries = amplitude_entries(state, 2, texts);
    EXPECT_EQ(entries.dump(),
              R"([{"bits":"10","re":0.25,"im":-0.5},{"bits":"01","re":null,"im":null},{"bits":"00","re":1.0,"im":0.0}])");
}

}  // namespace
