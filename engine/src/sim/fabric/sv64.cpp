/*
 * Turns gate operations into launches on bit positions of the amplitude index, and runs launches
 * on a state cut by its top bits into equal contiguous blocks. build_launches names logical bits;
 * run_partitioned checks them, rewrites them to the physical positions the bits hold at that
 * moment and gathers them into a segment. When a launch needs a bit that selects the block, the
 * gathered segment must run first, then amplitudes are swapped to bring that bit inside the
 * blocks. At the end the bits go back to their own positions, so callers see natural order.
 */
#include "sim/fabric/sv64.hpp"

#include <algorithm>
#include <functional>
#include <string>

#include "sim/fabric/member.hpp"
#include "sim/statevector/state.hpp"
#include "sim/statevector/drivers.hpp"
#include "sim/statevector/kernels.hpp"
#include "sim/statevector/runs.hpp"

namespace vop {

namespace {

// Negative zero counts as zero here and NaN does not, so a matrix with NaN off its diagonal takes
// the dense path.
bool entry_is_zero(const SvComplex& c) { return c.re == 0.0 && c.im == 0.0; }

bool is_power_of_two(std::uint64_t x) { return x != 0 && (x & (x - 1)) == 0; }

// Rounds up for other values (8 gives 3, but so does 5), so launch_is_sound and run_partitioned
// test for a power of two first.
std::uint32_t log2_exact(std::uint64_t x) {
    std::uint32_t p = 0;
    while ((std::uint64_t{1} << p) < x) ++p;
    return p;
}

// Qubit 0 is the top bit of the index, hence n - 1 - q. With n = 3 and qubits {0, 2}, bits are {2,
// 0}; a dense operation then gets offsets {0, 1, 4, 5}, where row 2 (binary 10) sets the first
// listed qubit, bit 2. The diagonal test comes first, so a diagonal one-qubit operation becomes a
// DiagonalLaunch, not a OneLaunch.
Launch launch_of(std::uint32_t n, const SvOp& op) {
    const std::size_t k = op.qubits.size();
    const std::uint64_t dim = std::uint64_t{1} << k;
    std::vector<std::uint32_t> bits(k);
    for (std::size_t j = 0; j < k; ++j) bits[j] = n - 1 - op.qubits[j];
    bool diagonal = true;
    for (std::uint64_t r = 0; r < dim && diagonal; ++r) {
        for (std::uint64_t c = 0; c < dim; ++c) {
            if (r != c && !entry_is_zero(op.matrix[r * dim + c])) {
                diagonal = false;
                break;
            }
        }
    }
    if (diagonal) {
        DiagonalLaunch d{bits, std::vector<SvComplex>(dim)};
        // Diagonal entries lie dim + 1 apart in the row-major matrix: 0, 5, 10, 15 for two qubits.
        // The bits stay in the operation's order because e is read in that order.
        for (std::uint64_t e = 0; e < dim; ++e) d.entries[e] = op.matrix[e * (dim + 1)];
        return d;
    }
    std::vector<std::uint64_t> offsets(dim, 0);
    for (std::uint64_t x = 0; x < dim; ++x) {
        for (std::size_t j = 0; j < k; ++j) offsets[x] |= ((x >> (k - 1 - j)) & 1) << bits[j];
    }
    if (k == 1) return OneLaunch{offsets[1], {op.matrix[0], op.matrix[1], op.matrix[2], op.matrix[3]}};
    // Sorting has to wait until the offsets are built: they carry the operation's qubit order,
    // which the sorted list loses.
    std::sort(bits.begin(), bits.end());
    return DenseLaunch{std::move(bits), std::move(offsets), op.matrix};
}

// Later steps index the place table and shift by these values without checks of their own, so a
// launch must pass here before run_partitioned uses it. The width limit is tested before the width
// is used as a shift count.
bool launch_is_sound(std::uint32_t n, const Launch& launch) {
    if (const auto* one = std::get_if<OneLaunch>(&launch)) {
        return is_power_of_two(one->mask) && log2_exact(one->mask) < n;
    }
    if (const auto* d = std::get_if<DiagonalLaunch>(&launch)) {
        if (d->bits.empty() || d->bits.size() > launch_max_bits) return false;
        for (std::uint32_t b : d->bits) {
            if (b >= n) return false;
        }
        return d->entries.size() == (std::uint64_t{1} << d->bits.size());
    }
    const auto& dense = std::get<DenseLaunch>(launch);
    const std::size_t k = dense.bits.size();
    if (k == 0 || k > launch_max_bits) return false;
    std::uint64_t mask = 0;
    for (std::size_t j = 0; j < k; ++j) {
        // Strictly ascending order also rules out a repeated bit, so the mask below holds exactly
        // k bits.
        if (dense.bits[j] >= n || (j > 0 && dense.bits[j] <= dense.bits[j - 1])) return false;
        mask |= std::uint64_t{1} << dense.bits[j];
    }
    const std::uint64_t dim = std::uint64_t{1} << k;
    if (dense.offsets.size() != dim || dense.matrix.size() != dim * dim) return false;
    // An offset outside the launch's own bits would reach amplitudes the launch does not claim,
    // and to_physical would silently drop the stray bits.
    for (std::uint64_t o : dense.offsets) {
        if ((o & ~mask) != 0) return false;
    }
    return true;
}

// Swaps physical bit positions g and f over the whole state.
void swap_positions(std::vector<double>& re, std::vector<double>& im, std::uint32_t g, std::uint32_t f) {
    const std::uint32_t hi = std::max(g, f);
    const std::uint32_t lo = std::min(g, f);
    const std::uint64_t hi_bit = std::uint64_t{1} << hi;
    const std::uint64_t lo_bit = std::uint64_t{1} << lo;
    const std::uint64_t flip = hi_bit | lo_bit;
    for (std::uint64_t i = 0; i < re.size(); ++i) {
        // Picks one index of each pair, the one with the high bit set and the low bit clear, so no
        // pair is swapped twice. For positions 2 and 0, index 4 trades with 1 and 6 with 3. Equal
        // positions match nothing and leave the state alone.
        if ((i & hi_bit) != 0 && (i & lo_bit) == 0) {
            std::swap(re[i], re[i ^ flip]);
            std::swap(im[i], im[i ^ flip]);
        }
    }
}

// Moves logical bit b to physical position f; the bit that sat at f takes b's old position.
void move_bit(StateVector& state, std::vector<std::uint32_t>& place, std::vector<std::uint32_t>& holder,
              std::uint32_t b, std::uint32_t f) {
    // place maps a logical bit to its physical position and holder maps back; the two must stay
    // inverse to each other. The old occupant of f is read before holder[f] is overwritten.
    const std::uint32_t g = place[b];
    swap_positions(state.re, state.im, g, f);
    const std::uint32_t c = holder[f];
    place[c] = g;
    holder[g] = c;
    place[b] = f;
    holder[f] = b;
}

// Renames bit positions and leaves the matrix or entries as they are. A diagonal launch keeps its
// bits in listed order, since that order defines the entry index.
Launch to_physical(const Launch& launch, const std::vector<std::uint32_t>& place) {
    if (const auto* one = std::get_if<OneLaunch>(&launch)) {
        OneLaunch moved = *one;
        moved.mask = std::uint64_t{1} << place[log2_exact(one->mask)];
        return moved;
    }
    if (const auto* d = std::get_if<DiagonalLaunch>(&launch)) {
        DiagonalLaunch moved = *d;
        for (std::uint32_t& b : moved.bits) b = place[b];
        return moved;
    }
    DenseLaunch moved = std::get<DenseLaunch>(launch);
    // The logical positions are kept aside because moved.bits is overwritten before the offsets
    // are translated. With bits 0 and 2 having traded places, offsets {0, 1, 4, 5} become {0, 4,
    // 1, 5}, still in matrix row order.
    const std::vector<std::uint32_t> logical = moved.bits;
    for (std::uint32_t& b : moved.bits) b = place[b];
    std::sort(moved.bits.begin(), moved.bits.end());
    for (std::uint64_t& o : moved.offsets) {
        std::uint64_t physical = 0;
        for (std::uint32_t b : logical) physical |= ((o >> b) & 1) << place[b];
        o = physical;
    }
    return moved;
}

using PartitionRunner = std::function<Status(std::span<double>, std::span<double>, std::span<const Launch>)>;

// Partition i covers the amplitudes from i * 2^local_bits up to the start of the next partition;
// owner holds indices into runners.
struct Partitions {
    std::vector<PartitionRunner> runners;
    std::vector<std::size_t> owner;  // for each partition, its runner
    std::uint32_t local_bits = 0;
};

// The spans point into the state itself, so there is nothing to copy back. The first failure stops
// the loop, and blocks already run are not restored.
Status run_blocks(const PartitionRunner& runner, const std::vector<std::uint64_t>& blocks, StateVector& state,
                  std::uint64_t block_len, std::span<const Launch> segment) {
    for (std::uint64_t i : blocks) {
        std::span<double> re(state.re.data() + i * block_len, block_len);
        std::span<double> im(state.im.data() + i * block_len, block_len);
        Status s = runner(re, im, segment);
        if (!s) return s;
    }
    return {};
}

// Launches here are already in physical positions below local_bits, so each block can be worked on
// without its neighbours. An empty segment is not counted.
Status run_segment(const Partitions& parts, StateVector& state, std::vector<Launch>& segment,
                   std::uint64_t& segments) {
    if (segment.empty()) return {};
    ++segments;
    const std::uint64_t block_len = std::uint64_t{1} << parts.local_bits;
    std::vector<std::vector<std::uint64_t>> work(parts.runners.size());
    for (std::size_t i = 0; i < parts.owner.size(); ++i) work[parts.owner[i]].push_back(i);
    std::vector<std::size_t> busy;
    for (std::size_t r = 0; r < work.size(); ++r) {
        if (!work[r].empty()) busy.push_back(r);
    }
    Status answer;
    // A single busy runner works on the calling thread. With more, each thread has one runner, its
    // own blocks and its own result slot, so no two threads write the same element.
    if (busy.size() < 2) {
        for (std::size_t r : busy) {
            answer = run_blocks(parts.runners[r], work[r], state, block_len, segment);
            if (!answer) break;
        }
    } else {
        std::vector<Status> results(busy.size());
        const Status threads = sv_scoped_threads(
            busy.size(),
            [&](std::uint64_t t) {
                const std::size_t r = busy[t];
                results[t] = run_blocks(parts.runners[r], work[r], state, block_len, segment);
            },
            "a partition's runner panicked");
        for (const Status& s : results) {
            if (!s) {
                answer = s;
                break;
            }
        }
        // A runner's own error takes precedence, the lowest runner index first; the thread failure
        // is reported when no runner gave one.
        if (answer && !threads) answer = threads;
    }
    segment.clear();
    return answer;
}

void apply_diagonal(std::span<double> re, std::span<double> im, const DiagonalLaunch& d) {
    const std::uint64_t len = std::min(re.size(), im.size());
    for (std::uint64_t j = 0; j < len; ++j) {
        std::uint64_t e = 0;
        // The first listed bit ends up most significant: with bits {2, 0}, index 4 reads entry 2
        // and index 1 reads entry 1.
        for (std::uint32_t b : d.bits) e = (e << 1) | ((j >> b) & 1);
        const SvComplex c = d.entries[e];
        if (c.re == 1.0 && c.im == 0.0) continue;
        // Both parts are copied first, since the imaginary result still needs the old real part.
        const double xr = re[j], xi = im[j];
        re[j] = c.re * xr - c.im * xi;
        im[j] = c.re * xi + c.im * xr;
    }
}

}  // namespace

std::string bad_gate_text(const BadGate& bad) { return "BadGate(" + std::to_string(bad.index) + ")"; }

LaunchList build_launches(std::uint32_t n, std::span<const SvOp> ops, std::uint32_t fusion) {
    LaunchList out;
    // The whole list is checked before fusion, so an index refused here refers to the caller's
    // list.
    for (std::size_t i = 0; i < ops.size(); ++i) {
        if (auto bad = sv_check_op(n, ops[i], i)) {
            out.bad_gate = bad;
            return out;
        }
    }
    std::vector<SvOp> fused;
    if (fusion >= 2) {
        // fused is declared outside this block because ops becomes a view of it and is read until
        // the function returns.
        fused = fuse_ops(ops, fusion);
        ops = fused;
    }
    out.launches.reserve(ops.size());
    for (std::size_t i = 0; i < ops.size(); ++i) {
        // Fusion can widen an operation, so width is tested after it. A refusal clears the
        // launches already built, leaving no partial list to run.
        if (ops[i].qubits.size() > launch_max_bits) {
            out.launches.clear();
            out.bad_gate = BadGate{i};
            return out;
        }
        out.launches.push_back(launch_of(n, ops[i]));
    }
    return out;
}

std::vector<std::uint32_t> launch_bits(const Launch& launch) {
    if (const auto* one = std::get_if<OneLaunch>(&launch)) return {log2_exact(one->mask)};
    if (const auto* d = std::get_if<DiagonalLaunch>(&launch)) return d->bits;
    return std::get<DenseLaunch>(launch).bits;
}

void cpu_apply_launches(std::span<double> re, std::span<double> im, std::span<const Launch> launches) {
    for (const Launch& launch : launches) {
        if (const auto* one = std::get_if<OneLaunch>(&launch)) {
            // The pair kernel of the state vector: the same order of arithmetic as its runs.
            const std::uint32_t bit = log2_exact(one->mask);
            const std::uint64_t offsets[2] = {0, one->mask};
            sv_dense_kernel(re, im, one->matrix, offsets, std::span<const std::uint32_t>(&bit, 1));
        } else if (const auto* d = std::get_if<DiagonalLaunch>(&launch)) {
            apply_diagonal(re, im, *d);
        } else {
            const auto& dense = std::get<DenseLaunch>(launch);
            sv_dense_kernel(re, im, dense.matrix, dense.offsets, dense.bits);
        }
    }
}

// Example with n = 3 and two partitions: local is 2, so a launch on bit 2 moves that bit to
// position 1 and its mask 4 becomes 2. That is one exchange and one segment, and the closing loop
// swaps the bit back.
Result<PartitionedRun> run_partitioned(std::uint32_t n, std::span<const Launch> launches,
                                       std::span<const FabricMember* const> members) {
    Partitions parts;
    std::vector<const FabricMember*> runner_members;  // null: the processor
    bool has_cpu = false;
    std::size_t cpu_index = 0;
    for (const FabricMember* m : members) {
        if (m == nullptr) {
            if (!has_cpu) {
                has_cpu = true;
                cpu_index = runner_members.size();
                runner_members.push_back(nullptr);
            }
            parts.owner.push_back(cpu_index);
            continue;
        }
        std::size_t found = runner_members.size();
        for (std::size_t r = 0; r < runner_members.size(); ++r) {
            // Members are matched by id, not by address; the first pointer seen for an id is the
            // one its runner uses.
            if (runner_members[r] != nullptr && runner_members[r]->id == m->id) {
                found = r;
                break;
            }
        }
        if (found == runner_members.size()) runner_members.push_back(m);
        parts.owner.push_back(found);
    }
    // Runners are built in the order of runner_members, which keeps the owner indices valid. The
    // lambdas hold plain pointers, so the members must outlive this call.
    for (const FabricMember* m : runner_members) {
        if (m == nullptr) {
            parts.runners.push_back([](std::span<double> re, std::span<double> im, std::span<const Launch> l) {
                cpu_apply_launches(re, im, l);
                return Status{};
            });
        } else {
            parts.runners.push_back([m](std::span<double> re, std::span<double> im, std::span<const Launch> l) {
                return member_run_partition(*m, re, im, l);
            });
        }
    }

    const std::uint64_t count = members.size();
    if (count < 2 || !is_power_of_two(count)) {
        return fail(std::to_string(count) + " partitions: a partitioned state takes a power of two of them, at least two");
    }
    const std::uint32_t p = log2_exact(count);
    // At least one bit must remain inside a partition: with n = 3, four partitions leave one local
    // bit and eight would leave none.
    if (p >= n) {
        return fail(std::to_string(count) + " partitions of a " + std::to_string(n) +
                    "-qubit state leave no qubit in a partition");
    }
    for (std::size_t o : parts.owner) {
        if (o >= parts.runners.size()) return fail("partition owner " + std::to_string(o) + " names no runner");
    }
    for (const Launch& launch : launches) {
        if (!launch_is_sound(n, launch)) return fail("a launch acts outside the state");
    }
    Result<StateVector> fresh = state_vector_new(n);
    if (!fresh) return std::move(fresh).take_error();
    StateVector state = std::move(fresh).value();

    const std::uint32_t local = n - p;
    parts.local_bits = local;
    std::vector<std::uint32_t> place(n), holder(n);
    for (std::uint32_t b = 0; b < n; ++b) place[b] = holder[b] = b;
    std::vector<Launch> segment;
    PartitionedRun run;

    for (const Launch& launch : launches) {
        const std::vector<std::uint32_t> bits = launch_bits(launch);
        if (local < bits.size()) {
            return fail("a gate on " + std::to_string(bits.size()) + " qubits is wider than a partition's " +
                        std::to_string(local));
        }
        const bool all_local = std::all_of(bits.begin(), bits.end(), [&](std::uint32_t b) { return place[b] < local; });
        if (!all_local) {
            // The gathered launches were translated under the current placement, so they must run
            // before any bit moves; run afterwards, they would act on the wrong amplitudes.
            Status flushed = run_segment(parts, state, segment, run.segments);
            if (!flushed) return std::move(flushed).take_error();
            for (std::uint32_t b : bits) {
                if (place[b] < local) continue;
                std::uint32_t free = local;
                // Searches from the highest local position down, passing over those the launch
                // itself uses. The launch is no wider than local and has a bit outside, so at most
                // local - 1 positions are taken and one is left.
                for (std::uint32_t f = local; f-- > 0;) {
                    const bool taken = std::any_of(bits.begin(), bits.end(), [&](std::uint32_t c) { return place[c] == f; });
                    if (!taken) {
                        free = f;
                        break;
                    }
                }
                if (free == local) return fail("no local bit is free for an exchange");
                move_bit(state, place, holder, b, free);
                ++run.exchanges;
            }
        }
        segment.push_back(to_physical(launch, place));
    }
    Status last = run_segment(parts, state, segment, run.segments);
    if (!last) return std::move(last).take_error();

    // Going upwards, positions below q already hold their own bits, so bit q sits at q or higher
    // and the swap disturbs nothing settled. These swaps are not added to exchanges.
    for (std::uint32_t q = 0; q < n; ++q) {
        if (place[q] != q) move_bit(state, place, holder, q, q);
    }
    run.state = std::move(state);
    run.partition_bits = p;
    run.local_bits = local;
    return run;
}

}  // namespace vop
