/*
 * Runs programs with mid-circuit measurements, resets and jumps by splitting the state wherever an
 * outcome is uncertain. Two engines share the step loop's shape: `walk` splits a number of shots
 * by random draws and recurses, while `mixture` follows both outcomes with their probabilities on
 * an explicit stack. Both are templates that touch the state only through BranchOps, so the state
 * vector and the tableau differ just in the table handed in. The public functions at the end
 * choose that table and forward their arguments. Each engine counts the states it holds and
 * refuses a split that would pass its limit.
 */
#include "run/dynamic.hpp"
#include "sim/statevector/state.hpp"
#include "sim/statevector/drivers.hpp"
#include "sim/statevector/apply.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>

namespace vop::dynamic {

namespace {

// The four state operations of a branch and the weighing of a leaf; the walk and the mixture are
// the same on every state form.
template <class State>
struct BranchOps {
    // Takes the index of a program op, not a gate; the table's maker binds the gate list that the
    // index points into.
    std::function<Status(State&, std::uint64_t)> apply;
    // Gives the probability that the qubit reads 1; callers derive the chance of 0 from it.
    std::function<Result<double>(const State&, std::uint32_t)> prob;
    // Projects the state onto the given outcome. It changes the state in place, so a split must
    // copy the state first.
    std::function<Status(State&, std::uint32_t, int)> collapse;
    // Completes a reset: a qubit that was collapsed to 1 is flipped back to 0.
    std::function<Status(State&, std::uint32_t)> flip;
    std::function<Result<double>(const State&, std::span<const PauliTerm>)> expect;
};

using GateApply = std::function<Status(StateVector&, std::uint64_t)>;

// Bounds how many finished branches `mixture` follows, and so its running time, while the branch
// limit bounds the states held at once. `walk` doesn't need it, as its leaves can't outnumber its
// shots.
constexpr std::uint64_t leaf_limit = 4096;

Error bad_gate() { return fail("BadGate(0)"); }

// One SplitMix64 step. The top 53 bits become the fraction and the added half keeps the draw above
// 0: if those bits are all zero, the result is 2^-54.
double next_uniform(std::uint64_t& state) {
    state += 0x9e3779b97f4a7c15ull;
    std::uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    z = z ^ (z >> 31);
    return (static_cast<double>(z >> 11) + 0.5) * 0x1p-53;
}

double clamp01(double p) {
    // Without this test, std::max(0.0, p) would turn NaN into 0 and a broken state would look like
    // a certain 0. Passed through, NaN fails both threshold tests in `mixture` and ends in an
    // error.
    if (std::isnan(p)) return p;
    return std::min(1.0, std::max(0.0, p));
}

// Whether a conditional jump is taken on this register.
bool jump_taken(const qasm::Step::JumpIf& jump, const BitRegister& bits) {
    // The first listed bit is the lowest digit. With jump bits {2, 5}, register bit 2 at 0 and bit
    // 5 at 1, the number is 2, so a jump on value 2 is taken, or not taken when `negate` is set.
    // The bound of 64 keeps the shift within the word.
    std::uint64_t number = 0;
    for (std::size_t i = 0; i < jump.bits.size() && i < 64; ++i) {
        if (bits[jump.bits[i]] != 0) number |= std::uint64_t{1} << i;
    }
    return (number == jump.value) != jump.negate;
}

// Writes the highest bit first: length 3 with only bit 0 set gives "001". Bits at or above
// `length` are left out, and the register must hold at least `length` entries.
std::string key_of(const BitRegister& bits, std::uint64_t length) {
    std::string key;
    key.reserve(length);
    for (std::uint64_t i = length; i-- > 0;) key += bits[i] != 0 ? '1' : '0';
    return key;
}

// Carries `s` shots through the steps from `i`. At a split the smaller group gets a copy of the
// state and a recursive call, while the larger group stays in this loop with the original. A
// nested call therefore gets at most half the shots, which keeps the recursion depth within log2
// of the shot count. Any error ends the whole walk, so `live` is not restored on those paths.
template <class State>
Status walk(WalkContext& context, std::uint64_t i, State branch, BitRegister bits, std::uint64_t s,
            BranchCounts& counts, const BranchOps<State>& ops) {
    const auto& steps = context.steps;
    while (i < steps.size()) {
        const qasm::Step& step = steps[i];
        // Advancing before the switch lets a jump simply overwrite `i`, and lets the recursive
        // call below resume after the measurement instead of repeating it.
        ++i;
        switch (step.kind()) {
            case qasm::Step::Kind::Gate:
                if (auto ok = ops.apply(branch, std::get<qasm::Step::Gate>(step.payload).op); !ok) return ok;
                continue;
            case qasm::Step::Kind::JumpIf: {
                const auto& jump = std::get<qasm::Step::JumpIf>(step.payload);
                if (jump_taken(jump, bits)) i = jump.target;
                continue;
            }
            case qasm::Step::Kind::Goto:
                i = std::get<qasm::Step::Goto>(step.payload).target;
                continue;
            case qasm::Step::Kind::Measure:
            // Only measurements and resets leave the switch by `break` and reach the splitting
            // code; the other kinds go straight to the next step.
            case qasm::Step::Kind::Reset:
                break;
        }
        const bool measure = step.kind() == qasm::Step::Kind::Measure;
        const std::uint32_t q = measure ? std::get<qasm::Step::Measure>(step.payload).qubit
                                        : std::get<qasm::Step::Reset>(step.payload).qubit;
        const std::uint32_t bit = measure ? std::get<qasm::Step::Measure>(step.payload).bit : 0;
        auto p = ops.prob(branch, q);
        if (!p) return std::move(p).take_error();
        const double p1 = clamp01(*p);
        std::uint64_t ones = 0;
        // A certain outcome uses no draws. Otherwise one draw is made per shot from the state
        // shared by all branches, so changing the order in which branches run would change the
        // counts for a given seed.
        if (p1 >= 1.0) {
            ones = s;
        } else if (p1 > 0.0) {
            for (std::uint64_t k = 0; k < s; ++k) ones += next_uniform(context.random_state) < p1 ? 1 : 0;
        }
        // A tie counts as 0: with 4 shots and 2 ones, `major` is 0 and `h` is 2. With 100 shots
        // and 30 ones, the recursive call takes 30 shots that read 1, and this loop goes on with
        // 70 that read 0.
        const int major = 2 * ones > s ? 1 : 0;
        const std::uint64_t h = major == 1 ? s - ones : ones;
        if (h > 0) {
            // Checked before the copy is made, so the limit holds for memory in use and not just
            // afterwards.
            if (context.live >= context.branch_limit) return fail(states_at_once_message(context.branch_limit));
            ++context.live;
            context.peak = std::max(context.peak, context.live);
            // The copy has to be taken before `branch` is collapsed further down, because
            // collapsing discards the other outcome's amplitudes.
            State copy = branch;
            if (auto ok = ops.collapse(copy, q, 1 - major); !ok) return ok;
            // The copy holds the outcome opposite to `major`, so it read 1 exactly when `major` is
            // 0. A reset then flips it to 0 and, unlike a measurement, records no bit.
            if (!measure && major == 0) {
                if (auto ok = ops.flip(copy, q); !ok) return ok;
            }
            BitRegister copy_bits = bits;
            if (measure) copy_bits[bit] = static_cast<std::uint8_t>(1 - major);
            if (auto ok = walk(context, i, std::move(copy), std::move(copy_bits), h, counts, ops); !ok) return ok;
            --context.live;
        }
        // Runs even when no shots split off, since the remaining shots have all read `major` and
        // later steps must see the collapsed state.
        if (auto ok = ops.collapse(branch, q, major); !ok) return ok;
        if (!measure && major == 1) {
            if (auto ok = ops.flip(branch, q); !ok) return ok;
        }
        s -= h;
        if (measure) bits[bit] = static_cast<std::uint8_t>(major);
    }
    // Different branches can end with the same key, so their shots are added together. Over all
    // leaves the counts sum to the shots the walk began with.
    counts.counts[key_of(bits, context.key_length)] += s;
    ++counts.leaves;
    return {};
}

// A branch set aside by `mixture`: its state and bits just after a split, the step to resume at,
// and the product of the outcome probabilities that led to it.
template <class State>
struct Pending {
    State state;
    BitRegister bits;
    std::uint64_t step = 0;
    double weight = 1.0;
};

// With `distribution`, every measurement branches, the final ones too, and each leaf adds its
// weight to the outcome of its first `key_length` bits instead of weighing observables.
struct LeafOutcomes {
    std::map<std::string, double>* distribution = nullptr;
    std::uint64_t key_length = 0;
};

// Follows one branch to the end of the program, then takes the most recently stacked one, until
// none is left. Each finished branch adds its weight to a distribution or its weighted
// expectations to the result. An explicit stack replaces recursion, so the number of splits along
// a path doesn't deepen the call stack.
template <class State>
Result<MixtureResult> mixture(std::span<const qasm::Step> steps, std::span<const qasm::Op> ops,
                              std::uint32_t declared_bits, State initial,
                              std::span<const std::vector<PauliTerm>> observables, std::uint64_t limit,
                              const BranchOps<State>& state_ops, LeafOutcomes outcomes = {}) {
    // With all flags false no measurement is skipped, which a distribution needs because every
    // recorded bit is part of its outcome.
    const std::vector<bool> flags = outcomes.distribution != nullptr ? std::vector<bool>(steps.size(), false)
                                                                     : later_use_flags(steps, ops);
    MixtureResult out;
    out.values.assign(observables.size(), 0.0);
    std::vector<Pending<State>> stack;
    stack.push_back({std::move(initial), BitRegister(bit_register_length(steps, declared_bits), 0), 0, 1.0});
    // Counts the branch in hand plus those on the stack, the number that `limit` applies to.
    std::uint64_t live = 1;
    while (!stack.empty()) {
        Pending<State> branch = std::move(stack.back());
        stack.pop_back();
        std::uint64_t i = branch.step;
        while (i < steps.size()) {
            const qasm::Step& step = steps[i];
            const bool final_measure = flags[i];
            ++i;
            switch (step.kind()) {
                case qasm::Step::Kind::Gate:
                    if (auto ok = state_ops.apply(branch.state, std::get<qasm::Step::Gate>(step.payload).op); !ok) {
                        return std::move(ok).take_error();
                    }
                    continue;
                case qasm::Step::Kind::JumpIf: {
                    const auto& jump = std::get<qasm::Step::JumpIf>(step.payload);
                    if (jump_taken(jump, branch.bits)) i = jump.target;
                    continue;
                }
                case qasm::Step::Kind::Goto:
                    i = std::get<qasm::Step::Goto>(step.payload).target;
                    continue;
                case qasm::Step::Kind::Measure:
                    // Nothing later uses this qubit or bit, so the measurement is passed over
                    // without a split and observables are weighed on the state before it.
                    if (final_measure) continue;
                    break;
                case qasm::Step::Kind::Reset:
                    break;
            }
            const bool measure = step.kind() == qasm::Step::Kind::Measure;
            const std::uint32_t q = measure ? std::get<qasm::Step::Measure>(step.payload).qubit
                                            : std::get<qasm::Step::Reset>(step.payload).qubit;
            const std::uint32_t bit = measure ? std::get<qasm::Step::Measure>(step.payload).bit : 0;
            auto p = state_ops.prob(branch.state, q);
            if (!p) return std::move(p).take_error();
            const double p1 = clamp01(*p);
            const double p0 = 1.0 - p1;
            int first = 0;
            // The negated comparisons also catch NaN. An outcome with probability of 1e-12 or less
            // is dropped, and the branch then keeps its full weight.
            if (!(p0 > 1e-12)) {
                if (!(p1 > 1e-12)) return fail("a measurement with no possible outcome");
                first = 1;
            }
            if (p0 > 1e-12 && p1 > 1e-12) {
                if (live >= limit) return fail(states_at_once_message(limit));
                ++live;
                // The copy becomes the outcome 0 and is followed at once; the original becomes the
                // outcome 1 and waits on the stack. With weight 0.5 and `p1` 0.25, the stacked
                // branch weighs 0.125 and the current one 0.375.
                State copy = branch.state;
                if (auto ok = state_ops.collapse(copy, q, 0); !ok) return std::move(ok).take_error();
                BitRegister copy_bits = branch.bits;
                if (measure) copy_bits[bit] = 0;
                if (auto ok = state_ops.collapse(branch.state, q, 1); !ok) return std::move(ok).take_error();
                if (measure) branch.bits[bit] = 1;
                // After the flip both halves of a reset have this qubit at 0, but they stay
                // separate branches, because other qubits entangled with it may differ between
                // them.
                if (!measure) {
                    if (auto ok = state_ops.flip(branch.state, q); !ok) return std::move(ok).take_error();
                }
                stack.push_back({std::move(branch.state), std::move(branch.bits), i, branch.weight * p1});
                branch.state = std::move(copy);
                branch.bits = std::move(copy_bits);
                branch.weight *= p0;
            } else {
                if (auto ok = state_ops.collapse(branch.state, q, first); !ok) return std::move(ok).take_error();
                if (!measure && first == 1) {
                    if (auto ok = state_ops.flip(branch.state, q); !ok) return std::move(ok).take_error();
                }
                if (measure) branch.bits[bit] = static_cast<std::uint8_t>(first);
            }
        }
        // Tested before counting, so 4096 leaves are accepted and the next one fails.
        if (out.leaves >= leaf_limit) {
            if (outcomes.distribution != nullptr) {
                return fail("this program's measurements branch " + std::to_string(leaf_limit) +
                            "+ ways, more than the exact distribution follows");
            }
            return fail("this program's measurements branch " + std::to_string(leaf_limit) +
                        "+ ways, more than the exact expectation values follow; ask for counts, whose shots split "
                        "only where they fall");
        }
        ++out.leaves;
        if (outcomes.distribution != nullptr) {
            (*outcomes.distribution)[key_of(branch.bits, outcomes.key_length)] += branch.weight;
            // The finished branch no longer counts, and the next one popped is already included in
            // `live`. With an empty stack the loop ends, so the count no longer matters.
            if (!stack.empty()) --live;
            continue;
        }
        for (std::size_t k = 0; k < observables.size(); ++k) {
            auto value = state_ops.expect(branch.state, observables[k]);
            if (!value) return std::move(value).take_error();
            // Branch weights add up to 1 apart from rounding, so this sum is the
            // probability-weighted mean over the branches.
            out.values[k] += *value * branch.weight;
        }
        if (!stack.empty()) --live;
    }
    return out;
}

Status apply_dense(StateVector& state, const SvOp& op) {
    // The op is checked against the state's qubit count before any amplitude is touched, and a
    // refusal is reduced to the common gate error.
    if (sv_check_op(state.n, op, 0)) return bad_gate();
    return sv_apply_op(state, op);
}

BranchOps<StateVector> sv_branch_ops(GateApply apply) {
    return {std::move(apply), prob_one, collapse_sv_qubit, flip_sv_qubit, sv_pauli_expectation};
}

// The lambda holds a span, not a copy of the gates, so the list must outlive the returned
// function. The callers here use it only within their own call.
GateApply dense_apply(std::span<const SvOp> gates) {
    return [gates](StateVector& state, std::uint64_t index) -> Status {
        if (index >= gates.size()) return bad_gate();
        return apply_dense(state, gates[index]);
    };
}

GateApply mixed_apply(std::span<const SvGate> gates) {
    return [gates](StateVector& state, std::uint64_t index) -> Status {
        if (index >= gates.size()) return bad_gate();
        // Plain ops share the dense path; a gate kept whole with its controls has its own check
        // and its own apply routine.
        if (const auto* op = std::get_if<SvOp>(&gates[index])) return apply_dense(state, *op);
        const auto& gate = std::get<SvControlledGate>(gates[index]);
        if (check_controlled_gate(state.n, gate, 0)) return bad_gate();
        return sv_apply_controlled(state, gate);
    };
}

BranchOps<Tableau> tableau_ops(std::span<const qasm::CliffordGateOps> gates) {
    BranchOps<Tableau> out;
    out.apply = [gates](Tableau& tableau, std::uint64_t index) { return apply_tableau_gate_at(tableau, gates, index); };
    out.prob = tableau_prob_one;
    // Passes the wanted outcome to the tableau's measurement, so a branch is steered to its result
    // instead of drawing one.
    out.collapse = [](Tableau& tableau, std::uint32_t q, int outcome) {
        return tableau_measure(tableau, q, static_cast<std::uint8_t>(outcome));
    };
    out.flip = tableau_flip_qubit;
    out.expect = [](const Tableau& tableau, std::span<const PauliTerm> terms) -> Result<double> {
        auto value = tableau_expectation(tableau, terms);
        if (!value) return fail(fmt_tableau_error(value.error()));
        return static_cast<double>(*value);
    };
    return out;
}

}  // namespace

std::string states_at_once_message(std::uint64_t limit) {
    return "this program's measurements branch into more states at once than the job's memory holds (it holds " +
           std::to_string(limit) + " at once); measure fewer qubits in the middle of the circuit, or use fewer qubits";
}

std::vector<bool> later_use_flags(std::span<const qasm::Step> steps, std::span<const qasm::Op> ops) {
    std::vector<bool> flags(steps.size(), false);
    std::set<std::uint32_t> qubits;
    std::set<std::uint32_t> bits;
    // Scanning backwards means the two sets hold just the qubits and bits used by later steps. For
    // measure q0 into b0, jump on b0, gate on q1, measure q1 into b1, the last measurement is
    // flagged and the first is not, because b0 is already in the set.
    for (std::size_t i = steps.size(); i-- > 0;) {
        const qasm::Step& step = steps[i];
        switch (step.kind()) {
            case qasm::Step::Kind::Gate: {
                const std::uint64_t op = std::get<qasm::Step::Gate>(step.payload).op;
                // An op index outside the list adds no qubits here; the gate's apply function
                // reports it when the step runs.
                if (op < ops.size()) qubits.insert(ops[op].qubits.begin(), ops[op].qubits.end());
                break;
            }
            case qasm::Step::Kind::Measure: {
                const auto& m = std::get<qasm::Step::Measure>(step.payload);
                flags[i] = !qubits.contains(m.qubit) && !bits.contains(m.bit);
                // Added after the flag is set, so a measurement doesn't block itself but does keep
                // an earlier one on the same qubit from being flagged.
                qubits.insert(m.qubit);
                break;
            }
            case qasm::Step::Kind::Reset:
                qubits.insert(std::get<qasm::Step::Reset>(step.payload).qubit);
                break;
            case qasm::Step::Kind::JumpIf: {
                const auto& jump = std::get<qasm::Step::JumpIf>(step.payload);
                bits.insert(jump.bits.begin(), jump.bits.end());
                break;
            }
            case qasm::Step::Kind::Goto:
                break;
        }
    }
    return flags;
}

std::uint64_t bit_register_length(std::span<const qasm::Step> steps, std::uint32_t declared_bits) {
    std::uint64_t length = declared_bits;
    for (const qasm::Step& step : steps) {
        if (const auto* m = std::get_if<qasm::Step::Measure>(&step.payload)) {
            // Widening before adding 1 keeps the highest 32-bit index from wrapping to 0. With 2
            // declared bits and a measurement into bit 4, the length is 5.
            length = std::max<std::uint64_t>(length, std::uint64_t{m->bit} + 1);
        } else if (const auto* jump = std::get_if<qasm::Step::JumpIf>(&step.payload)) {
            for (std::uint32_t b : jump->bits) length = std::max<std::uint64_t>(length, std::uint64_t{b} + 1);
        }
    }
    return length;
}

std::uint64_t sv_branch_limit(std::uint64_t memory_bytes, std::uint64_t shots, std::uint32_t n) {
    // Counts 16 bytes for each of the 2^n amplitudes; capping the shift at 40 keeps the product
    // inside 64 bits. The next line adds a 1/32 margin.
    const std::uint64_t w = std::uint64_t{16} << std::min<std::uint32_t>(n, 40);
    const std::uint64_t v = w + w / 32;
    // Sets aside 24 bytes per shot plus 2^28 bytes, in 128 bits so that a huge shot count can't
    // wrap. With 1 GiB, 1000 shots and 20 qubits, just under 768 MiB remains at 16.5 MiB per
    // state, which gives 46.
    unsigned __int128 reserved = static_cast<unsigned __int128>(shots) * 24 + (std::uint64_t{1} << 28);
    const std::uint64_t room = reserved >= memory_bytes ? 0 : memory_bytes - static_cast<std::uint64_t>(reserved);
    // At least one state is always granted, so a program that never splits is not refused by this
    // limit.
    return std::max<std::uint64_t>(1, room / v);
}

Result<double> prob_one(const StateVector& state, std::uint32_t qubit) {
    // A qubit out of range reads as a certain 0 here; the collapse that follows in both engines
    // then refuses it.
    if (qubit >= state.n) return 0.0;
    // Qubit 0 is the highest bit of the amplitude index: with 3 qubits its mask is 4 and that of
    // qubit 2 is 1.
    const std::uint64_t mask = std::uint64_t{1} << (state.n - 1 - qubit);
    return sv_par_blocks(state.re.size(), sv_one_weight(mask, state));
}

Status collapse_sv_qubit(StateVector& state, std::uint32_t qubit, int outcome) {
    if (qubit >= state.n) return bad_gate();
    const std::uint64_t mask = std::uint64_t{1} << (state.n - 1 - qubit);
    // The weight is measured afresh on the state and not taken from the caller, so the rescaling
    // matches the amplitudes that are kept. A weight of 0.25 gives a scale of 2. The negated test
    // below refuses zero and NaN before the division.
    auto p = sv_par_blocks(state.re.size(), sv_outcome_weight(mask, outcome == 1, state));
    if (!p) return std::move(p).take_error();
    if (!(*p > 0.0)) {
        return fail("qubit " + std::to_string(qubit) + " cannot read " + std::to_string(outcome));
    }
    const double scale = 1.0 / std::sqrt(*p);
    return sv_par_chunks(state.re, state.im, 1, sv_collapse_chunk(mask, outcome == 1, scale));
}

Status flip_sv_qubit(StateVector& state, std::uint32_t qubit) {
    return apply_dense(state, one_qubit_op(qubit, {0, 0}, {1, 0}, {1, 0}, {0, 0}));
}

Status dynamic_walk_sv(WalkContext& context, std::uint64_t start, StateVector branch, BitRegister bits,
                       std::uint64_t shots, BranchCounts& counts, std::span<const SvOp> gates) {
    return walk(context, start, std::move(branch), std::move(bits), shots, counts, sv_branch_ops(dense_apply(gates)));
}

Status dynamic_walk_sv_alt(WalkContext& context, std::uint64_t start, StateVector branch, BitRegister bits,
                           std::uint64_t shots, BranchCounts& counts, std::span<const SvGate> gates) {
    return walk(context, start, std::move(branch), std::move(bits), shots, counts, sv_branch_ops(mixed_apply(gates)));
}

Result<MixtureResult> dynamic_run_sv(std::span<const qasm::Step> steps, std::span<const qasm::Op> ops,
                                     std::uint32_t declared_bits, StateVector initial,
                                     std::span<const std::vector<PauliTerm>> observables,
                                     std::uint64_t branch_limit, std::span<const SvOp> gates) {
    return mixture(steps, ops, declared_bits, std::move(initial), observables, branch_limit, sv_branch_ops(dense_apply(gates)));
}

Result<std::map<std::string, double>> dynamic_distribution_sv(std::span<const qasm::Step> steps,
                                                              std::span<const qasm::Op> ops, std::uint32_t declared_bits,
                                                              StateVector initial, std::uint64_t branch_limit,
                                                              std::span<const SvOp> gates) {
    std::map<std::string, double> distribution;
    // No observables are passed, since leaves go into the map. Keys are cut to the declared bits,
    // so branches that differ only in higher bits add up under one outcome.
    auto run = mixture(steps, ops, declared_bits, std::move(initial), {}, branch_limit, sv_branch_ops(dense_apply(gates)),
                       LeafOutcomes{&distribution, declared_bits});
    if (!run) return std::move(run).take_error();
    return distribution;
}

Result<MixtureResult> dynamic_run_sv_alt(std::span<const qasm::Step> steps, std::span<const qasm::Op> ops,
                                         std::uint32_t declared_bits, StateVector initial,
                                         std::span<const std::vector<PauliTerm>> observables,
                                         std::uint64_t branch_limit, std::span<const SvGate> gates) {
    return mixture(steps, ops, declared_bits, std::move(initial), observables, branch_limit, sv_branch_ops(mixed_apply(gates)));
}

}  // namespace vop::dynamic

namespace vop::dynamic {

Status apply_tableau_gate_at(Tableau& tableau, std::span<const qasm::CliffordGateOps> gates, std::uint64_t index) {
    if (index >= gates.size()) return bad_gate();
    for (const CliffordGate& gate : gates[index].gates) {
        // Gates before the refused one have already changed the tableau, so after an error the
        // branch can't be used further.
        if (auto refused = tableau_apply(tableau, gate)) return fail(fmt_tableau_error(*refused));
    }
    return {};
}

Status dynamic_walk_tableau(WalkContext& context, std::uint64_t start, Tableau branch, BitRegister bits,
                            std::uint64_t shots, BranchCounts& counts, std::span<const qasm::CliffordGateOps> gates) {
    return walk(context, start, std::move(branch), std::move(bits), shots, counts, tableau_ops(gates));
}

Result<MixtureResult> dynamic_run_tableau(std::span<const qasm::Step> steps, std::span<const qasm::Op> ops,
                                          std::uint32_t declared_bits, Tableau initial,
                                          std::span<const std::vector<PauliTerm>> observables,
                                          std::span<const qasm::CliffordGateOps> gates) {
    // The limit is the fixed constant here, while the tableau walk takes its own from the context,
    // which the caller must set.
    return mixture(steps, ops, declared_bits, std::move(initial), observables, tableau_branch_limit,
                   tableau_ops(gates));
}

}  // namespace vop::dynamic
