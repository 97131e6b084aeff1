/*
 * Runs a noisy circuit by following groups of shots through state vectors that fork at noise
 * channels, then merges outcome counts and observable means. noisy_run_trees repacks the events
 * into a TrajectoryProgram and shares the shots among seeded trees; noisy_run_tree pops a tree's
 * pending groups, each rebuilt by replay and carried by walk to its leaves. Each group draws from
 * one explicit stream, passed through the branching and leaf code, so the order of draws is part
 * of the result: moving one changes the outcomes after it.
 */
#include "sim/noisy/trajectories.hpp"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "core/bits.hpp"
#include "core/portable_math.hpp"
#include "core/saturating.hpp"
#include "core/splitmix.hpp"
#include "sim/statevector/apply.hpp"
#include "sim/statevector/drivers.hpp"

namespace vop::noisy {

namespace {

// Spreads the tree index over the seed bits; for tree 0 the product is 0, so it runs on the
// caller's seed unchanged.
constexpr std::uint64_t tree_seed_step = 0x9e6c63d0676a9a99ull;

// Keeps the top 53 bits and divides by 2^53, so results lie in [0, 1) and 1 - u stays above 0 in
// waiting_step's logarithm.
double uniform01(std::uint64_t& stream) { return static_cast<double>(splitmix64_next(stream) >> 11) * 0x1p-53; }

std::string bad_gate(std::uint64_t index) { return "BadGate(" + std::to_string(index) + ")"; }

// Checks first, so an operation that does not fit the register becomes a BadGate error instead of
// reaching sv_apply_op.
Status apply_checked(StateVector& state, const SvOp& op) {
    if (auto bad = sv_check_op(state.n, op, 0)) return fail(bad_gate(bad->index));
    return sv_apply_op(state, op);
}

double probability_of_one(const StateVector& state, std::uint32_t qubit) {
    // Qubit 0 is the highest bit of the index: with n = 3 it has mask 4, and qubit 2 has mask 1.
    // The sum is a probability only while the state has unit norm, which noisy_apply_branch
    // restores after damping.
    const std::uint64_t mask = std::uint64_t{1} << (state.n - 1 - qubit);
    double sum = 0.0;
    for (std::uint64_t i = 0; i < state.re.size(); ++i) {
        if (i & mask) sum += state.re[i] * state.re[i] + state.im[i] * state.im[i];
    }
    return sum;
}

double channel_double(const NoisyOp& op) { return bits_double(op.operand); }

// The amplitude-damping probability x of a channel op in this state (0 for other kinds).
double damping_x(const StateVector& state, const NoisyOp& op) {
    return op.kind == 4 ? channel_double(op) * probability_of_one(state, op.qubit) : 0.0;
}


// The step of a waiting-time walk: floor(ln(1 - u) / l) + 1, saturating.
std::uint64_t waiting_step(double u, double l) {
    // With p = 0.5 and u = 0.8, ln 0.2 / ln 0.5 is about 2.32, so the step is 3; u = 0 gives 1.
    const double quotient = std::floor(portable_log(1.0 - u) / l);
    // Larger quotients would not fit 64 bits, so they become the largest value, which callers take
    // as past their last trial; the negated test also catches NaN.
    if (!(quotient < 1.8e19)) return ~std::uint64_t{0};
    return sat_add(static_cast<std::uint64_t>(quotient), 1);
}

void scale(StateVector& state, double factor) {
    for (double& v : state.re) v *= factor;
    for (double& v : state.im) v *= factor;
}

struct Tree {
    const TrajectoryProgram& program;
    // A group of shots set aside without its state. Path and resume position are enough to rebuild
    // the state, and the group's own stream keeps its draws the same whenever it is taken up.
    struct Pending {
        std::vector<BranchChoice> path;
        std::uint64_t resume = 0;
        std::uint64_t shots = 0;
        std::uint64_t stream = 0;
    };
    std::vector<Pending> pending;
    TreeResult result;

    Status gate(StateVector& state, const NoisyOp& op) {
        if (auto done = apply_checked(state, program.gates.at(op.operand)); !done) return done;
        // Replayed gates count too, so work grows when groups are deferred.
        result.work += 1;
        return {};
    }

    // Ends a group. Observables are computed from the state itself, untouched by readout flips,
    // while counts come from sampled and then flipped outcomes. The sampling seed is drawn before
    // the flips, both from the group's stream.
    Status leaf(StateVector& state, std::uint64_t shots, std::uint64_t& stream, std::vector<BranchChoice> path) {
        TrajectoryLeaf out;
        out.path = std::move(path);
        out.shots = shots;
        for (const auto& terms : program.observables) {
            double value = 0.0;
            for (const ObservableTerm& term : terms) {
                auto e = sv_pauli_expectation(state, term.factors);
                if (!e) return std::move(e).take_error();
                value += term.coefficient * *e;
            }
            out.expectations.push_back(value);
        }
        const std::uint64_t seed = splitmix64_next(stream);
        auto outcomes = sv_sample(state, shots, seed);
        if (!outcomes) return std::move(outcomes).take_error();
        readout(*outcomes, stream);
        for (std::uint64_t o : *outcomes) result.counts[o] += 1;
        result.leaves.push_back(std::move(out));
        return {};
    }

    // Flips bits of the sampled outcomes in place. With per-qubit pairs each bit is tested once,
    // the pair's side chosen by the sampled value; qubits past the end of the list stay as they
    // are, and a zero probability uses no draw.
    void readout(std::vector<std::uint64_t>& outcomes, std::uint64_t& stream) const {
        const std::uint32_t n = program.qubits;
        const ReadoutModel& model = program.readout;
        if (model.per_qubit) {
            const auto& pairs = *model.per_qubit;
            for (std::uint64_t& outcome : outcomes) {
                for (std::uint32_t q = 0; q < n && q < pairs.size(); ++q) {
                    const std::uint64_t bit = std::uint64_t{1} << (n - 1 - q);
                    const double p = (outcome & bit) ? pairs[q].second : pairs[q].first;
                    if (p > 0.0 && uniform01(stream) < p) outcome ^= bit;
                }
            }
            return;
        }
        const double p = model.uniform;
        if (!(p > 0.0) || n == 0) return;
        // One probability for all bits lets the loop jump from flip to flip over the n * shots
        // bits laid end to end. Positions count from 1: with n = 3, position 5 is shot 1, qubit 1,
        // whose mask is 2.
        const std::uint64_t total = static_cast<std::uint64_t>(n) * outcomes.size();
        const double l = p >= 1.0 ? 0.0 : portable_log(1.0 - p);
        std::uint64_t position = 0;
        while (true) {
            // At p >= 1 each position flips without a draw, as ln(1 - p) has no finite value
            // there.
            position = p >= 1.0 ? sat_add(position, 1) : sat_add(position, waiting_step(uniform01(stream), l));
            if (position > total) return;
            const std::uint64_t shot = (position - 1) / n;
            const std::uint32_t q = static_cast<std::uint32_t>((position - 1) % n);
            outcomes[shot] ^= std::uint64_t{1} << (n - 1 - q);
        }
    }

    // Carries one group from op `start` to a leaf. At each channel the largest branch stays in
    // this state, so copies are made just for smaller ones. `depth` counts the states alive along
    // the recursion; at depth_limit, branches go to pending instead of being copied.
    Status walk(StateVector& state, std::uint64_t start, std::uint64_t shots, std::uint64_t& stream,
                std::vector<BranchChoice> path, std::uint64_t depth) {
        for (std::uint64_t j = start; j < program.ops.size(); ++j) {
            const NoisyOp& op = program.ops[j];
            if (op.kind == 0) {
                if (auto done = gate(state, op); !done) return done;
                continue;
            }
            // Taken before any branch is applied: damping's branch probability depends on the
            // state, and the same x must rescale each branch of this channel.
            const double x = damping_x(state, op);
            const double branching = op.kind == 4 ? x : op.kind == 1 ? op.probability2 : channel_double(op);
            const std::uint64_t hits = binomial_draw(shots, branching, stream);
            std::uint64_t per_code[16] = {};
            // A hit picks one of the channel's nonzero codes: 15 Pauli pairs on two qubits, 3
            // Paulis on one, or the single code of dephasing and damping, which needs no draw.
            const unsigned spread = op.kind == 1 ? 15 : op.kind == 2 ? 3 : 1;
            for (std::uint64_t h = 0; h < hits; ++h) {
                const unsigned code = spread == 1 ? 1 : 1 + static_cast<unsigned>(splitmix64_next(stream) % spread);
                per_code[code] += 1;
            }
            std::vector<std::pair<std::uint8_t, std::uint64_t>> branches;
            if (shots - hits > 0) branches.emplace_back(0, shots - hits);
            for (unsigned code = 1; code < 16; ++code) {
                if (per_code[code] > 0) branches.emplace_back(static_cast<std::uint8_t>(code), per_code[code]);
            }
            if (branches.empty()) branches.emplace_back(0, 0);
            std::size_t main = 0;
            for (std::size_t i = 1; i < branches.size(); ++i) {
                // Ties go to the lowest code. If 10 shots split into 4 for code 0, 5 for code 2
                // and 1 for code 3, code 2 stays here and the others fork.
                if (branches[i].second > branches[main].second) main = i;
            }
            for (std::size_t i = 0; i < branches.size(); ++i) {
                if (i == main) continue;
                const auto [code, count] = branches[i];
                // Drawn for deferred and recursive children alike, so the depth limit changes
                // neither a child's stream nor this group's later draws.
                std::uint64_t child_stream = splitmix64_next(stream);
                std::vector<BranchChoice> child_path = path;
                // Code 0 is left out of paths; replay reads a channel without an entry as code 0.
                if (code != 0) child_path.push_back({j, code});
                if (depth >= program.depth_limit) {
                    // Resuming at j + 1 is right because replay runs the ops before that, this
                    // channel with its recorded branch included.
                    pending.push_back({std::move(child_path), j + 1, count, child_stream});
                    continue;
                }
                auto copy = state_vector_copy(state);
                if (!copy) return std::move(copy).take_error();
                if (auto done = noisy_apply_branch(*copy, op, code, x); !done) return done;
                if (auto done = walk(*copy, j + 1, count, child_stream, std::move(child_path), depth + 1); !done) return done;
            }
            const std::uint8_t code = branches[main].first;
            // Comes last, because the children above copy the state as it was before the channel.
            if (auto done = noisy_apply_branch(state, op, code, x); !done) return done;
            if (code != 0) path.push_back({j, code});
            shots = branches[main].second;
        }
        return leaf(state, shots, stream, std::move(path));
    }

    // Rebuilds a pending group's state from a fresh one by running the ops before entry.resume
    // with the recorded branches. It makes no draws, and it recomputes the damping x from the
    // state as it goes.
    Status replay(StateVector& state, const Pending& entry) {
        for (std::uint64_t j = 0; j < entry.resume; ++j) {
            const NoisyOp& op = program.ops[j];
            if (op.kind == 0) {
                if (auto done = gate(state, op); !done) return done;
                continue;
            }
            std::uint8_t code = 0;
            for (const BranchChoice& choice : entry.path) {
                if (choice.op == j) code = choice.branch;
            }
            if (auto done = noisy_apply_branch(state, op, code, damping_x(state, op)); !done) return done;
        }
        return {};
    }
};

}  // namespace

// Jumps from success to success, so the cost follows n * p and not n. A p above 0.5 is turned
// round first: n = 100 with p = 0.9 becomes 100 minus a draw at 0.1, and the recursion goes one
// level deep.
std::uint64_t binomial_draw(std::uint64_t n, double p, std::uint64_t& stream) {
    if (n == 0 || p <= 0.0) return 0;
    if (p >= 1.0) return n;
    if (p > 0.5) return n - binomial_draw(n, 1.0 - p, stream);
    if (n <= 8) {
        std::uint64_t count = 0;
        for (std::uint64_t i = 0; i < n; ++i) count += uniform01(stream) < p ? 1 : 0;
        return count;
    }
    const double l = portable_log(1.0 - p);
    std::uint64_t count = 0;
    std::uint64_t position = 0;
    while (true) {
        // Each step lands on the next success, counted from 1. With n = 10, steps 4, 5 and 3 reach
        // 4, 9 and 12, so the answer is 2.
        position = sat_add(position, waiting_step(uniform01(stream), l));
        if (position > n) return count;
        count += 1;
    }
}

Status noisy_apply_branch(StateVector& state, const NoisyOp& op, std::uint8_t branch, double x) {
    switch (op.kind) {
        case 1:
            if (branch == 0) return {};
            // The code holds two base-4 digits, the first qubit's high: code 6 applies Pauli 1 to
            // op.qubit and Pauli 2 to the operand's qubit.
            if (auto done = apply_checked(state, pauli_op(op.qubit, branch >> 2)); !done) return done;
            return apply_checked(state, pauli_op(static_cast<std::uint32_t>(op.operand & 0xFFFFFFFFu), branch & 3));
        case 2:
            if (branch == 0) return {};
            return apply_checked(state, pauli_op(op.qubit, branch));
        case 3:
            if (branch == 0) return {};
            return apply_checked(state, pauli_op(op.qubit, 3));
        case 4: {
            const std::vector<SvOp> k = amplitude_damping_ops(op.qubit, channel_double(op));
            if (auto done = apply_checked(state, k[branch == 0 ? 0 : 1]); !done) return done;
            // The damping operators shrink the squared norm to 1 - x or x, and this brings it back
            // to 1. A branch with shots has a nonzero divisor: binomial_draw gives no hits at x <=
            // 0 and no misses at x >= 1.
            scale(state, branch == 0 ? 1.0 / std::sqrt(1.0 - x) : 1.0 / std::sqrt(x));
            return {};
        }
        default:
            return {};
    }
}

Result<TreeResult> noisy_run_tree(const TrajectoryProgram& program, std::uint64_t shots, std::uint64_t seed) {
    Tree tree{program, {}, {}};
    if (shots == 0) return tree.result;
    tree.pending.push_back({{}, 0, shots, seed + splitmix64_increment});
    while (!tree.pending.empty()) {
        // Moved out and popped before walking, since walk may push onto this vector and move its
        // elements.
        Tree::Pending entry = std::move(tree.pending.back());
        tree.pending.pop_back();
        auto state = state_vector_new(program.qubits);
        if (!state) return std::move(state).take_error();
        if (auto done = tree.replay(*state, entry); !done) return std::move(done).take_error();
        std::uint64_t stream = entry.stream;
        if (auto done = tree.walk(*state, entry.resume, entry.shots, stream, std::move(entry.path), 1); !done) {
            return std::move(done).take_error();
        }
    }
    return std::move(tree.result);
}

Result<NoisyRunResult> noisy_run_trees(const std::vector<SvOp>& gates, std::uint32_t n,
                                       const std::vector<NoiseEvent>& events, double readout,
                                       const std::vector<std::vector<ObservableTerm>>& observables,
                                       std::uint64_t trajectories, std::uint64_t seed, std::uint64_t state_limit,
                                       std::uint64_t threads) {
    for (const SvOp& gate : gates) {
        for (std::uint32_t q : gate.qubits) {
            if (q >= n) return fail(bad_gate(0));
        }
    }
    TrajectoryProgram program;
    program.gates = gates;
    program.observables = observables;
    program.readout.uniform = readout;
    program.depth_limit = std::max<std::uint64_t>(1, state_limit);
    program.qubits = n;
    for (const NoiseEvent& e : events) {
        NoisyOp op;
        op.kind = e.kind;
        if (e.kind == 0) {
            op.operand = e.operand;
        } else if (e.kind == 1) {
            // The event packs the first qubit low and the second high: 0x500000002 becomes qubit 2
            // and operand 5.
            op.qubit = static_cast<std::uint32_t>(e.operand & 0xFFFFFFFFu);
            op.operand = e.operand >> 32;
            op.probability2 = e.probability;
        } else {
            op.qubit = static_cast<std::uint32_t>(e.operand);
            op.operand = double_bits(e.probability);
        }
        program.ops.push_back(op);
    }

    // Leaves `threads` out, so the split of shots and the seeds do not change with it.
    const std::uint64_t tree_count = (n < 16 && trajectories > 0) ? std::min<std::uint64_t>(trajectories, 32) : 1;
    const std::uint64_t workers = std::min(tree_count, std::max<std::uint64_t>(1, threads));
    std::vector<std::optional<Result<TreeResult>>> slots(tree_count);
    const auto run_one = [&](std::uint64_t i) {
        // The first trees take the remainder: 70 trajectories over 32 trees give 3 shots to trees
        // 0 to 5 and 2 to the other 26.
        const std::uint64_t shots = trajectories / tree_count + (i < trajectories % tree_count ? 1 : 0);
        return noisy_run_tree(program, shots, (i * tree_seed_step) ^ seed);
    };
    if (workers <= 1) {
        for (std::uint64_t i = 0; i < tree_count; ++i) slots[i] = run_one(i);
    } else {
        std::atomic<std::uint64_t> counter{0};
        std::mutex slot_lock;
        Status ran = sv_scoped_threads(workers, [&](std::uint64_t) {
            while (true) {
                // Each index is handed out once, so a tree runs on one thread and fills its own
                // slot.
                const std::uint64_t i = counter.fetch_add(1);
                if (i >= tree_count) return;
                const bool previous = nested_parallel();
                set_nested_parallel(true);
                auto outcome = run_one(i);
                set_nested_parallel(previous);
                std::lock_guard<std::mutex> hold(slot_lock);
                slots[i] = std::move(outcome);
            }
        });
        if (!ran) return std::move(ran).take_error();
    }

    NoisyRunResult out;
    out.trajectories = trajectories;
    std::map<std::uint64_t, std::uint64_t> merged;
    struct Accumulator {
        double w = 0.0, m = 0.0, s = 0.0;
    };
    std::vector<Accumulator> acc(observables.size());
    for (auto& slot : slots) {
        if (!slot) return fail("every tree ran");
        if (!*slot) return fail(slot->error());
        TreeResult& tree = slot->value();
        for (const auto& [outcome, count] : tree.counts) merged[outcome] += count;
        // Leaves arrive in an order that depends on which groups were deferred. Sorting by path
        // fixes the order of the floating-point sums below, whatever the depth limit.
        std::stable_sort(tree.leaves.begin(), tree.leaves.end(),
                         [](const TrajectoryLeaf& a, const TrajectoryLeaf& b) { return a.path < b.path; });
        for (const TrajectoryLeaf& leaf : tree.leaves) {
            const std::size_t values = std::min(leaf.expectations.size(), acc.size());
            for (std::size_t j = 0; j < values; ++j) {
                const double w = static_cast<double>(leaf.shots), x = leaf.expectations[j];
                Accumulator& a = acc[j];
                // A running weighted mean m and sum of squared deviations s, with shots as
                // weights. Values 1 with 3 shots and -1 with 1 shot give m = 0.5 and s = 3, hence
                // variance 3 / 3 = 1 and standard error 0.5. The update of s needs both the old
                // and the new mean, so a.m is replaced after it.
                const double w2 = a.w + w;
                const double m2 = a.m + (x - a.m) * w / w2;
                a.s = a.s + (x - m2) * (x - a.m) * w;
                a.m = m2;
                a.w = w2;
            }
        }
        out.leaves += tree.leaves.size();
        out.gate_applications += tree.work;
    }
    for (const Accumulator& a : acc) {
        const double v = a.w > 1.0 ? a.s / (a.w - 1.0) : 0.0;
        out.expectations.emplace_back(a.m, a.w > 0.0 ? std::sqrt(v / a.w) : 0.0);
    }
    out.counts.assign(merged.begin(), merged.end());
    return out;
}

}  // namespace vop::noisy
