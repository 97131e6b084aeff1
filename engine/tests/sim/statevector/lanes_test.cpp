// The lane kernels of every instruction set this processor has give the bits of the scalar
// kernels: one circuit of dense, diagonal and controlled gates on every bit position (lanes
// gathered below the vector width, contiguous above), through single operations, the quarter and
// halves paths and grouped runs, on one and eight processors. Exchanges of members far apart
// (walked in copied blocks) are checked against a plain swap on sparse memory.
#include <sys/mman.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "sim/statevector/sv_test_support.hpp"
#include "sim/statevector/apply.hpp"
#include "sim/statevector/drivers.hpp"
#include "sim/statevector/kernels.hpp"
#include "sim/statevector/lane_table.hpp"
#include "sim/statevector/runs.hpp"
#include "sim/statevector/state.hpp"

namespace {

using namespace vop;
using sv_test::expect_same_bits;
using sv_test::Lcg;
using sv_test::random_op;
using sv_test::random_state;

// A state with signed zeros among its amplitudes, then one circuit. (A NaN would spread to every
// amplitude, and which operand's NaN a product keeps depends on the order the compiler gives its
// operands, so NaN payloads are compared only where amplitudes are moved, below.)
StateVector run_circuit(std::uint32_t n, std::uint64_t processors) {
    SvProcessorOverride cpus(processors);
    StateVector s = random_state(n, 40 + n);
    s.re[3] = -0.0;
    s.im[6] = -0.0;
    Lcg g(n);
    // Every width on random qubits and on the lowest bits (gathered lanes).
    const bool large = n >= 19;  // large enough for the quarter and halves paths: keep it short
    for (std::uint32_t k = 1; k <= (large ? 3u : 6u); ++k) {
        for (int rep = 0; rep < 3; ++rep) {
            SvOp op = random_op(n, k, g, rep == 2);
            if (rep == 1) op.qubits[0] = op.qubits[0] == n - 1 ? n - 2 : n - 1;
            if (std::find(op.qubits.begin() + 1, op.qubits.end(), op.qubits[0]) != op.qubits.end()) continue;
            EXPECT_TRUE(sv_apply_op(s, op));
        }
    }
    // The quarter and halves paths: gates on the top bits of a state held in one block.
    const std::vector<std::vector<std::uint32_t>> high = {{0}, {0, 1}, {1, 0}, {0, 2}, {2, 0, 1}};
    for (const auto& qubits : high) {
        SvOp op = random_op(n, static_cast<std::uint32_t>(qubits.size()), g);
        op.qubits = qubits;
        EXPECT_TRUE(sv_apply_op(s, op));
    }
    // Controlled gates of each mode, controls low and high.
    const SvComplex zero{0, 0}, one{1, 0};
    const SvComplex phase{std::cos(0.3), std::sin(0.3)};
    const SvComplex m[4] = {{0.6, 0.1}, {0.0, 0.8}, {-0.8, 0.0}, {0.6, -0.1}};
    const std::vector<SvControlledGate> controlled = {
        {{n - 2}, {zero, one, one, zero}, 1},
        {{n - 1, 3}, {zero, one, one, zero}, n - 3},
        {{0}, {one, zero, zero, phase}, n - 1},
        {{n - 3, n - 1}, {one, zero, zero, phase}, 2},
        {{n - 1}, {m[0], m[1], m[2], m[3]}, n - 2},
        {{1, 2}, {m[0], m[1], m[2], m[3]}, n - 4},
    };
    for (const SvControlledGate& gate : controlled) EXPECT_TRUE(sv_apply_controlled(s, gate));
    // Controlled forms of dense operations: the controlled pass in the dense order (a control on
    // bit 0 takes whole vectors, lane by lane).
    for (std::uint32_t control : {n - 1, 2u}) {
        SvOp crx{{control, n - 3}, std::vector<SvComplex>(16)};
        crx.matrix[0] = one;
        crx.matrix[5] = one;
        crx.matrix[10] = m[0];
        crx.matrix[11] = m[1];
        crx.matrix[14] = m[2];
        crx.matrix[15] = m[3];
        EXPECT_TRUE(sv_apply_op(s, crx));
        SvOp crz{{control, n - 4}, std::vector<SvComplex>(16)};
        crz.matrix[0] = one;
        crz.matrix[5] = one;
        crz.matrix[10] = phase;
        crz.matrix[15] = {phase.re, -phase.im};
        EXPECT_TRUE(sv_apply_op(s, crz));
    }
    // A run of many gates, fused and grouped into chunks.
    std::vector<SvOp> ops;
    for (int i = 0; i < (large ? 20 : 60); ++i) {
        const std::uint32_t pick = g.below(10);
        ops.push_back(random_op(n, pick < 4 ? 1 : pick < 8 ? 2 : 3, g, pick == 9));
    }
    for (std::uint32_t w : {0u, 3u, 5u}) {
        if (large && w != 3) continue;
        EXPECT_TRUE(sv_run(s, ops, w));
    }
    return s;
}

class SvLanes : public ::testing::TestWithParam<SvIsa> {
protected:
    void TearDown() override { sv_force_isa(sv_best_isa()); }
};

TEST_P(SvLanes, GiveTheBitsOfTheScalarKernels) {
    const SvIsa isa = GetParam();
    if (!sv_isa_available(isa)) GTEST_SKIP() << "this processor or build has no " << sv_isa_name(isa) << " unit";
    for (std::uint32_t n : {14u, 19u}) {
        for (std::uint64_t processors : {1u, 8u}) {
            ASSERT_TRUE(sv_force_isa(SvIsa::scalar));
            const StateVector reference = run_circuit(n, processors);
            ASSERT_TRUE(sv_force_isa(isa));
            EXPECT_EQ(sv_lanes().isa, isa);
            SCOPED_TRACE(std::to_string(n) + " qubits on " + std::to_string(processors) + " processors");
            expect_same_bits(run_circuit(n, processors), reference);
        }
    }
}

// The state after a dense operation, every row summed in full from +0.0, columns ascending.
StateVector full_sums(const StateVector& s, const std::vector<SvComplex>& matrix,
                      const std::vector<std::uint64_t>& offsets, std::uint64_t mask) {
    const std::uint64_t d = offsets.size();
    StateVector want = s;
    for (std::uint64_t b = 0; b < s.re.size(); ++b) {
        if ((b & mask) != 0) continue;
        std::vector<double> ar(d), ai(d);
        for (std::uint64_t c = 0; c < d; ++c) {
            ar[c] = s.re[b | offsets[c]];
            ai[c] = s.im[b | offsets[c]];
        }
        for (std::uint64_t row = 0; row < d; ++row) {
            double acc_re = 0.0, acc_im = 0.0;
            for (std::uint64_t c = 0; c < d; ++c) {
                const SvComplex& m = matrix[row * d + c];
                acc_re = acc_re + (m.re * ar[c] - m.im * ai[c]);
                acc_im = acc_im + (m.im * ar[c] + m.re * ai[c]);
            }
            want.re[b | offsets[row]] = acc_re;
            want.im[b | offsets[row]] = acc_im;
        }
    }
    return want;
}

// Matrices with exactly zero, real and imaginary entries (zeros of both signs among them, products
// that underflow to zero) on amplitudes with signed zeros: the kernels leave out the work of such
// entries and must still give the bits of every row summed in full from +0.0, columns ascending.
TEST_P(SvLanes, StructuredMatricesGiveTheBitsOfTheFullSums) {
    const SvIsa isa = GetParam();
    if (!sv_isa_available(isa)) GTEST_SKIP() << "this processor or build has no " << sv_isa_name(isa) << " unit";
    ASSERT_TRUE(sv_force_isa(isa));
    constexpr std::uint32_t n = 10;
    const std::vector<std::vector<std::uint32_t>> bit_sets = {{0, 4}, {1, 5, 7}, {2, 3}, {3, 4, 5}, {4, 6, 9}, {0, 1}, {4, 6}};
    Lcg g(77);
    const auto entry = [&](std::uint64_t pattern) -> SvComplex {
        const double x = (static_cast<double>(g.below(2001)) - 1000.0) / 1000.0;
        const double y = (static_cast<double>(g.below(2001)) - 1000.0) / 1000.0;
        switch (pattern % 8) {
            case 0: return {0.0, 0.0};
            case 1: return {-0.0, 0.0};
            case 2: return {0.0, -0.0};
            case 3: return {x, 0.0};
            case 4: return {x, -0.0};
            case 5: return {0.0, y};
            case 6: return {1e-300 * x, 0.0};
            default: return {x, y};
        }
    };
    for (const auto& bits : bit_sets) {
        const std::size_t k = bits.size();
        const std::uint64_t d = std::uint64_t{1} << k;
        std::vector<std::uint64_t> offsets(d, 0);
        std::uint64_t mask = 0;
        for (std::size_t j = 0; j < k; ++j) {
            mask |= std::uint64_t{1} << bits[j];
            for (std::uint64_t x = 0; x < d; ++x) {
                if ((x >> (k - 1 - j)) & 1) offsets[x] |= std::uint64_t{1} << bits[j];
            }
        }
        // A block-diagonal matrix, a real one, one of every kind mixed; one of a quarter zeros, a
        // quarter real entries (some with -0.0 imaginary parts, some whose products underflow) and
        // a half complex ones (its real entries taken as complex); one of real and complex entries
        // and no zero (summed with no test); one of zeros and real entries only; one of real and
        // imaginary entries, the imaginary ones where a row's mark and a column's differ (real
        // parts of both signs, products that underflow).
        constexpr std::uint64_t quarters[8] = {0, 7, 6, 5, 2, 7, 4, 7};
        constexpr std::uint64_t no_zero[5] = {3, 7, 4, 5, 6};
        constexpr std::uint64_t zero_or_real[6] = {0, 3, 1, 4, 2, 6};
        for (int shape = 0; shape < 7; ++shape) {
            std::vector<SvComplex> matrix(d * d);
            for (std::uint64_t e = 0; e < d * d; ++e) {
                const bool off_block = (e / d) / 2 != (e % d) / 2;
                const std::uint64_t at = e + e / d;
                matrix[e] = shape == 0   ? (off_block ? SvComplex{0.0, 0.0} : entry(7))
                            : shape == 1 ? entry(3 + g.below(2))
                            : shape == 2 ? entry(g.below(8))
                            : shape == 3 ? entry(quarters[at % 8])
                            : shape == 4 ? entry(no_zero[at % 5])
                                         : entry(zero_or_real[at % 6]);
                if (shape == 6) {
                    const bool marked = (((0b0110u >> (e / d % 4)) ^ (0b1010u >> (e % d % 4))) & 1u) != 0;
                    const SvComplex imaginary = entry(5);
                    matrix[e] = !marked ? entry(e % 2 == 0 ? 4 : 6)
                                : e % 3 == 0 ? SvComplex{-0.0, imaginary.im}
                                             : imaginary;
                }
            }
            StateVector s = random_state(n, 90 + k);
            for (std::uint64_t i = 0; i < s.re.size(); i += 7) s.re[i] = (i & 8) != 0 ? -0.0 : 0.0;
            for (std::uint64_t i = 0; i < s.im.size(); i += 5) s.im[i] = (i & 16) != 0 ? -0.0 : 1e-300;
            // The top half all zeros of mixed signs: whole groups whose every term is a zero.
            for (std::uint64_t i = s.re.size() / 2; i < s.re.size(); ++i) {
                s.re[i] = (i & 1) != 0 ? -0.0 : 0.0;
                s.im[i] = (i & 2) != 0 ? -0.0 : 0.0;
            }
            const StateVector want = full_sums(s, matrix, offsets, mask);
            sv_dense_kernel(s.re, s.im, matrix, offsets, bits);
            SCOPED_TRACE("bits from " + std::to_string(bits[0]) + ", " + std::to_string(k) + " of them, shape " +
                         std::to_string(shape));
            expect_same_bits(s, want);
        }
    }
}

// Two-qubit matrices of every placement of their zeros with one or two nonzero entries a row, and
// of every pair of row and column marks of real and imaginary entries: the kernels pick a walk of
// their own for some of them, which must give the bits of the full sums like any other.
TEST_P(SvLanes, EveryPlacementOfZerosAndMarksGivesTheBitsOfTheFullSums) {
    const SvIsa isa = GetParam();
    if (!sv_isa_available(isa)) GTEST_SKIP() << "this processor or build has no " << sv_isa_name(isa) << " unit";
    ASSERT_TRUE(sv_force_isa(isa));
    constexpr std::uint32_t n = 7;
    const std::vector<std::uint32_t> bits = {2, 5};
    const std::vector<std::uint64_t> offsets = {0, 1 << 5, 1 << 2, (1 << 2) | (1 << 5)};
    const std::uint64_t mask = (1 << 2) | (1 << 5);
    Lcg g(5);
    const auto value = [&] { return (static_cast<double>(g.below(2001)) - 1000.0) / 997.0; };
    StateVector start = random_state(n, 12);
    for (std::uint64_t i = 0; i < start.re.size(); i += 3) start.re[i] = (i & 4) != 0 ? -0.0 : 0.0;
    for (std::uint64_t i = 0; i < start.im.size(); i += 4) start.im[i] = (i & 8) != 0 ? -0.0 : 0.0;
    std::vector<std::vector<SvComplex>> matrices;
    // Every row with the same number of nonzero entries (one or two), placed anywhere.
    for (int per_row = 1; per_row <= 2; ++per_row) {
        std::vector<unsigned> row_sets;
        for (unsigned set = 1; set < 16; ++set) {
            if (std::popcount(set) == per_row) row_sets.push_back(set);
        }
        const std::size_t choices = row_sets.size();
        for (std::size_t pick = 0; pick < choices * choices * choices * choices; ++pick) {
            std::vector<SvComplex> m(16, SvComplex{0.0, 0.0});
            std::size_t left = pick;
            for (int row = 0; row < 4; ++row, left /= choices) {
                const unsigned set = row_sets[left % choices];
                for (int c = 0; c < 4; ++c) {
                    if (((set >> c) & 1u) != 0) m[4 * row + c] = {value(), value()};
                }
            }
            matrices.push_back(std::move(m));
        }
    }
    // Real entries where a row's mark and a column's agree, imaginary ones where they differ.
    for (unsigned rows = 0; rows < 16; ++rows) {
        for (unsigned columns = 0; columns < 16; ++columns) {
            std::vector<SvComplex> m(16);
            for (int e = 0; e < 16; ++e) {
                const bool imaginary = (((rows >> (e / 4)) ^ (columns >> (e % 4))) & 1u) != 0;
                m[e] = imaginary ? SvComplex{0.0, value()} : SvComplex{value(), 0.0};
            }
            matrices.push_back(std::move(m));
        }
    }
    for (std::size_t i = 0; i < matrices.size(); ++i) {
        StateVector s = start;
        const StateVector want = full_sums(s, matrices[i], offsets, mask);
        sv_dense_kernel(s.re, s.im, matrices[i], offsets, bits);
        SCOPED_TRACE("matrix " + std::to_string(i) + " of " + std::to_string(matrices.size()));
        expect_same_bits(s, want);
        if (HasFailure()) return;
    }
}

TEST_P(SvLanes, ExchangesKeepNaNPayloadsAndUntouchedAmplitudes) {
    const SvIsa isa = GetParam();
    if (!sv_isa_available(isa)) GTEST_SKIP() << "this processor or build has no " << sv_isa_name(isa) << " unit";
    ASSERT_TRUE(sv_force_isa(isa));
    const SvComplex zero{0, 0}, one{1, 0};
    const double payload = std::bit_cast<double>(std::uint64_t{0xfff4000000000123});
    for (std::uint32_t control : {9u, 6u, 2u}) {
        StateVector s = random_state(10, control);
        s.re[1] = payload;
        s.im[2] = std::numeric_limits<double>::infinity();
        s.re[5] = -0.0;
        StateVector expected = s;
        const std::uint64_t c = std::uint64_t{1} << (9 - control), t = std::uint64_t{1} << 8;
        for (std::uint64_t i = 0; i < expected.re.size(); ++i) {
            if ((i & c) && !(i & t)) {
                std::swap(expected.re[i], expected.re[i | t]);
                std::swap(expected.im[i], expected.im[i | t]);
            }
        }
        EXPECT_TRUE(sv_apply_controlled(s, {{control}, {zero, one, one, zero}, 1}));
        expect_same_bits(s, expected);
    }
}

// Two streams a quarter of a gibibyte and a bit apart in one reserved mapping, only their first
// `len` amplitudes touched: the far exchange without a state of 27 qubits.
// `offset` amplitudes past a page, as a state's arrays start 16 bytes past one.
struct FarStreams {
    static constexpr std::uint64_t apart = (std::uint64_t{1} << 25) + 64;  // amplitudes
    static constexpr std::uint64_t len = std::uint64_t{1} << 15;
    void* mapping = MAP_FAILED;
    std::uint64_t offset = 0;
    std::uint64_t bytes = (apart + len + 8) * sizeof(double);
    FarStreams() { mapping = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0); }
    ~FarStreams() {
        if (mapping != MAP_FAILED) munmap(mapping, bytes);
    }
    double* lo() const { return static_cast<double*>(mapping) + offset; }
    double* hi() const { return lo() + apart; }
};

std::uint64_t with_zeros_at(std::uint64_t g, std::uint64_t mask) {
    for (std::uint64_t bit = 1; bit != 0 && bit <= mask; bit <<= 1) {
        if (mask & bit) g = (g & (bit - 1)) | ((g & ~(bit - 1)) << 1);
    }
    return g;
}

TEST_P(SvLanes, FarApartExchangesMatchAPlainSwap) {
    const SvIsa isa = GetParam();
    if (!sv_isa_available(isa)) GTEST_SKIP() << "this processor or build has no " << sv_isa_name(isa) << " unit";
    ASSERT_TRUE(sv_force_isa(isa));
    const SvLaneKernels& lanes = sv_lanes();
    const auto n = static_cast<std::uint64_t>(lanes.lanes);
    FarStreams re, im;
    ASSERT_NE(re.mapping, MAP_FAILED);
    ASSERT_NE(im.mapping, MAP_FAILED);
    const std::uint64_t len = FarStreams::len;
    // Whole vectors (the lanes holding all bits of `on`; 3 means the last lane alone) or single
    // groups; one run with a ragged last block, or runs of 2^12 amplitudes (a few blocks each, the
    // last cut short) starting part way in; runs of 2^11 amplitudes or of four; three blocks of
    // the far walk (512 amplitudes a block) and one vector; a run shorter than a block. The
    // streams start on a line or 1, 2 (a state's arrays), 6 or 7 amplitudes past one, so the
    // walk's whole vectors start part way into the run and its lanes are turned.
    struct Case {
        bool masked;
        std::uint64_t on, mask, first, count, offset;
    };
    std::vector<Case> cases = {
        {true, 1, 0, 0, len / n - 3, 0},
        {true, 0, 0, 1, len / n - 1, 2},
        {true, 3, std::uint64_t{1} << 12, 3, len / n / 2 - 40, 2},
        {false, 0, 0, 5, len - 5, 0},
        {false, 0, std::uint64_t{1} << 12, 700, len / 2 - 900, 2},
        {false, 0, std::uint64_t{1} << 11, 0, len / 2, 7},
        {true, 2, std::uint64_t{1} << 13, 2, len / n / 2 - 7, 1},
        {true, 0, 0, 0, 3 * 512 / n + 1, 2},
        {false, 0, 0, 9, 1500, 6},
    };
    // Around the block's edges once the whole vectors start on a line: runs one or two vectors
    // short of a block or past one, one or two blocks, and runs of one to three vectors (the
    // shortest taken an amplitude at a time).
    for (const std::uint64_t offset : {0u, 1u, 2u, 6u, 7u}) {
        const std::uint64_t shift = (8 - offset) % 8;
        for (const std::uint64_t vectors : {512 / n - 1, 512 / n, 512 / n + 1, 1024 / n, 1024 / n + 2, std::uint64_t{1}, std::uint64_t{2}, std::uint64_t{3}}) {
            const std::uint64_t count = vectors + (shift + n - 1) / n;
            cases.push_back({true, 2 % n, 0, 0, count, offset});
            cases.push_back({false, 0, 0, 0, count * n, offset});
        }
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.masked ? "whole vectors" : "groups") + ", mask " + std::to_string(c.mask) +
                     ", first " + std::to_string(c.first) + ", count " + std::to_string(c.count) + ", offset " +
                     std::to_string(c.offset));
        re.offset = c.offset;
        im.offset = (c.offset + 3) % 8;
        Lcg g(c.first + c.mask);
        for (double* p : {re.lo(), re.hi(), im.lo(), im.hi()}) {
            for (std::uint64_t i = 0; i < len; ++i) p[i] = g.uniform();
        }
        re.lo()[5] = std::bit_cast<double>(std::uint64_t{0xfff4000000000123});
        im.hi()[9] = -0.0;
        std::vector<double> expected[4];
        const double* const streams[4] = {re.lo(), re.hi(), im.lo(), im.hi()};
        for (int k = 0; k < 4; ++k) expected[k].assign(streams[k], streams[k] + len);
        const auto swap_at = [&](std::uint64_t b) {
            std::swap(expected[0][b], expected[1][b]);
            std::swap(expected[2][b], expected[3][b]);
        };
        if (c.masked) {
            const std::uint64_t on = c.on == 3 ? n - 1 : c.on;
            for (std::uint64_t v = c.first; v < c.first + c.count; ++v) {
                const std::uint64_t b = with_zeros_at(v * n, c.mask);
                for (std::uint64_t l = 0; l < n; ++l) {
                    if ((l & on) == on) swap_at(b + l);
                }
            }
            lanes.masked_swap(re.lo(), im.lo(), re.hi(), im.hi(), c.first, c.count, c.mask, on);
        } else {
            for (std::uint64_t v = c.first; v < c.first + c.count; ++v) swap_at(with_zeros_at(v, c.mask));
            lanes.swap(re.lo(), im.lo(), re.hi(), im.hi(), c.first, c.count, c.mask);
        }
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(std::memcmp(expected[k].data(), streams[k], len * sizeof(double)), 0) << "stream " << k;
        }
    }
}

// A one-qubit gate on every bit of a state long enough for each walk of the gate (pairs inside a
// vector, halves of a few lines asked for in the arrays' order, far halves asked for as four
// streams) gives the pair order written out here, bit for bit, on a buffer with a ragged tail
// that no block covers and that must stay as it was.
TEST_P(SvLanes, OneQubitGatesOnEveryBitGiveThePairOrder) {
    const SvIsa isa = GetParam();
    if (!sv_isa_available(isa)) GTEST_SKIP() << "this processor or build has no " << sv_isa_name(isa) << " unit";
    ASSERT_TRUE(sv_force_isa(isa));
    const std::uint32_t n = 14;
    const std::uint64_t len = std::uint64_t{1} << n;
    Lcg g(23);
    const SvComplex m[4] = {{0.6, 0.1}, {-0.3, 0.7}, {0.2, -0.5}, {-0.6, 0.4}};
    for (std::uint32_t bit = 0; bit < n; ++bit) {
        SCOPED_TRACE("bit " + std::to_string(bit));
        const std::uint64_t s = std::uint64_t{1} << bit;
        // The buffer one amplitude short of a whole last block when bit < n - 1.
        const std::uint64_t used = bit + 1 < n ? len - 1 : len;
        std::vector<double> re(used), im(used);
        for (std::uint64_t i = 0; i < used; ++i) re[i] = g.uniform(), im[i] = g.uniform();
        im[7] = -0.0;
        std::vector<double> want_re = re, want_im = im;
        for (std::uint64_t base = 0; base + 2 * s <= used; base += 2 * s) {
            for (std::uint64_t j = base; j < base + s; ++j) {
                const double r0 = want_re[j], i0 = want_im[j], r1 = want_re[j + s], i1 = want_im[j + s];
                want_re[j] = ((m[0].re * r0 - m[0].im * i0) + m[1].re * r1) - m[1].im * i1;
                want_im[j] = ((m[0].im * r0 + m[0].re * i0) + m[1].re * i1) + m[1].im * r1;
                want_re[j + s] = ((m[2].re * r0 - m[2].im * i0) + m[3].re * r1) - m[3].im * i1;
                want_im[j + s] = ((m[2].im * r0 + m[2].re * i0) + m[3].re * i1) + m[3].im * r1;
            }
        }
        const std::uint64_t offsets[] = {0, s};
        const std::uint32_t bits[] = {bit};
        sv_dense_kernel(re, im, m, offsets, bits);
        EXPECT_EQ(std::memcmp(re.data(), want_re.data(), used * sizeof(double)), 0);
        EXPECT_EQ(std::memcmp(im.data(), want_im.data(), used * sizeof(double)), 0);
    }
}

// A grouped run whose operations crowd the bits inside a vector: the run moves those bits to
// others before each operation that uses them, and back, so its bits are the scalar run's.
TEST_P(SvLanes, GroupedRunsOnTheBitsInsideAVectorGiveTheScalarBits) {
    const SvIsa isa = GetParam();
    if (!sv_isa_available(isa)) GTEST_SKIP() << "this processor or build has no " << sv_isa_name(isa) << " unit";
    const std::uint32_t n = 17;
    Lcg g(91);
    std::vector<SvOp> ops;
    for (int i = 0; i < 80; ++i) {
        const std::uint32_t k = 2 + static_cast<std::uint32_t>(g.below(2));
        SvOp op = random_op(n, k, g, i % 9 == 4);
        // Most operations on a bit inside a vector (qubit n - 1 is bit 0), many on two of them.
        op.qubits[0] = n - 1 - static_cast<std::uint32_t>(g.below(3));
        if (i % 3 == 0) op.qubits[1] = n - 1 - static_cast<std::uint32_t>(g.below(3));
        if (op.qubits[0] == op.qubits[1] || (k == 3 && (op.qubits[2] == op.qubits[0] || op.qubits[2] == op.qubits[1]))) {
            continue;
        }
        ops.push_back(std::move(op));
    }
    for (std::uint64_t processors : {1u, 4u}) {
        for (std::uint32_t w : {0u, 2u, 3u}) {
            SCOPED_TRACE("fusion width " + std::to_string(w) + " on " + std::to_string(processors) + " processors");
            SvProcessorOverride cpus(processors);
            ASSERT_TRUE(sv_force_isa(SvIsa::scalar));
            StateVector reference = random_state(n, 5);
            ASSERT_TRUE(sv_run(reference, ops, w));
            ASSERT_TRUE(sv_force_isa(isa));
            StateVector s = random_state(n, 5);
            ASSERT_TRUE(sv_run(s, ops, w));
            expect_same_bits(s, reference);
        }
    }
}

// The exchange of a bit inside a vector with one above it moves each amplitude to the index with
// the two bits exchanged, and twice is no change; the copy is a copy.
TEST_P(SvLanes, LaneBitExchangesAndCopiesMoveAmplitudesOnly) {
    const SvIsa isa = GetParam();
    if (!sv_isa_available(isa)) GTEST_SKIP() << "this processor or build has no " << sv_isa_name(isa) << " unit";
    ASSERT_TRUE(sv_force_isa(isa));
    const SvLaneKernels& lanes = sv_lanes();
    const auto lane_bits = static_cast<std::uint32_t>(std::countr_zero(static_cast<unsigned>(lanes.lanes)));
    const std::uint64_t len = 1024;
    Lcg g(3);
    std::vector<double> re(len), im(len);
    for (std::uint64_t i = 0; i < len; ++i) {
        re[i] = g.uniform();
        im[i] = -g.uniform();
    }
    re[7] = std::bit_cast<double>(std::uint64_t{0xfff4000000000123});
    im[12] = -0.0;
    for (std::uint32_t p = 0; p < 3; ++p) {
        if (p >= lane_bits) {
            EXPECT_EQ(lanes.lane_bit_swap[p], nullptr);
            continue;
        }
        ASSERT_NE(lanes.lane_bit_swap[p], nullptr);
        for (std::uint32_t t = lane_bits; t < 10; ++t) {
            std::vector<double> r = re, i = im;
            lanes.lane_bit_swap[p](r.data(), i.data(), len, t);
            for (std::uint64_t x = 0; x < len; ++x) {
                const std::uint64_t y = ((x >> p) & 1) == ((x >> t) & 1) ? x : x ^ ((1ull << p) | (1ull << t));
                ASSERT_EQ(std::bit_cast<std::uint64_t>(r[y]), std::bit_cast<std::uint64_t>(re[x])) << p << " " << t;
                ASSERT_EQ(std::bit_cast<std::uint64_t>(i[y]), std::bit_cast<std::uint64_t>(im[x])) << p << " " << t;
            }
            lanes.lane_bit_swap[p](r.data(), i.data(), len, t);
            EXPECT_EQ(std::memcmp(r.data(), re.data(), len * sizeof(double)), 0);
            EXPECT_EQ(std::memcmp(i.data(), im.data(), len * sizeof(double)), 0);
        }
    }
    for (std::uint64_t count : {0u, 1u, 7u, 8u, 31u, 32u, 33u, 1000u}) {
        std::vector<double> to(len, 2.0);
        lanes.copy(to.data() + 1, re.data() + 3, count);
        EXPECT_EQ(std::memcmp(to.data() + 1, re.data() + 3, count * sizeof(double)), 0);
        EXPECT_EQ(to[0], 2.0);
        EXPECT_EQ(to[count + 1], 2.0);
    }
}

INSTANTIATE_TEST_SUITE_P(EachSet, SvLanes, ::testing::Values(SvIsa::sse2, SvIsa::avx2, SvIsa::avx512),
                         [](const ::testing::TestParamInfo<SvIsa>& info) { return std::string(sv_isa_name(info.param)); });

TEST(SvLaneTable, TheScalarSetIsAlwaysThereAndForcingAMissingSetChangesNothing) {
    EXPECT_TRUE(sv_isa_available(SvIsa::scalar));
    EXPECT_EQ(sv_lanes().isa, sv_best_isa());
    EXPECT_EQ(sv_lanes().lanes, sv_best_isa() == SvIsa::avx512 ? 8 : sv_best_isa() == SvIsa::avx2 ? 4 : sv_best_isa() == SvIsa::sse2 ? 2 : 1);
    for (SvIsa isa : {SvIsa::sse2, SvIsa::avx2, SvIsa::avx512}) {
        if (sv_isa_available(isa)) continue;
        EXPECT_FALSE(sv_force_isa(isa));
        EXPECT_EQ(sv_lanes().isa, sv_best_isa());
    }
}

}  // namespace
