// The gate kernels give the same bits on every path, single operations match the definition and
// do not depend on the processor count, and controlled gates pick their modes.
#include <algorithm>
#include <cmath>
#include <limits>

#include "sim/statevector/sv_test_support.hpp"
#include "sim/statevector/state.hpp"
#include "sim/statevector/kernels.hpp"
#include "sim/statevector/apply.hpp"
#include "sim/statevector/runs.hpp"
#include "forms/gate_matrices.hpp"

namespace {

using namespace vop;
using sv_test::expect_near;
using sv_test::expect_same_bits;
using sv_test::Lcg;
using sv_test::random_op;
using sv_test::random_state;

// Fills a row-major dim by dim matrix, the real part of each entry drawn before the imaginary one.
// Nothing makes it unitary: the tests using it compare paths with each other, so the norm of the
// result does not matter.
std::vector<SvComplex> random_matrix(std::uint64_t dim, Lcg& g) {
    std::vector<SvComplex> m(dim * dim);
    for (SvComplex& e : m) e = {g.uniform(), g.uniform()};
    return m;
}

std::vector<double> random_values(std::size_t len, Lcg& g) {
    std::vector<double> v(len);
    for (double& x : v) x = g.uniform();
    return v;
}

// Runs the same 32 amplitude pairs through four layouts: neighbours, stride 4, two separate
// halves, and the controlled kernel with no control. The adjacent result is the yardstick for the
// other three, so equality with it ties all four together.
TEST(SvKernels, OneQubitPathsGiveTheSameBits) {
    Lcg g(1);
    const auto m = random_matrix(2, g);
    const auto a_re = random_values(64, g), a_im = random_values(64, g);
    const std::uint64_t offsets_adjacent[] = {0, 1};
    const std::uint32_t bit0[] = {0};
    auto adj_re = a_re, adj_im = a_im;
    sv_dense_kernel(adj_re, adj_im, m, offsets_adjacent, bit0);

    // The same pairs laid out with stride 4: pair j at (8b + t, 8b + 4 + t).
    std::vector<double> s_re(64), s_im(64);
    // Member 1 sits 4 above member 0, which is bit 2 of the index. Pair 5, for example, has its
    // members at 8 + 1 = 9 and 9 + 4 = 13.
    auto at = [](std::size_t j, int member) { return (j / 4) * 8 + (j % 4) + (member ? 4 : 0); };
    for (std::size_t j = 0; j < 32; ++j) {
        for (int mm = 0; mm < 2; ++mm) {
            s_re[at(j, mm)] = a_re[2 * j + mm];
            s_im[at(j, mm)] = a_im[2 * j + mm];
        }
    }
    const std::uint64_t offsets_wide[] = {0, 4};
    const std::uint32_t bit2[] = {2};
    sv_dense_kernel(s_re, s_im, m, offsets_wide, bit2);

    // Halves with two entries, and the controlled kernel without controls in general mode.
    auto lo_re = std::vector<double>(32), lo_im = lo_re, hi_re = lo_re, hi_im = lo_re;
    // Even indices go to the low half and odd ones to the high half, so pair j is entry j of both
    // halves.
    for (std::size_t j = 0; j < 32; ++j) {
        lo_re[j] = a_re[2 * j], lo_im[j] = a_im[2 * j], hi_re[j] = a_re[2 * j + 1], hi_im[j] = a_im[2 * j + 1];
    }
    const HalfEntry entries[] = {{0, 0}, {1, 0}};
    sv_halves_kernel(lo_re, lo_im, hi_re, hi_im, m, entries, {});
    auto c_re = a_re, c_im = a_im;
    // Bit 0 is the only listed position and hi_mask sets it, so it is the target and no control is
    // required. The range 0 to 32 below counts pairs, not the 64 amplitudes.
    SvControlledContext ctx;
    ctx.positions = {0};
    for (int j = 0; j < 4; ++j) ctx.matrix[j] = m[j];
    ctx.hi_mask = 1;
    ctx.re = c_re.data();
    ctx.im = c_im.data();
    sv_controlled_kernel(ctx, 0, 32);

    for (std::size_t j = 0; j < 32; ++j) {
        for (int mm = 0; mm < 2; ++mm) {
            const std::size_t i = 2 * j + mm;
            // Comparing bit patterns also tells -0.0 from 0.0, which a comparison of doubles would
            // let through.
            EXPECT_EQ(double_bits(adj_re[i]), double_bits(s_re[at(j, mm)]));
            EXPECT_EQ(double_bits(adj_im[i]), double_bits(s_im[at(j, mm)]));
            EXPECT_EQ(double_bits(adj_re[i]), double_bits(mm ? hi_re[j] : lo_re[j]));
            EXPECT_EQ(double_bits(adj_im[i]), double_bits(mm ? hi_im[j] : lo_im[j]));
            EXPECT_EQ(double_bits(adj_re[i]), double_bits(c_re[i]));
            EXPECT_EQ(double_bits(adj_im[i]), double_bits(c_im[i]));
        }
    }
}

// Member j of group x is at 8 * j + x in the one buffer, and at entry x of quarter j, so both
// kernels see the same four inputs in the same matrix order.
TEST(SvKernels, TwoQubitDenseAndQuartersGiveTheSameBits) {
    Lcg g(2);
    const auto m = random_matrix(4, g);
    // Bits 3 and 4 of a 32-amplitude buffer: one block, quarters of 8.
    const auto re0 = random_values(32, g), im0 = random_values(32, g);
    auto d_re = re0, d_im = im0;
    const std::uint64_t offsets[] = {0, 8, 16, 24};  // first qubit on bit 3, second on bit 4
    const std::uint32_t bits[] = {3, 4};
    sv_dense_kernel(d_re, d_im, m, offsets, bits);

    auto q_re = re0, q_im = im0;
    SvQuarters quarters;
    // The spans view q_re and q_im without copying, so the quarter kernel writes its result
    // straight into those two vectors, which the loop at the end reads.
    for (int j = 0; j < 4; ++j) {
        quarters.re[j] = std::span<double>(q_re.data() + 8 * j, 8);
        quarters.im[j] = std::span<double>(q_im.data() + 8 * j, 8);
    }
    const std::uint64_t ids[4] = {0, 1, 2, 3};
    sv_quarter_kernel(quarters, ids, m);
    for (std::size_t i = 0; i < 32; ++i) {
        EXPECT_EQ(double_bits(d_re[i]), double_bits(q_re[i]));
        EXPECT_EQ(double_bits(d_im[i]), double_bits(q_im[i]));
    }
}

TEST(SvKernels, LanesOfConsecutiveGroupsGiveTheBitsOfSingleGroups) {
    // The same group values through gate bits {0, 1, 2} (one group at a time) and {2, 3, 4}
    // (four consecutive groups a lane each), and through six gate bits low and high.
    Lcg g(9);
    // Each width uses 8 groups, the values of three index bits. The low layout puts the gate on
    // bits 0 to k - 1 with the group number above them; the high layout puts the gate on bits 3 to
    // k + 2 and leaves bits 0 to 2 for the group number.
    for (std::uint32_t k : {3u, 6u}) {
        const std::uint64_t dim = std::uint64_t{1} << k;
        const auto m = random_matrix(dim, g);
        const std::uint64_t groups = 8;
        const auto values_re = random_values(dim * groups, g), values_im = random_values(dim * groups, g);
        std::vector<std::uint64_t> low_offsets(dim), high_offsets(dim);
        std::vector<std::uint32_t> low_bits(k), high_bits(k);
        for (std::uint32_t t = 0; t < k; ++t) {
            low_bits[t] = t;
            high_bits[t] = t + 3;
        }
        for (std::uint64_t j = 0; j < dim; ++j) {
            low_offsets[j] = j;
            high_offsets[j] = j << 3;
        }
        // Group x, member j sits at x * dim + j (low) and at (j << 3) | x (high).
        auto low_re = values_re, low_im = values_im;
        std::vector<double> high_re(dim * groups), high_im(dim * groups);
        for (std::uint64_t x = 0; x < groups; ++x) {
            for (std::uint64_t j = 0; j < dim; ++j) {
                // With k = 3, member 2 of group 5 is at 5 * 8 + 2 = 42 in the low layout and at (2
                // << 3) | 5 = 21 in the high one. The checks below use the same mapping to pair up
                // the results.
                high_re[(j << 3) | x] = values_re[x * dim + j];
                high_im[(j << 3) | x] = values_im[x * dim + j];
            }
        }
        sv_dense_kernel(low_re, low_im, m, low_offsets, low_bits);
        sv_dense_kernel(high_re, high_im, m, high_offsets, high_bits);
        for (std::uint64_t x = 0; x < groups; ++x) {
            for (std::uint64_t j = 0; j < dim; ++j) {
                EXPECT_EQ(double_bits(low_re[x * dim + j]), double_bits(high_re[(j << 3) | x])) << k << " " << x << " " << j;
                EXPECT_EQ(double_bits(low_im[x * dim + j]), double_bits(high_im[(j << 3) | x])) << k << " " << x << " " << j;
            }
        }
    }
}

// A sum that starts from its first term would stay at -0.0, while one that starts from +0.0 ends
// at +0.0. The bit check on the real parts pins the second behaviour, which all kernels must share
// to agree bit for bit.
TEST(SvKernels, NegativeZeroTermsSumToPositiveZeroAndShortBuffersStay) {
    std::vector<SvComplex> m(16, SvComplex{-1.0, 0.0});
    std::vector<double> re(4, 0.0), im(4, 0.0);
    const std::uint64_t offsets[] = {0, 1, 2, 3};
    const std::uint32_t bits[] = {0, 1};
    sv_dense_kernel(re, im, m, offsets, bits);  // each term is -1 * 0 - 0 * 0 = -0.0
    for (double v : re) EXPECT_EQ(double_bits(v), 0u);

    // Two amplitudes cannot hold one group of four, so the kernel has no whole block to work on
    // and must leave the buffer as it is.
    std::vector<double> short_re = {1.0, 2.0}, short_im = {3.0, 4.0};
    sv_dense_kernel(short_re, short_im, m, offsets, bits);
    EXPECT_EQ(short_re, (std::vector<double>{1.0, 2.0}));
    const std::uint64_t stride[] = {0, 2};
    const std::uint32_t bit1[] = {1};
    // A gate on bit 1 works in blocks of 4. Indices 0 and 2 both exist in this buffer of 3, but
    // the block is incomplete, so nothing may change; taking the pair anyway would turn re[0] into
    // 2 * 1 + 2 * 3 = 8.
    std::vector<double> tail_re = {1, 2, 3}, tail_im = {4, 5, 6};
    sv_dense_kernel(tail_re, tail_im, std::vector<SvComplex>(4, SvComplex{2.0, 0.0}), stride, bit1);
    EXPECT_EQ(tail_re, (std::vector<double>{1, 2, 3}));
}

// The swap mode has to move amplitudes without arithmetic, since multiplying by 0 and 1 would
// spread the NaN and could change the sign of a zero. The diagonal step then runs on the swapped
// buffers, so its expectations refer to the swapped positions.
TEST(SvKernels, ControlledSwapAndDiagonalKeepBits) {
    std::vector<double> re = {-0.0, std::numeric_limits<double>::quiet_NaN(), 1.5, 2.5};
    std::vector<double> im = {0.25, -0.0, 3.0, 4.0};
    const auto before_re = re, before_im = im;
    SvControlledContext ctx;
    ctx.positions = {0};
    ctx.hi_mask = 1;
    ctx.swap = true;
    ctx.re = re.data();
    ctx.im = im.data();
    sv_controlled_kernel(ctx, 0, 2);
    for (int i = 0; i < 4; ++i) {
        // The target is bit 0, so the partner of index i is i ^ 1 and the pairs are (0, 1) and (2,
        // 3).
        EXPECT_EQ(double_bits(re[i]), double_bits(before_re[i ^ 1]));
        EXPECT_EQ(double_bits(im[i]), double_bits(before_im[i ^ 1]));
    }
    ctx.swap = false;
    ctx.diagonal = true;
    // The factor is i and applies where the target bit is 1. After the swap index 3 holds 1.5 +
    // 3i, which becomes -3 + 1.5i.
    ctx.matrix[3] = {0.0, 1.0};
    sv_controlled_kernel(ctx, 0, 2);
    EXPECT_EQ(double_bits(re[0]), double_bits(before_re[1]));  // target-0 amplitudes untouched
    EXPECT_EQ(re[3], -before_im[2]);
    EXPECT_EQ(im[3], before_re[2]);
}

// Eight qubits give 256 amplitudes, and fixing three index bits leaves 32 pairs. Controls are on
// bits 1 and 6 and the target on bit 4, so the first pair is at 66 (lo_mask) and 82 (hi_mask).
TEST(SvKernels, ControlledSharesVisitThePairsOfOneRun) {
    const auto start = random_state(8, 13);
    Lcg g(3);
    SvControlledContext ctx;
    ctx.positions = {1, 4, 6};
    ctx.lo_mask = (1 << 1) | (1 << 6);
    ctx.hi_mask = ctx.lo_mask | (1 << 4);
    const auto m = random_matrix(2, g);
    for (int j = 0; j < 4; ++j) ctx.matrix[j] = m[j];
    auto whole = start;
    ctx.re = whole.re.data();
    ctx.im = whole.im.data();
    sv_controlled_kernel(ctx, 0, 32);
    auto shared = start;
    // The context holds plain pointers, so it must be pointed at the second copy before the shares
    // run; otherwise they would apply the gate again to the state that is already finished.
    ctx.re = shared.re.data();
    ctx.im = shared.im.data();
    // Shares of 9 pairs split 32 into 9, 9, 9 and 5. The uneven size makes the last share stop
    // early, and a pair skipped or visited twice would show in the comparison.
    for (std::uint64_t s = 0; s < 4; ++s) sv_controlled_share(ctx, s, 9, 32);
    expect_same_bits(whole, shared);
}

// The generator runs on through all widths and trials, so each operation depends on the draws
// before it and changing a loop bound changes the later cases. The reference is matched to a
// tolerance here, not bit for bit.
TEST(SvApplyOp, MatchesTheDefinitionForEveryWidthAndOrder) {
    Lcg g(4);
    for (std::uint32_t k = 1; k <= 6; ++k) {
        for (int trial = 0; trial < 3; ++trial) {
            const SvOp op = random_op(9, k, g, trial == 2);
            auto state = random_state(9, 100 + k);
            auto reference = state;
            ASSERT_TRUE(sv_apply_op(state, op));
            sv_test::reference_apply(reference, op);
            expect_near(state, reference);
        }
    }
}

// Multiplying by 1 - 0i is not harmless to the bits: the NaN in re[3] would spread to im[3]. The
// operation must therefore recognise its factors as one, including those with an imaginary part of
// -0.0, which compares equal to 0.0.
TEST(SvApplyOp, IdentityDiagonalLeavesEveryBit) {
    auto state = random_state(4, 1);
    state.re[3] = std::numeric_limits<double>::quiet_NaN();
    state.im[5] = -0.0;
    const auto before = state;
    SvOp id{{1, 3}, std::vector<SvComplex>(16)};
    // In a 4 by 4 row-major matrix the diagonal entries are at 0, 5, 10 and 15, hence the step of
    // 5.
    for (int j = 0; j < 4; ++j) id.matrix[j * 5] = {1.0, -0.0};
    ASSERT_TRUE(sv_apply_op(state, id));
    expect_same_bits(state, before);
}

// iSWAP exchanges the states 01 and 10 with a factor i, so applying it twice multiplies them by i
// * i = -1 and leaves 00 and 11 alone. The comparisons are exact, so a rounding residue in an
// entry would fail, though the sign of a zero is not checked.
TEST(SvApplyOp, IswapTwiceOnTheIdentityIsExactlyDiagonal) {
    qasm::DenseUnitary iswap = qasm::identity_unitary(2);
    const std::uint64_t positions[] = {0, 1};
    qasm::apply_gate_to_unitary(iswap, qasm::GateKind::Iswap, {}, positions, {});
    const SvOp op{{0, 1}, iswap.entries};
    const double expected[4] = {1.0, -1.0, -1.0, 1.0};
    // Column c of the identity is the basis state c.
    for (std::uint64_t c = 0; c < 4; ++c) {
        auto state = std::move(state_vector_new(2).value());
        // Clearing entry 0 has to come before setting entry c, or the case c = 0 would end with an
        // all-zero state.
        state.re[0] = 0.0;
        state.re[c] = 1.0;
        ASSERT_TRUE(sv_apply_op(state, op));
        ASSERT_TRUE(sv_apply_op(state, op));
        for (std::uint64_t r = 0; r < 4; ++r) {
            EXPECT_EQ(state.re[r], r == c ? expected[c] : 0.0) << r << "," << c;
            EXPECT_EQ(state.im[r], 0.0) << r << "," << c;
        }
    }
    // The same square taken directly on the matrix, without the state kernels, helps tell an
    // inexact gate matrix from an inexact kernel.
    const auto squared = complex_matmul(op.matrix, op.matrix, 4);
    for (std::uint64_t r = 0; r < 4; ++r) {
        for (std::uint64_t c = 0; c < 4; ++c) {
            EXPECT_EQ(squared[r * 4 + c], (SvComplex{r == c ? expected[r] : 0.0, 0.0})) << r << "," << c;
        }
    }
}

// The dense pass as it runs without the controlled form: diagonal ops as single factors with
// entries of 1 skipped, others through the dense kernel over the whole state.
void dense_pass(StateVector& s, const SvOp& op) {
    const std::size_t k = op.qubits.size();
    const std::uint64_t dim = std::uint64_t{1} << k;
    std::vector<std::uint32_t> pos(k);
    // Qubit 0 is the highest bit of an amplitude's index: with n = 7, qubits {2, 5} are on bits 4
    // and 1.
    for (std::size_t t = 0; t < k; ++t) pos[t] = s.n - 1 - op.qubits[t];
    if (sv_matrix_is_diagonal(op.matrix, dim)) {
        for (std::uint64_t g = 0; g < s.re.size(); ++g) {
            std::uint64_t e = 0;
            // The first listed qubit becomes the highest bit of the matrix index. With bits 4 and
            // 1, amplitude 16 reads diagonal entry 2 and amplitude 18 reads entry 3.
            for (std::uint32_t b : pos) e = (e << 1) | ((g >> b) & 1);
            const SvComplex d = op.matrix[e * dim + e];
            if (d.re == 1.0 && d.im == 0.0) continue;
            // Both parts are read before either is written, because the new imaginary part needs
            // the old real part.
            const double ar = s.re[g], ai = s.im[g];
            s.re[g] = d.re * ar - d.im * ai;
            s.im[g] = d.im * ar + d.re * ai;
        }
        return;
    }
    std::vector<std::uint64_t> offsets(dim, 0);
    for (std::uint64_t j = 0; j < dim; ++j) {
        for (std::size_t t = 0; t < k; ++t) {
            // This is the same bit order as in the diagonal branch: bits 4 and 1 give the offsets
            // 0, 2, 16 and 18 for matrix indices 0 to 3.
            if ((j >> (k - 1 - t)) & 1) offsets[j] |= std::uint64_t{1} << pos[t];
        }
    }
    // The qubit order of the matrix now lives in the offsets alone, so the positions can be sorted
    // for the kernel. Sorting before the offsets are built would lose that order.
    std::vector<std::uint32_t> sorted = pos;
    std::sort(sorted.begin(), sorted.end());
    sv_dense_kernel(s.re, s.im, op.matrix, offsets, sorted);
}

// For each gate this checks whether a controlled form is found and that sv_apply_op gives the bits
// of dense_pass either way, so choosing the controlled pass may not alter the rounding or the sign
// of a zero.
TEST(SvApplyOp, ControlledStandardGatesTakeTheControlledPassWithTheDenseBits) {
    using qasm::GateKind;
    struct Case {
        GateKind kind;
        std::vector<std::uint32_t> qubits;
        std::vector<double> params;
        bool controlled;
    };
    // The last field says whether a controlled form is expected. Cswap has a control but exchanges
    // two targets, so it does not reduce to a controlled gate on a single target.
    const std::vector<Case> cases = {
        {GateKind::Cx, {2, 5}, {}, true},          {GateKind::Cx, {6, 0}, {}, true},
        {GateKind::Cy, {1, 4}, {}, true},          {GateKind::Cz, {3, 0}, {}, true},
        {GateKind::Ch, {5, 2}, {}, true},          {GateKind::Cp, {0, 6}, {0.3}, true},
        {GateKind::Crx, {4, 1}, {1.1}, true},      {GateKind::Cry, {2, 3}, {-0.7}, true},
        {GateKind::Crz, {6, 5}, {2.9}, true},      {GateKind::Cu, {1, 2}, {0.4, 1.3, -2.2, 0.6}, true},
        {GateKind::Ccx, {0, 3, 6}, {}, true},      {GateKind::Ccx, {5, 1, 2}, {}, true},
        {GateKind::Ccz, {4, 2, 0}, {}, true},      {GateKind::Swap, {1, 5}, {}, false},
        {GateKind::Iswap, {0, 2}, {}, false},      {GateKind::Rxx, {3, 4}, {0.5}, false},
        {GateKind::Rzz, {3, 4}, {0.5}, false},     {GateKind::Cswap, {0, 1, 2}, {}, false},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        auto op = qasm::gate_dense_matrix(qasm::Op{c.kind, c.qubits, c.params});
        ASSERT_TRUE(op) << i;
        EXPECT_EQ(sv_controlled_form(*op).has_value(), c.controlled) << i;
        // 7 qubits in the calling thread; 20 shares the pairs among threads.
        for (std::uint32_t n : {7u, 20u}) {
            // A state of 20 qubits has over a million amplitudes, so only every fourth case runs
            // at that size: indices 0, 4, 8, 12 and 16, which are Cx, Ch, Crz, Ccz and Rzz.
            if (n == 20 && i % 4 != 0) continue;
            auto state = random_state(n, 70 + i);
            auto reference = state;
            ASSERT_TRUE(sv_apply_op(state, *op));
            dense_pass(reference, *op);
            expect_same_bits(state, reference);
        }
    }
}

// CX and SWAP only move amplitudes: on every ordered pair of 12 qubits each amplitude lands,
// bit for bit, where the permutation of its index written out here puts it.
TEST(SvApplyOp, CxAndSwapOnEveryPairAreTheirPermutations) {
    constexpr std::uint32_t n = 12;
    const auto start = random_state(n, 91);
    for (std::uint32_t a = 0; a < n; ++a) {
        for (std::uint32_t b = 0; b < n; ++b) {
            if (a == b) continue;
            // With 12 qubits, a = 0 gives 2048 and b = 11 gives 1.
            const std::uint64_t abit = std::uint64_t{1} << (n - 1 - a), bbit = std::uint64_t{1} << (n - 1 - b);
            for (const qasm::GateKind kind : {qasm::GateKind::Cx, qasm::GateKind::Swap}) {
                SCOPED_TRACE(std::string(kind == qasm::GateKind::Cx ? "cx" : "swap") + " q[" + std::to_string(a) +
                             "], q[" + std::to_string(b) + "]");
                auto op = qasm::gate_dense_matrix(qasm::Op{kind, {a, b}, {}});
                ASSERT_TRUE(op);
                auto state = start;
                ASSERT_TRUE(sv_apply_op(state, *op));
                auto expected = start;
                for (std::uint64_t i = 0; i < start.re.size(); ++i) {
                    // Each index looks up where its amplitude comes from; since both permutations
                    // are their own inverse, this is also where it goes. For a = 0 and b = 11,
                    // index 2048 takes from 2049 under CX and from 1 under SWAP. Indices that
                    // match neither condition keep their own amplitude.
                    std::uint64_t from = i;
                    if (kind == qasm::GateKind::Cx && (i & abit) != 0) from = i ^ bbit;
                    if (kind == qasm::GateKind::Swap && ((i & abit) != 0) != ((i & bbit) != 0)) from = i ^ abit ^ bbit;
                    expected.re[i] = start.re[from];
                    expected.im[i] = start.im[from];
                }
                expect_same_bits(state, expected);
            }
        }
    }
}

// Checks each 2 by 2 matrix, with and without controls, against the equivalent full matrix applied
// by the reference, then checks that two malformed gates are refused.
TEST(SvApplyControlled, ModesAndMatchWithTheDenseGate) {
    Lcg g(5);
    const SvComplex zero{0, 0}, one{1, 0};
    struct Case {
        SvComplex m[4];
    };
    const double phase = 0.7;
    // A diagonal pass leaves the target-0 amplitudes alone, so it fits only when the first entry
    // is one; a phase there needs the general mode. Likewise the -1 rules out a pure exchange.
    const std::vector<Case> cases = {
        {{zero, one, one, zero}},                         // swap mode
        {{zero, {-1, 0}, one, zero}},                     // general
        {{one, zero, zero, {std::cos(phase), std::sin(phase)}}},  // diagonal
        {{{std::cos(phase), std::sin(phase)}, zero, zero, one}},  // general
        {{{g.uniform(), g.uniform()}, {g.uniform(), 0.5}, {0.25, g.uniform()}, {g.uniform(), g.uniform()}}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        for (const auto& controls : {std::vector<std::uint32_t>{}, std::vector<std::uint32_t>{0, 5}}) {
            SvControlledGate gate;
            gate.controls = controls;
            gate.target = 3;
            for (int j = 0; j < 4; ++j) gate.matrix[j] = cases[i].m[j];
            ASSERT_FALSE(check_controlled_gate(7, gate, 0));
            // The dense form over controls then target: identity except the all-ones block.
            SvOp dense;
            dense.qubits = controls;
            // The target goes last and so becomes the lowest bit of the matrix index. The rows
            // where all controls are 1 are then the last two, 6 and 7 when there are two controls.
            dense.qubits.push_back(3);
            const std::uint64_t dim = std::uint64_t{1} << dense.qubits.size();
            dense.matrix.assign(dim * dim, zero);
            // Without controls dim is 2, so this loop does not run and the dense matrix is just
            // the 2 by 2 one.
            for (std::uint64_t r = 0; r < dim - 2; ++r) dense.matrix[r * dim + r] = one;
            for (int a = 0; a < 2; ++a) {
                // With dim = 8, a = 1 and b = 0 fill entry 7 * 8 + 6 = 62 from m[2].
                for (int b = 0; b < 2; ++b) dense.matrix[(dim - 2 + a) * dim + dim - 2 + b] = cases[i].m[a * 2 + b];
            }
            auto state = random_state(7, 40 + i);
            auto reference = state;
            ASSERT_TRUE(sv_apply_controlled(state, gate));
            sv_test::reference_apply(reference, dense);
            expect_near(state, reference, 1e-15);
        }
    }
    // The target repeats a control, which is refused. The last argument is the number the caller
    // gives the gate, and it comes back in BadGate.
    SvControlledGate bad;
    bad.controls = {2, 4};
    bad.target = 2;
    EXPECT_EQ(check_controlled_gate(7, bad, 9), (BadGate{9}));
    // The target no longer repeats a control but is out of range, as 7 qubits are numbered 0 to 6.
    bad.target = 7;
    EXPECT_EQ(check_controlled_gate(7, bad, 3), (BadGate{3}));
}

}  // namespace
