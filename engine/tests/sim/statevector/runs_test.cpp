// Runs of operation lists: the check before anything is applied, fusion, and the same bits on
// any processor count whatever the grouping into chunks.
#include <algorithm>

#include "sim/statevector/sv_test_support.hpp"
#include "sim/statevector/state.hpp"
#include "sim/statevector/drivers.hpp"
#include "sim/statevector/apply.hpp"
#include "sim/statevector/runs.hpp"
#include "sim/statevector/kernels.hpp"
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
    EXPECT_EQ(sv_drip.run, sv_drip.end);

    for (std::uint64_t batch : {1, 3, 16}) {
        auto state = start;
        group.re = state.re.data();
        group.im = state.im.data();
        std::atomic<std::uint64_t> counter{0};
        ASSERT_TRUE(sv_scoped_threads(3, [&](std::uint64_t) { sv_chunk_worker(counter, batch, 16, group, chunk_len); }));
        expect_same_bits(serial, state);
    }
}

// kron(a, b) of two 2x2 matrices, a on the more significant bit.
std::vector<SvComplex> kron2(const SvComplex (&a)[4], const SvComplex (&b)[4]) {
    std::vector<SvComplex> out(16);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            const SvComplex x = a[(r >> 1) * 2 + (c >> 1)], y = b[(r & 1) * 2 + (c & 1)];
            out[r * 4 + c] = {x.re * y.re - x.im * y.im, x.re * y.im + x.im * y.re};
        }
    }
    return out;
}

TEST(SvChunkRunner, FirstAndLastPassesOnTheStateGiveTheBitsOfTheCopies) {
    // The group of the test above (10 qubits, runs of 16, scratch bits 4 and 5 on state bits 6
    // and 8): the first pass reads the state through the runs and the last writes it, for dense
    // operations across runs and inside them, of every row form, and for exchanges of a bit
    // inside a vector. Each against the same group through copies (bit for bit) and against the
    // operations applied plainly to the whole state.
    const std::uint32_t n = 10;
    const std::uint32_t state_bit[] = {0, 1, 2, 3, 6, 8};
    const double c = 0.8, s = 0.6;
    const SvComplex rx[4] = {{c, 0}, {0, -s}, {0, -s}, {c, 0}};
    const SvComplex ry[4] = {{c, 0}, {-s, 0}, {s, 0}, {c, 0}};
    const SvComplex rz[4] = {{c, -s}, {0, 0}, {0, 0}, {c, s}};
    const SvComplex x[4] = {{0, 0}, {1, 0}, {1, 0}, {0, 0}};
    Lcg g(21);
    struct Dense {
        std::vector<std::uint32_t> order;  // scratch bits, the most significant first
        std::vector<SvComplex> matrix;
        std::uint32_t swap_from = 0, swap_to = 0;  // a bit inside the vector moved out first
    };
    struct Case {
        const char* name;
        std::vector<Dense> ops;
        bool phase_first = false;
    };
    const std::vector<Case> cases = {
        {"across runs, full then split", {{{4, 5}, random_op(n, 2, g).matrix}, {{5, 2}, kron2(rx, ry)}}},
        {"inside a run, zeros then three kinds", {{{3, 2}, kron2(rz, rx)}, {{2, 3, 5}, random_op(n, 3, g).matrix}}},
        {"real with zeros, then a diagonal last", {{{4, 3}, kron2(x, ry)}}},
        {"a permutation first, zeros in pairs last", {{{4, 3}, kron2(x, rz)}, {{5, 2}, kron2(rz, rx)}}},
        {"a diagonal first, four bits last", {{{5, 4, 3, 2}, random_op(n, 4, g).matrix}}, true},
        {"a lane bit moved out first and back last", {{{4, 0}, kron2(ry, rz), 0, 5}, {{3, 2}, random_op(n, 2, g).matrix}}},
    };
    for (const SvIsa isa : {SvIsa::scalar, SvIsa::sse2, SvIsa::avx2, SvIsa::avx512}) {
        if (!sv_force_isa(isa)) continue;
        const SvLaneKernels& lanes = sv_lanes();
        const std::uint32_t lane_bits = static_cast<std::uint32_t>(__builtin_ctz(static_cast<unsigned>(lanes.lanes)));
        for (const Case& test : cases) {
            SCOPED_TRACE(std::string(test.name) + " on " + sv_isa_name(isa));
            SvRunGroup group;
            group.outer_positions = {4, 5, 7, 9};
            group.local_offsets = {0, 1 << 6, 1 << 8, (1 << 6) | (1 << 8)};
            group.run_len = 16;
            std::vector<SvOp> plain;
            PreparedOp phase;
            phase.diagonal = true;
            phase.entries = {{1.0, -0.0}, {0.0, 1.0}, {0.5, 0.5}, {-1.0, 0.0}};
            phase.places = {{false, 0, 9}, {true, 5, 8}};
            const SvOp phase_plain{{n - 1 - 9, n - 1 - 8}, {phase.entries[0], {}, {}, {}, {}, phase.entries[1], {}, {},
                                                            {}, {}, phase.entries[2], {}, {}, {}, {}, phase.entries[3]}};
            if (test.phase_first) {
                group.ops.push_back(phase);
                plain.push_back(phase_plain);
            }
            bool skipped = false;
            for (const Dense& d : test.ops) {
                PreparedOp op;
                op.matrix = d.matrix;
                std::vector<std::uint32_t> placed = d.order;
                if (d.swap_to != 0) {
                    if (d.swap_from >= lane_bits || lanes.lane_bit_swap[d.swap_from] == nullptr) skipped = true;
                    op.swaps_before = {{d.swap_from, d.swap_to}};
                    group.lane_swaps.emplace_back(d.swap_from, d.swap_to);
                    for (std::uint32_t& b : placed) b = b == d.swap_from ? d.swap_to : b;
                }
                const std::size_t k = placed.size();
                op.offsets.assign(std::size_t{1} << k, 0);
                for (std::size_t j = 0; j < k; ++j) {
                    for (std::uint64_t m = 0; m < op.offsets.size(); ++m) {
                        if ((m >> (k - 1 - j)) & 1) op.offsets[m] |= std::uint64_t{1} << placed[j];
                    }
                }
                op.bits = placed;
                std::sort(op.bits.begin(), op.bits.end());
                group.ops.push_back(op);
                SvOp p{{}, d.matrix};
                for (std::uint32_t b : d.order) p.qubits.push_back(n - 1 - state_bit[b]);
                plain.push_back(p);
            }
            if (!test.phase_first && test.ops.size() == 1) {
                group.ops.push_back(phase);
                plain.push_back(phase_plain);
            }
            if (skipped) continue;  // no vector wide enough to hold the bit
            const auto start = random_state(n, 13);
            const auto run = [&](bool gather, bool scatter) {
                auto state = start;
                group.re = state.re.data();
                group.im = state.im.data();
                group.gather_first = gather;
                group.scatter_last = scatter;
                SvLineScratch scratch(64);
                sv_chunk_apply(group, 0, 16, scratch.re(), scratch.im(), sv_no_chunk);
                return state;
            };
            const auto copied = run(false, false);
            auto reference = start;
            for (const SvOp& op : plain) sv_test::reference_apply(reference, op);
            expect_near(copied, reference, 1e-13);
            const PreparedOp& first = group.ops.front();
            const PreparedOp& last = group.ops.back();
            const bool gather = !first.swaps_before.empty() || (!first.diagonal && sv_dense_maps(first.bits));
            const bool scatter = !group.lane_swaps.empty() || (!last.diagonal && sv_dense_maps(last.bits));
            const std::vector<std::uint32_t>& order = test.ops.front().order;
            EXPECT_EQ(gather, !test.phase_first && (*std::min_element(order.begin(), order.end()) >= lane_bits ||
                                                    test.ops.front().swap_to != 0));
            if (gather) expect_same_bits(run(true, false), copied);
            if (scatter) expect_same_bits(run(false, true), copied);
            if (gather && scatter) expect_same_bits(run(true, true), copied);
        }
    }
    sv_force_isa(sv_best_isa());
}

TEST(SvRun, LongRunsOnLargeStatesGiveTheBitsOfShortOnes) {
    // On one processor 18 qubits are run in chunks of 2^16 with runs of 128 (the first and last
    // passes reading and writing the state); on eight, in chunks of 2^13 with runs of 32.
    const std::uint32_t n = 18;
    std::vector<SvOp> ops = mixed_ops(n, 40, 5);
    for (std::uint32_t q = 0; q < n; q += 3) ops.push_back(cx_op(q, (q + 7) % n));
    std::optional<StateVector> first;
    for (std::uint64_t p : {1, 8}) {
        SvProcessorOverride cpus(p);
        auto state = random_state(n, 4);
        ASSERT_TRUE(sv_run(state, ops, 3));
        if (!first) {
            auto reference = state_vector_copy(random_state(n, 4)).value();
            for (const SvOp& op : ops) ASSERT_TRUE(sv_apply_op(reference, op));
            expect_near(state, reference, 1e-12);
            first = std::move(state);
        } else {
            expect_same_bits(*first, state);
        }
    }
}

TEST(SvChunkRunner, OperationsRunBlockByBlockGiveTheBitsOfOneAtATime) {
    // A chunk of 2^16 amplitudes (the whole state): neighbouring operations on low bits, a
    // diagonal among them, then one on the top bit and more low ones, run as one group against
    // each operation run as a group of its own (bit for bit) and against the plain state.
    const std::uint32_t n = 16;
    Lcg g(31);
    std::vector<SvOp> plain;
    plain.reserve(8);  // the prepared operations' matrices point into it
    std::vector<PreparedOp> ops;
    const auto dense = [&](std::vector<std::uint32_t> order) {
        const std::size_t k = order.size();
        plain.push_back(SvOp{{}, random_op(n, static_cast<std::uint32_t>(k), g).matrix});
        PreparedOp op;
        op.matrix = plain.back().matrix;
        op.offsets.assign(std::size_t{1} << k, 0);
        for (std::size_t j = 0; j < k; ++j) {
            plain.back().qubits.push_back(n - 1 - order[j]);
            for (std::uint64_t m = 0; m < op.offsets.size(); ++m) {
                if ((m >> (k - 1 - j)) & 1) op.offsets[m] |= std::uint64_t{1} << order[j];
            }
        }
        op.bits = order;
        std::sort(op.bits.begin(), op.bits.end());
        ops.push_back(op);
    };
    dense({4, 9});
    dense({13, 3, 7});
    dense({5, 12});
    PreparedOp phase;
    phase.diagonal = true;
    phase.entries = {{0.6, 0.8}, {0.0, 1.0}, {0.5, 0.5}, {-1.0, 0.0}};
    phase.places = {{true, 11, 11}, {true, 2, 2}};
    ops.push_back(phase);
    plain.push_back(SvOp{{n - 1 - 11, n - 1 - 2}, {phase.entries[0], {}, {}, {}, {}, phase.entries[1], {}, {}, {}, {},
                                                   phase.entries[2], {}, {}, {}, {}, phase.entries[3]}});
    dense({15, 6});
    dense({8, 10, 3});
    dense({12, 4});
    const auto start = random_state(n, 17);
    const auto run = [&](const std::vector<PreparedOp>& group_ops, StateVector& state) {
        SvRunGroup group;
        group.local_offsets = {0};
        group.run_len = std::uint64_t{1} << n;
        group.ops = group_ops;
        group.re = state.re.data();
        group.im = state.im.data();
        SvLineScratch scratch(group.run_len);
        sv_chunk_apply(group, 0, 1, scratch.re(), scratch.im(), sv_no_chunk);
    };
    auto together = start;
    run(ops, together);
    auto apart = start;
    for (const PreparedOp& op : ops) run({op}, apart);
    expect_same_bits(together, apart);
    auto reference = start;
    for (const SvOp& op : plain) sv_test::reference_apply(reference, op);
    expect_near(together, reference, 1e-12);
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

TEST(SvRun, ChunksOfZerosGiveTheBitsOfTheWorkDone) {
    // A chunk whose amplitudes are all +0.0 is left alone when the work would give +0.0 back.
    // Against the same state with its zeros -0.0, where every chunk is worked: the same bits when
    // the last operation sums rows from +0.0, and the -0.0 of a diagonal factor or a one-qubit
    // pair, or the NaN of an infinite entry, where it is not.
    const std::uint32_t n = 14;
    Lcg g(77);
    // On qubits 0-4 and 10-13 only: one group, whose chunks with any of qubits 5-9 set start as
    // zeros (the nonzero amplitudes lie on the lowest four bits).
    std::vector<SvOp> dense;
    for (int i = 0; i < 8; ++i) {
        SvOp op = random_op(9, 2 + g.below(2), g);
        for (std::uint32_t& q : op.qubits) q = q < 5 ? q : q + 5;
        dense.push_back(std::move(op));
    }
    SvOp factor{{3, 12}, std::vector<SvComplex>(16)};
    for (int d = 0; d < 4; ++d) factor.matrix[d * 5] = {-0.5 - 0.1 * d, 0.25};
    const SvOp pair = one_qubit_op(1, {-0.6, 0.0}, {-0.8, 0.0}, {-0.8, 0.0}, {0.6, 0.0});
    SvOp infinite = dense.back();
    infinite.matrix[5] = {HUGE_VAL, 0.0};
    struct Case {
        const char* name;
        std::vector<SvOp> ops;
    };
    std::vector<Case> cases{{"rows last", dense}, {"factor last", dense}, {"pair last", dense}, {"infinite", dense}};
    cases[1].ops.push_back(factor);
    cases[2].ops.push_back(pair);
    cases[3].ops.back() = infinite;
    const auto start = [&](double zero) {
        StateVector s = state_vector_new(n).value();
        Lcg a(5);
        for (std::size_t i = 0; i < s.re.size(); ++i) {
            const bool low = i < 16;  // the nonzero amplitudes: a corner of one chunk
            s.re[i] = low ? a.uniform() : zero;
            s.im[i] = low ? a.uniform() : zero;
        }
        return s;
    };
    for (const Case& c : cases) {
        for (std::uint64_t p : {1, 4}) {
            SCOPED_TRACE(std::string(c.name) + ", processors " + std::to_string(p));
            SvProcessorOverride cpus(p);
            StateVector plus = start(0.0), minus = start(-0.0);
            ASSERT_TRUE(sv_run(plus, c.ops, 0));
            ASSERT_TRUE(sv_run(minus, c.ops, 0));
            if (std::string(c.name) == "infinite") {
                std::size_t nans = 0;
                for (std::size_t i = 0; i < plus.re.size(); ++i) {
                    ASSERT_EQ(std::isnan(plus.re[i]), std::isnan(minus.re[i])) << i;
                    nans += std::isnan(plus.re[i]) ? 1 : 0;
                }
                EXPECT_GT(nans, 0u);
                continue;
            }
            expect_same_bits(plus, minus);
            if (std::string(c.name) == "rows last") {
                StateVector reference = start(0.0);
                for (const SvOp& op : c.ops) sv_test::reference_apply(reference, op);
                expect_same_bits(plus, reference);
            }
        }
    }
}
