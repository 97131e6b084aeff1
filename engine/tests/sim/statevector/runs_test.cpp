// Runs of operation lists: the check before anything is applied, fusion, and the same bits on
// any processor count whatever the grouping into chunks.
#include <algorithm>

#include "sim/statevector/sv_test_support.hpp"
#include "sim/statevector/state.hpp"
#include "sim/statevector/drivers.hpp"
#include "sim/statevector/apply.hpp"
#include "sim/statevector/runs.hpp"
#include "sim/statevector/lane_table.hpp"

namespace {

using namespace vop;
using sv_test::expect_near;
using sv_test::expect_same_bits;
using sv_test::Lcg;
using sv_test::random_op;
using sv_test::random_state;

const double r2 = 0.70710678118654757;

SvOp h_op(std::uint32_t q) { return one_qubit_op(q, {r2, 0}, {r2, 0}, {r2, 0}, {-r2, 0}); }

SvOp cx_op(std::uint32_t control, std::uint32_t target) {
    SvOp op{{control, target}, std::vector<SvComplex>(16)};
    const int perm[4] = {0, 1, 3, 2};
    for (int r = 0; r < 4; ++r) op.matrix[r * 4 + perm[r]] = {1.0, 0.0};
    return op;
}

// A mixed list: one- to five-qubit dense operations and diagonal ones, on all qubits.
std::vector<SvOp> mixed_ops(std::uint32_t n, std::size_t count, std::uint64_t seed) {
    Lcg g(seed);
    std::vector<SvOp> ops;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t pick = g.below(10);
        const std::uint32_t k = pick < 4 ? 1 : pick < 7 ? 2 : pick < 8 ? 3 : pick < 9 ? 4 : 5;
        ops.push_back(random_op(n, k, g, g.below(4) == 0));
    }
    return ops;
}

TEST(SvRun, EmptyListAndARefusedThirdOperation) {
    auto state = random_state(4, 1);
    const auto before = state;
    EXPECT_TRUE(sv_run(state, {}, 3));
    expect_same_bits(state, before);

    const std::vector<SvOp> ops = {h_op(0), cx_op(0, 1), h_op(4), h_op(2)};
    for (std::uint32_t w : {0u, 3u}) {
        const SvRunStatus status = sv_run(state, ops, w);
        ASSERT_FALSE(status);
        ASSERT_TRUE(status.bad_gate);
        EXPECT_EQ(status.bad_gate->index, 2u);
        EXPECT_EQ(status.message(),
                  "operation 2 of the list cannot act on the state: it needs at least one qubit, distinct qubits "
                  "inside the state and a matrix of 4^k entries");
        expect_same_bits(state, before);
    }
}

TEST(FuseOps, FoldsOneQubitOperationsIntoTheirNeighbours) {
    const SvOp x = pauli_op(0, 1);
    const auto fused = fuse_ops(std::vector<SvOp>{x, h_op(0)}, 2);
    ASSERT_EQ(fused.size(), 1u);
    EXPECT_EQ(fused[0].qubits, (std::vector<std::uint32_t>{0}));
    EXPECT_EQ(fused[0].matrix, complex_matmul(h_op(0).matrix, x.matrix, 2));

    // H(1), CX(0,1), Z(1): Z' CX H' on qubits 0 and 1.
    const SvOp z = pauli_op(1, 3);
    const auto pair = fuse_ops(std::vector<SvOp>{h_op(1), cx_op(0, 1), z}, 2);
    ASSERT_EQ(pair.size(), 1u);
    EXPECT_EQ(pair[0].qubits, (std::vector<std::uint32_t>{0, 1}));
    const std::uint32_t both[] = {0, 1};
    const auto expected = complex_matmul(embed_matrix(z, both),
                                         complex_matmul(cx_op(0, 1).matrix, embed_matrix(h_op(1), both), 4), 4);
    EXPECT_EQ(pair[0].matrix, expected);

    // A one-qubit operation no wider one touches comes after the wider ones.
    const auto kept = fuse_ops(std::vector<SvOp>{h_op(3), cx_op(0, 1)}, 2);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].qubits, (std::vector<std::uint32_t>{0, 1}));
    EXPECT_EQ(kept[1], h_op(3));

    // Width 3 also merges neighbours while their joint qubits number at most 3.
    const auto wide = fuse_ops(std::vector<SvOp>{cx_op(0, 1), cx_op(1, 2), cx_op(2, 3)}, 3);
    ASSERT_EQ(wide.size(), 2u);
    EXPECT_EQ(wide[0].qubits, (std::vector<std::uint32_t>{0, 1, 2}));
    EXPECT_EQ(fuse_ops(std::vector<SvOp>{cx_op(0, 1), cx_op(1, 2), cx_op(2, 3)}, 2).size(), 3u);
}

TEST(EmbedMatrix, PlacesTheOperationOnItsQubits) {
    // X on the second of three listed qubits flips the middle bit of the index.
    const std::uint32_t three[] = {5, 2, 7};
    const auto m = embed_matrix(pauli_op(2, 1), three);
    ASSERT_EQ(m.size(), 64u);
    for (std::uint64_t r = 0; r < 8; ++r) {
        for (std::uint64_t c = 0; c < 8; ++c) {
            EXPECT_EQ(m[r * 8 + c].re, c == (r ^ 0b010) ? 1.0 : 0.0) << r << "," << c;
        }
    }
}

TEST(SvRun, MatchesOneOperationAtATime) {
    // Ten qubits on one processor plan groups; nine apply one at a time.
    SvProcessorOverride cpus(1);
    for (std::uint32_t n : {9u, 10u, 12u}) {
        const auto ops = mixed_ops(n, 60, n);
        for (std::uint32_t w : {0u, 2u, 3u, 5u}) {
            auto state = random_state(n, 7);
            auto reference = state;
            ASSERT_TRUE(sv_run(state, ops, w));
            for (const SvOp& op : ops) ASSERT_TRUE(sv_apply_op(reference, op));
            expect_near(state, reference, 1e-12);
        }
    }
}

TEST(SvRun, SameBitsOnOneTwoThreeAndEightProcessors) {
    for (std::uint32_t n : {12u, 14u, 16u}) {
        const auto ops = mixed_ops(n, 80, 100 + n);
        for (std::uint32_t w : {0u, 3u}) {
            std::optional<StateVector> first;
            for (std::uint64_t p : {1, 2, 3, 8}) {
                SvProcessorOverride cpus(p);
                auto state = random_state(n, 9);
                ASSERT_TRUE(sv_run(state, ops, w));
                if (!first) {
                    first = std::move(state);
                } else {
                    SCOPED_TRACE("n " + std::to_string(n) + " w " + std::to_string(w) + " p " + std::to_string(p));
                    expect_same_bits(*first, state);
                }
            }
        }
    }
}

TEST(SvRun, DiagonalGroupsAndWideOperations) {
    // Only diagonal operations (a padded group run in chunks), and a six-qubit operation that
    // becomes a single step between groups.
    Lcg g(8);
    std::vector<SvOp> diagonal;
    for (int i = 0; i < 6; ++i) diagonal.push_back(random_op(12, 1 + g.below(3), g, true));
    std::vector<SvOp> wide = mixed_ops(12, 10, 3);
    wide.push_back(random_op(12, 6, g));
    for (const SvOp& op : mixed_ops(12, 10, 4)) wide.push_back(op);
    for (const auto* ops : {&diagonal, &wide}) {
        std::optional<StateVector> first;
        for (std::uint64_t p : {1, 4}) {
            SvProcessorOverride cpus(p);
            auto state = random_state(12, 2);
            auto reference = state;
            ASSERT_TRUE(sv_run(state, *ops, 0));
            for (const SvOp& op : *ops) ASSERT_TRUE(sv_apply_op(reference, op));
            expect_near(state, reference, 1e-12);
            if (!first) {
                first = std::move(state);
            } else {
                expect_same_bits(*first, state);
            }
        }
    }
}

TEST(SvChunkRunner, ResultDoesNotDependOnWorkersOrBatch) {
    // One group over a 10-qubit state: low run of 4 bits, scattered bits 6 and 8, chunks on the
    // outer bits 4, 5, 7 and 9.
    auto start = random_state(10, 12);
    Lcg g(6);
    const SvOp dense = random_op(10, 2, g);  // qubits mapped below to scratch bits
    SvRunGroup group;
    group.outer_positions = {4, 5, 7, 9};
    group.local_offsets = {0, 1 << 6, 1 << 8, (1 << 6) | (1 << 8)};
    group.run_len = 16;
    PreparedOp op;
    op.matrix = dense.matrix;
    op.bits = {1, 4};  // scratch bit 4 is state bit 6
    op.offsets = {0, 1 << 1, 1 << 4, (1 << 4) | (1 << 1)};
    PreparedOp phase;
    phase.diagonal = true;
    phase.entries = {{1.0, -0.0}, {0.0, 1.0}, {0.5, 0.5}, {-1.0, 0.0}};
    phase.places = {{false, 0, 9}, {true, 5, 8}};
    group.ops = {op, phase};
    const std::uint64_t chunk_len = 64;

    auto serial = start;
    group.re = serial.re.data();
    group.im = serial.im.data();
    std::vector<double> sr(chunk_len), si(chunk_len);
    sv_chunk_apply(group, 0, 16, sr, si);
    // The next chunks' lines were asked for during the run; none is left for later kernels.
    EXPECT_EQ(sv_drip.next, sv_drip.end);

    for (std::uint64_t batch : {1, 3, 16}) {
        auto state = start;
        group.re = state.re.data();
        group.im = state.im.data();
        std::atomic<std::uint64_t> counter{0};
        ASSERT_TRUE(sv_scoped_threads(3, [&](std::uint64_t) { sv_chunk_worker(counter, batch, 16, group, chunk_len); }));
        expect_same_bits(serial, state);
    }
}

TEST(SvChunkRunner, ScratchStartsOnACacheLine) {
    for (std::uint64_t len : {1, 7, 8, 100, 1 << 15}) {
        SvLineScratch scratch(len);
        for (const std::span<double> part : {scratch.re(), scratch.im()}) {
            ASSERT_EQ(part.size(), len);
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(part.data()) % 64, 0u) << len;
            EXPECT_TRUE(std::all_of(part.begin(), part.end(), [](double x) { return x == 0.0; }));
        }
    }
}

}  // namespace
