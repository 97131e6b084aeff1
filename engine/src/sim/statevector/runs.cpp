// Runs of whole operation lists: check, fuse, then plan steps that are either one operation on
// the whole state or a group of consecutive operations applied chunk by chunk on scratch copies
// of at most 2^16 amplitudes, workers claiming batches of chunks from one atomic counter.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <mutex>

#include "core/failure_text.hpp"
#include "sim/statevector/drivers.hpp"
#include "sim/statevector/kernels.hpp"
#include "sim/statevector/lane_table.hpp"
#include "sim/statevector/apply.hpp"
#include "sim/statevector/runs.hpp"

namespace vop {

std::string SvRunStatus::message() const {
    if (bad_gate) {
        return "operation " + std::to_string(bad_gate->index) +
               " of the list cannot act on the state: it needs at least one qubit, distinct qubits "
               "inside the state and a matrix of 4^k entries";
    }
    if (failure) return *failure;
    return std::string();
}

// ---- matrices ----

std::vector<SvComplex> complex_matmul(std::span<const SvComplex> left, std::span<const SvComplex> right,
                                      std::uint64_t dim) {
    std::vector<SvComplex> out(dim * dim);
    for (std::uint64_t i = 0; i < dim; ++i) {
        for (std::uint64_t j = 0; j < dim; ++j) {
            const SvComplex a = left[i * dim + j];
            if (a.re == 0.0 && a.im == 0.0) continue;
            for (std::uint64_t c = 0; c < dim; ++c) {
                const SvComplex b = right[j * dim + c];
                SvComplex& o = out[i * dim + c];
                o.re = o.re + (a.re * b.re - a.im * b.im);
                o.im = o.im + (a.re * b.im + a.im * b.re);
            }
        }
    }
    return out;
}

std::vector<SvComplex> embed_matrix(const SvOp& op, std::span<const std::uint32_t> qubits) {
    const std::size_t kk = qubits.size();
    const std::size_t k = op.qubits.size();
    const std::uint64_t big = std::uint64_t{1} << kk;
    const std::uint64_t small = std::uint64_t{1} << k;
    std::vector<std::uint32_t> at(k);  // bit position of the op's qubit j in the K-bit index
    std::uint64_t used = 0;
    for (std::size_t j = 0; j < k; ++j) {
        const auto u = static_cast<std::size_t>(std::find(qubits.begin(), qubits.end(), op.qubits[j]) - qubits.begin());
        at[j] = static_cast<std::uint32_t>(kk - 1 - u);
        used |= std::uint64_t{1} << at[j];
    }
    std::vector<SvComplex> out(big * big);
    for (std::uint64_t row = 0; row < big; ++row) {
        for (std::uint64_t col = 0; col < big; ++col) {
            if (((row ^ col) & ~used) != 0) continue;
            std::uint64_t r = 0, c = 0;
            for (std::size_t j = 0; j < k; ++j) {
                r |= ((row >> at[j]) & 1) << (k - 1 - j);
                c |= ((col >> at[j]) & 1) << (k - 1 - j);
            }
            out[row * big + col] = op.matrix[r * small + c];
        }
    }
    return out;
}

SvOp merge_ops(const SvOp& later, const SvOp& earlier) {
    SvOp merged;
    merged.qubits = earlier.qubits;
    for (std::uint32_t q : later.qubits) {
        if (std::find(merged.qubits.begin(), merged.qubits.end(), q) == merged.qubits.end()) merged.qubits.push_back(q);
    }
    const std::uint64_t dim = std::uint64_t{1} << merged.qubits.size();
    merged.matrix = complex_matmul(embed_matrix(later, merged.qubits), embed_matrix(earlier, merged.qubits), dim);
    return merged;
}

std::vector<SvOp> fuse_ops(std::span<const SvOp> ops, std::uint32_t w) {
    std::uint32_t largest = 0;
    for (const SvOp& op : ops) {
        for (std::uint32_t q : op.qubits) largest = std::max(largest, q);
    }
    const std::size_t slots_len = ops.empty() ? 0 : std::size_t{largest} + 1;
    std::vector<std::optional<SvOp>> slots(slots_len);
    std::vector<std::optional<std::size_t>> last_use(slots_len);
    std::vector<SvOp> out;
    for (const SvOp& op : ops) {
        if (op.qubits.size() == 1) {
            auto& slot = slots[op.qubits[0]];
            slot = slot ? merge_ops(op, *slot) : op;
            continue;
        }
        SvOp wide = op;
        const std::uint64_t dim = std::uint64_t{1} << wide.qubits.size();
        for (std::uint32_t q : op.qubits) {
            if (!slots[q]) continue;
            wide.matrix = complex_matmul(wide.matrix, embed_matrix(*slots[q], wide.qubits), dim);
            slots[q].reset();
        }
        for (std::uint32_t q : op.qubits) last_use[q] = out.size();
        out.push_back(std::move(wide));
    }
    std::vector<SvOp> kept;
    for (std::size_t q = 0; q < slots_len; ++q) {
        if (!slots[q]) continue;
        if (last_use[q]) {
            SvOp& target = out[*last_use[q]];
            const std::uint64_t dim = std::uint64_t{1} << target.qubits.size();
            target.matrix = complex_matmul(embed_matrix(*slots[q], target.qubits), target.matrix, dim);
        } else {
            kept.push_back(std::move(*slots[q]));
        }
    }
    for (SvOp& op : kept) out.push_back(std::move(op));
    if (w < 3) return out;

    std::vector<SvOp> result;
    for (SvOp& op : out) {
        if (!result.empty()) {
            const SvOp& last = result.back();
            std::size_t joint = last.qubits.size();
            for (std::uint32_t q : op.qubits) {
                if (std::find(last.qubits.begin(), last.qubits.end(), q) == last.qubits.end()) ++joint;
            }
            if (joint <= w) {
                result.back() = merge_ops(op, last);
                continue;
            }
        }
        result.push_back(std::move(op));
    }
    return result;
}

// ---- the chunk runner ----

namespace {

// Where chunk a's amplitudes start: its number spread over the outer bits.
std::uint64_t chunk_base(const SvRunGroup& group, std::uint64_t a) {
    std::uint64_t base = 0;
    for (std::size_t i = 0; i < group.outer_positions.size(); ++i) {
        base |= ((a >> i) & 1) << group.outer_positions[i];
    }
    return base;
}

// The lines of a chunk's runs asked for a few runs ahead of a walk over them: a run is often too
// short for the processor's own prefetch to find.
struct RunsAhead {
    const SvRunGroup& group;
    std::uint64_t base;
    std::size_t runs = group.local_offsets.size();
    std::size_t ahead = group.run_len >= 512 ? 1 : std::min<std::size_t>(16, 512 / group.run_len);
    std::uint64_t lines = std::min<std::uint64_t>(16, (group.run_len + 7) / 8);

    void ask(std::size_t i) const {
        const std::uint64_t at = group.local_offsets[i] | base;
        for (std::uint64_t l = 0; l < lines; ++l) {
            __builtin_prefetch(group.re + at + 8 * l);
            __builtin_prefetch(group.im + at + 8 * l);
        }
    }
    void start() const {
        for (std::size_t i = 0; i < runs && i < ahead; ++i) ask(i);
    }
    // Before run i is walked.
    void before(std::size_t i) const {
        if (i + ahead < runs) ask(i + ahead);
    }
};

// The runs of the chunk at `base` copied into the scratch.
void chunk_copy_in(const SvRunGroup& group, std::uint64_t base, std::span<double> sr, std::span<double> si) {
    const SvLaneKernels& lanes = sv_lanes();
    const std::uint64_t run = group.run_len;
    const RunsAhead ahead{group, base};
    ahead.start();
    for (std::size_t i = 0; i < ahead.runs; ++i) {
        ahead.before(i);
        const std::uint64_t from = group.local_offsets[i] | base;
        lanes.copy(sr.data() + i * run, group.re + from, run);
        lanes.copy(si.data() + i * run, group.im + from, run);
    }
}

// Whether every amplitude of the chunk at `base` is +0.0 (both parts): a dense state answers at
// its first amplitude.
bool chunk_is_positive_zero(const SvRunGroup& group, std::uint64_t base) {
    const std::uint64_t run = group.run_len;
    const std::uint64_t first = group.local_offsets.front() | base;
    if (group.re[first] != 0.0 || group.im[first] != 0.0) return false;
    const RunsAhead ahead{group, base};
    ahead.start();
    constexpr std::uint64_t stretch = 32;  // doubles ored together between tests
    for (std::size_t i = 0; i < ahead.runs; ++i) {
        ahead.before(i);
        const std::uint64_t at = group.local_offsets[i] | base;
        for (const double* part : {group.re + at, group.im + at}) {
            std::uint64_t k = 0;
            for (; k + stretch <= run; k += stretch) {
                std::uint64_t words[stretch];
                std::memcpy(words, part + k, sizeof words);
                std::uint64_t bits = 0;
                for (const std::uint64_t w : words) bits |= w;
                if (bits != 0) return false;
            }
            for (; k < run; ++k) {
                std::uint64_t word;
                std::memcpy(&word, part + k, sizeof word);
                if (word != 0) return false;
            }
        }
    }
    return true;
}

// The thread's drip emptied when the chunk's operations end, thrown out of or not.
struct DripGuard {
    ~DripGuard() { sv_drip = SvDrip{}; }
};

// Amplitudes of a block of the scratch that, with the next chunk's lines asked for beside it,
// stays in a 512 KiB second-level cache (both parts: 256 KiB).
constexpr std::uint64_t chunk_block_len = std::uint64_t{1} << 14;

bool chunk_bit_in_block(std::uint64_t bit, std::uint64_t block) { return (std::uint64_t{1} << bit) < block; }

// Which operations may run block by block: every bit they or their exchanges touch inside a
// block, and neither the pass that reads the state nor the one that writes it.
void chunk_mark_blocked(const SvRunGroup& group, std::uint64_t block, std::vector<bool>& blocked) {
    const std::size_t count = group.ops.size();
    blocked.assign(count, false);
    for (std::size_t o = 0; o < count; ++o) {
        const PreparedOp& op = group.ops[o];
        if (o == 0 && group.gather_first) continue;
        if (o + 1 == count && group.scatter_last && group.lane_swaps.empty()) continue;
        bool inside = true;
        for (const auto& [p, t] : op.swaps_before) {
            inside = inside && chunk_bit_in_block(p, block) && chunk_bit_in_block(t, block);
        }
        if (op.diagonal) {
            for (const DiagonalPlace& place : op.places) {
                inside = inside && (!place.is_local || chunk_bit_in_block(place.local_position, block));
            }
        } else {
            for (const std::uint32_t b : op.bits) inside = inside && chunk_bit_in_block(b, block);
            for (const std::uint64_t offset : op.offsets) inside = inside && offset < block;
        }
        blocked[o] = inside;
    }
}

}  // namespace

void sv_chunk_apply(const SvRunGroup& group, std::uint64_t first, std::uint64_t end, std::span<double> sr,
                    std::span<double> si, std::uint64_t then) {
    const SvLaneKernels& lanes = sv_lanes();
    const std::uint64_t run = group.run_len;
    const std::size_t runs = group.local_offsets.size();
    thread_local std::vector<std::uint64_t> run_at, next_run_at;
    run_at.resize(runs);
    next_run_at.resize(runs);
    const SvRunMap map{group.re, group.im, run_at.data(), static_cast<std::uint32_t>(__builtin_ctzll(run))};
    const std::uint64_t len = std::min(sr.size(), si.size());
    const std::uint64_t block = chunk_block_len;
    thread_local std::vector<bool> blocked;
    chunk_mark_blocked(group, block, blocked);
    for (std::uint64_t a = first; a < end; ++a) {
        const std::uint64_t base = chunk_base(group, a);
        for (std::size_t i = 0; i < runs; ++i) run_at[i] = group.local_offsets[i] | base;
        if (group.zero_chunks_stay && chunk_is_positive_zero(group, base)) continue;
        if (!group.gather_first) chunk_copy_in(group, base, sr, si);
        // The next chunk of the batch is read from memory while this one's arithmetic runs.
        const DripGuard drip_guard;
        const std::uint64_t next = a + 1 < end ? a + 1 : then;
        if (next != sv_no_chunk) {
            const std::uint64_t next_base = chunk_base(group, next);
            for (std::size_t i = 0; i < runs; ++i) next_run_at[i] = group.local_offsets[i] | next_base;
            sv_drip = SvDrip{group.re, group.im, next_run_at.data(), next_run_at.data() + runs, run, 0};
        }
        bool gather = group.gather_first;  // until the first pass has read the state
        const auto bit_swap = [&](std::span<double> r, std::span<double> i, std::uint32_t p, std::uint32_t t,
                                  bool scatter) {
            if (gather || scatter) {
                lanes.lane_bit_swap_mapped[p](r.data(), i.data(), len, t, map, gather);
                gather = false;
            } else {
                lanes.lane_bit_swap[p](r.data(), i.data(), std::min(r.size(), i.size()), t);
            }
        };
        const auto apply_op = [&](std::size_t o, std::span<double> r, std::span<double> i) {
            const PreparedOp& op = group.ops[o];
            for (const auto& [p, t] : op.swaps_before) bit_swap(r, i, p, t, false);
            if (!op.diagonal) {
                const bool scatter = group.scatter_last && group.lane_swaps.empty() && o + 1 == group.ops.size();
                if (gather || scatter) {
                    sv_dense_kernel_mapped(r, i, op.matrix, op.offsets, op.bits, map, gather);
                    gather = false;
                } else {
                    sv_dense_kernel(r, i, op.matrix, op.offsets, op.bits);
                }
                return;
            }
            const std::uint64_t part = std::min(r.size(), i.size());
            const std::size_t f = op.places.size();
            std::uint64_t fixed = 0;
            std::uint64_t local_mask = 0;
            std::vector<std::size_t> local;  // the places read from the scratch index
            for (std::size_t j = 0; j < f; ++j) {
                if (op.places[j].is_local) {
                    local_mask |= std::uint64_t{1} << op.places[j].local_position;
                    local.push_back(j);
                } else {
                    fixed |= ((base >> op.places[j].global_position) & 1) << (f - 1 - j);
                }
            }
            // One factor per setting of the local bits, over every amplitude that has it.
            for (std::uint64_t x = 0; x < (std::uint64_t{1} << local.size()); ++x) {
                std::uint64_t e = fixed;
                std::uint64_t at = 0;
                for (std::size_t t = 0; t < local.size(); ++t) {
                    const std::uint64_t bit = (x >> t) & 1;
                    e |= bit << (f - 1 - local[t]);
                    at |= bit << op.places[local[t]].local_position;
                }
                const SvComplex d = op.entries.at(e);
                if (d.re == 1.0 && d.im == 0.0) continue;
                lanes.factor(r.data() + at, i.data() + at, 0, part >> local.size(), local_mask, d.re, d.im);
            }
        };
        const std::size_t count = group.ops.size();
        for (std::size_t o = 0; o < count;) {
            // Neighbouring operations on bits below a block are run block by block, so that
            // each block stays in the second-level cache across them.
            std::size_t stop = o;
            if (block < len) {
                while (stop < count && blocked[stop]) ++stop;
            }
            if (stop - o < 2) {
                apply_op(o, sr, si);
                ++o;
                continue;
            }
            for (std::uint64_t at = 0; at < len; at += block) {
                for (std::size_t k = o; k < stop; ++k) apply_op(k, sr.subspan(at, block), si.subspan(at, block));
            }
            o = stop;
        }
        for (auto swap = group.lane_swaps.rbegin(); swap != group.lane_swaps.rend(); ++swap) {
            bit_swap(sr, si, swap->first, swap->second, group.scatter_last && swap + 1 == group.lane_swaps.rend());
        }
        if (!group.scatter_last) {
            for (std::size_t i = 0; i < runs; ++i) {
                lanes.copy(group.re + run_at[i], sr.data() + i * run, run);
                lanes.copy(group.im + run_at[i], si.data() + i * run, run);
            }
        }
    }
}

namespace {

constexpr std::uint64_t line_doubles = 8;

std::span<double> from_line(std::vector<double>& store, std::uint64_t len) {
    const auto at = reinterpret_cast<std::uintptr_t>(store.data());
    const std::uint64_t skip = (line_doubles - (at / sizeof(double)) % line_doubles) % line_doubles;
    return {store.data() + skip, len};
}

}  // namespace

SvLineScratch::SvLineScratch(std::uint64_t len)
    : re_store_(len + line_doubles - 1, 0.0),
      im_store_(len + line_doubles - 1, 0.0),
      re_(from_line(re_store_, len)),
      im_(from_line(im_store_, len)) {}

void sv_chunk_worker(std::atomic<std::uint64_t>& counter, std::uint64_t batch, std::uint64_t total,
                     const SvRunGroup& group, std::uint64_t chunk_len) {
    SvLineScratch scratch(chunk_len);
    // The next batch is claimed before this one runs, so that its first chunk's lines are asked
    // for during this batch's last.
    std::uint64_t start = counter.fetch_add(batch, std::memory_order_seq_cst);
    while (start < total) {
        const std::uint64_t next = counter.fetch_add(batch, std::memory_order_seq_cst);
        sv_chunk_apply(group, start, std::min(start + batch, total), scratch.re(), scratch.im(),
                       next < total ? next : sv_no_chunk);
        start = next;
    }
}

// ---- the run ----

namespace {

struct RunStep {
    bool single = false;
    std::vector<std::size_t> ops;
    std::vector<std::uint32_t> bits;  // the group's high bits
};

bool op_is_diagonal(const SvOp& op) {
    return sv_matrix_is_diagonal(op.matrix, std::uint64_t{1} << op.qubits.size());
}

bool holds(const std::vector<std::uint32_t>& set, std::uint32_t b) {
    return std::find(set.begin(), set.end(), b) != set.end();
}

std::vector<RunStep> plan_steps(std::span<const SvOp> ops, const std::vector<bool>& diagonal, std::uint32_t n,
                                std::uint32_t a, std::uint32_t budget) {
    std::vector<RunStep> steps;
    RunStep open;
    auto push_open = [&] {
        if (!open.ops.empty()) steps.push_back(std::move(open));
        open = RunStep{};
    };
    for (std::size_t i = 0; i < ops.size(); ++i) {
        if (diagonal[i]) {
            open.ops.push_back(i);
            continue;
        }
        std::vector<std::uint32_t> high;
        std::vector<std::uint32_t> fresh;
        for (std::uint32_t q : ops[i].qubits) {
            const std::uint32_t b = n - 1 - q;
            if (b < a) continue;
            high.push_back(b);
            if (!holds(open.bits, b)) fresh.push_back(b);
        }
        if (fresh.size() > budget) {
            push_open();
            RunStep single;
            single.single = true;
            single.ops.push_back(i);
            steps.push_back(std::move(single));
        } else if (open.bits.size() + fresh.size() > budget) {
            push_open();
            open.bits = std::move(high);
            open.ops.push_back(i);
        } else {
            open.bits.insert(open.bits.end(), fresh.begin(), fresh.end());
            open.ops.push_back(i);
        }
    }
    push_open();
    for (RunStep& step : steps) {
        if (step.single) continue;
        for (std::uint32_t b = a; b < n && step.bits.size() < budget; ++b) {
            if (!holds(step.bits, b)) step.bits.push_back(b);
        }
    }
    return steps;
}

// The exchanges of scratch bits that put every dense operation of the group on bits at or above
// the vector width, given its `bits` scratch bits. Before an operation that uses a bit inside a
// vector, that bit is exchanged with one at or above the width that the operation does not use,
// one no later operation uses when there is such; the operation then names the bits where its
// amplitudes are. Only where the amplitudes sit changes: every operation still applies its matrix
// to the same members in the same order.
void choose_lane_swaps(SvRunGroup& group, std::uint32_t bits) {
    const SvLaneKernels& lanes = sv_lanes();
    const auto lane_bits = std::min<std::uint32_t>(
        3, static_cast<std::uint32_t>(__builtin_ctz(static_cast<unsigned>(lanes.lanes))));
    if (lane_bits == 0 || bits <= lane_bits) return;
    // The bits each dense operation uses, and from each operation on, the bits any later one uses.
    const std::size_t count = group.ops.size();
    std::vector<std::uint64_t> uses(count, 0), later(count + 1, 0);
    for (std::size_t i = 0; i < count; ++i) {
        if (group.ops[i].diagonal) continue;
        for (std::uint32_t b : group.ops[i].bits) uses[i] |= std::uint64_t{1} << b;
    }
    for (std::size_t i = count; i-- > 0;) later[i] = later[i + 1] | uses[i];
    std::vector<std::uint32_t> where(bits), held(bits);  // bit to its place, place to its bit
    for (std::uint32_t b = 0; b < bits; ++b) where[b] = held[b] = b;
    for (std::size_t i = 0; i < count; ++i) {
        PreparedOp& op = group.ops[i];
        if (!op.diagonal) {
            for (std::uint32_t b : op.bits) {
                const std::uint32_t p = where[b];
                if (p >= lane_bits || lanes.lane_bit_swap[p] == nullptr) continue;
                std::uint32_t best = bits;
                for (std::uint32_t q = lane_bits; q < bits; ++q) {
                    const std::uint64_t other = std::uint64_t{1} << held[q];
                    if ((uses[i] & other) != 0) continue;
                    if (best == bits) best = q;
                    if ((later[i] & other) == 0) {
                        best = q;
                        break;
                    }
                }
                if (best == bits) continue;
                op.swaps_before.emplace_back(p, best);
                group.lane_swaps.emplace_back(p, best);
                std::swap(held[p], held[best]);
                where[held[p]] = p;
                where[held[best]] = best;
            }
        }
        for (std::uint32_t& b : op.bits) b = where[b];
        for (std::uint64_t& o : op.offsets) {
            std::uint64_t placed = 0;
            for (std::uint32_t b = 0; b < bits; ++b) placed |= ((o >> b) & 1) << where[b];
            o = placed;
        }
        for (DiagonalPlace& place : op.places) {
            if (place.is_local) place.local_position = where[place.local_position];
        }
        std::sort(op.bits.begin(), op.bits.end());
    }
}

// Whether the first and the last pass over a chunk (an exchange of scratch bits or a dense
// operation) can read and write the state themselves; never one pass both.
void choose_mapped_ends(SvRunGroup& group) {
    const SvLaneKernels& lanes = sv_lanes();
    const std::size_t passes = group.ops.size() + 2 * group.lane_swaps.size();
    if (group.ops.empty() || passes < 2 || group.run_len < static_cast<std::uint64_t>(lanes.lanes)) return;
    const auto maps = [&](const PreparedOp& op) { return !op.diagonal && sv_dense_maps(op.bits); };
    const PreparedOp& first = group.ops.front();
    group.gather_first = first.swaps_before.empty() ? maps(first)
                                                    : lanes.lane_bit_swap_mapped[first.swaps_before.front().first] != nullptr;
    group.scatter_last = group.lane_swaps.empty() ? maps(group.ops.back())
                                                  : lanes.lane_bit_swap_mapped[group.lane_swaps.front().first] != nullptr;
}

// Zeros of either sign times finite entries are zeros, so a chunk of zeros holds zeros up to the
// last operation; rows summed from +0.0 (two to five bits) then give +0.0, where a one-qubit
// pair or a diagonal factor could give -0.0.
bool zero_chunks_stay(const SvRunGroup& group, std::span<const SvOp> ops, const RunStep& step) {
    if (group.ops.empty()) return false;
    const PreparedOp& last = group.ops.back();
    if (last.diagonal || last.bits.size() < 2 || last.bits.size() > 5) return false;
    for (std::size_t index : step.ops) {
        for (const SvComplex& e : ops[index].matrix) {
            if (!std::isfinite(e.re) || !std::isfinite(e.im)) return false;
        }
    }
    return true;
}

Status run_group(StateVector& state, std::span<const SvOp> ops, const std::vector<bool>& diagonal,
                 const RunStep& step, std::uint32_t a, std::uint64_t threads) {
    const std::uint32_t n = state.n;
    std::vector<std::uint32_t> sorted = step.bits;
    std::sort(sorted.begin(), sorted.end());
    std::uint32_t r = a;
    for (auto it = std::find(sorted.begin(), sorted.end(), r); it != sorted.end();
         it = std::find(sorted.begin(), sorted.end(), r)) {
        sorted.erase(it);
        ++r;
    }
    const std::vector<std::uint32_t>& scattered = sorted;
    SvRunGroup group;
    for (std::uint32_t b = r; b < n; ++b) {
        if (!holds(scattered, b)) group.outer_positions.push_back(b);
    }
    const std::size_t s = scattered.size();
    group.local_offsets.resize(std::size_t{1} << s);
    for (std::uint64_t x = 0; x < group.local_offsets.size(); ++x) {
        std::uint64_t o = 0;
        for (std::size_t i = 0; i < s; ++i) o |= ((x >> i) & 1) << scattered[i];
        group.local_offsets[x] = o;
    }
    group.run_len = std::uint64_t{1} << r;
    group.re = state.re.data();
    group.im = state.im.data();
    const std::uint64_t chunk_len = group.run_len << s;
    const std::uint64_t chunks = std::uint64_t{1} << group.outer_positions.size();

    // The local position of bit b: itself below the low run, r + i for scattered bit i.
    auto local = [&](std::uint32_t b) -> std::optional<std::uint32_t> {
        if (b < r) return b;
        for (std::size_t i = 0; i < s; ++i) {
            if (scattered[i] == b) return static_cast<std::uint32_t>(r + i);
        }
        return std::nullopt;
    };
    for (std::size_t index : step.ops) {
        const SvOp& op = ops[index];
        const std::size_t k = op.qubits.size();
        const std::uint64_t dim = std::uint64_t{1} << k;
        PreparedOp prepared;
        prepared.diagonal = diagonal[index];
        if (prepared.diagonal) {
            prepared.entries.resize(dim);
            for (std::uint64_t x = 0; x < dim; ++x) prepared.entries[x] = op.matrix[x * dim + x];
            for (std::uint32_t q : op.qubits) {
                const std::uint32_t b = n - 1 - q;
                const auto at = local(b);
                prepared.places.push_back(DiagonalPlace{at.has_value(), at.value_or(0), b});
            }
        } else {
            prepared.matrix = op.matrix;
            prepared.offsets.assign(dim, 0);
            for (std::size_t j = 0; j < k; ++j) {
                const auto at = local(n - 1 - op.qubits[j]);
                if (!at) return fail("a dense gate on local bits");
                prepared.bits.push_back(*at);
                for (std::uint64_t x = 0; x < dim; ++x) {
                    if ((x >> (k - 1 - j)) & 1) prepared.offsets[x] |= std::uint64_t{1} << *at;
                }
            }
            std::sort(prepared.bits.begin(), prepared.bits.end());
        }
        group.ops.push_back(std::move(prepared));
    }

    choose_lane_swaps(group, static_cast<std::uint32_t>(r + s));
    choose_mapped_ends(group);
    group.zero_chunks_stay = zero_chunks_stay(group, ops, step);

    const std::uint64_t workers = std::min(threads, chunks);
    if (workers == 1) {
        try {
            SvLineScratch scratch(chunk_len);
            sv_chunk_apply(group, 0, chunks, scratch.re(), scratch.im());
        } catch (const std::exception& e) {
            return fail(exception_failure_text(e));
        }
        return {};
    }
    std::atomic<std::uint64_t> counter{0};
    // Small batches leave little of a group to its last thread; the next chunk's lines are asked
    // for across batches too.
    const std::uint64_t batch = std::max<std::uint64_t>(1, chunks / (32 * workers));
    return sv_scoped_threads(workers, [&](std::uint64_t) { sv_chunk_worker(counter, batch, chunks, group, chunk_len); });
}

}  // namespace

SvRunStatus sv_run(StateVector& state, std::span<const SvOp> input, std::uint32_t w) {
    SvRunStatus status;
    for (std::size_t i = 0; i < input.size(); ++i) {
        if (auto bad = sv_check_op(state.n, input[i], i)) {
            status.bad_gate = *bad;
            return status;
        }
    }
    std::vector<SvOp> fused;
    std::span<const SvOp> ops = input;
    if (w >= 2) {
        fused = fuse_ops(input, w);
        ops = fused;
    }
    const std::uint32_t n = state.n;
    const std::uint64_t threads = sv_processor_count();
    const auto c = static_cast<std::uint32_t>(64 - __builtin_clzll(4 * threads - 1));
    const std::uint32_t l = c > n ? 0 : n - c;
    // Chunks of 2^m amplitudes whose lowest 2^a lie together in the state. Where the state is
    // large enough, runs of at least 128 amplitudes in chunks of 2^16: memory gives a chunk's runs
    // faster than runs of 32 in chunks of 2^15, which cost the random circuits 7 % more.
    const bool long_runs = l >= 16;
    const std::uint32_t m = long_runs ? 16 : std::min<std::uint32_t>(l, 15);
    const std::uint32_t a = long_runs ? 7 : std::min<std::uint32_t>(l, 5);
    const std::uint32_t budget = m - a;

    auto fail_with = [&](Status s) {
        status.failure = s.error();
        return status;
    };
    if (budget < 3) {
        for (const SvOp& op : ops) {
            if (Status s = sv_apply_op(state, op); !s) return fail_with(std::move(s));
        }
        return status;
    }
    std::vector<bool> diagonal(ops.size());
    for (std::size_t i = 0; i < ops.size(); ++i) diagonal[i] = op_is_diagonal(ops[i]);
    for (const RunStep& step : plan_steps(ops, diagonal, n, a, budget)) {
        Status s;
        const bool alone = step.single ||
                           (step.ops.size() == 1 && (ops[step.ops[0]].qubits.size() < 3 || diagonal[step.ops[0]]));
        if (alone) {
            s = sv_apply_op(state, ops[step.ops[0]]);
        } else {
            s = run_group(state, ops, diagonal, step, a, threads);
        }
        if (!s) return fail_with(std::move(s));
    }
    return status;
}

}  // namespace vop
