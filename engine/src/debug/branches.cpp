/*
 * Builds the tree of a program's branching steps together with a flat list of leaves. branches()
 * opens the session and makes the starting walk; walk_tree then alternates between run_to_branch,
 * which evolves the walk up to the next choice, and prepare_child, which commits it to one
 * outcome. A path that runs out of steps goes to make_leaf, and the finished value climbs the
 * stack through branch_entry until a frame still holds a pending walk. State, tableau, classical
 * bits and weight travel together in Walk and must change together, while the leaves collect in
 * the shared Context.
 */
#include "debug/branches.hpp"

#include <cmath>
#include <deque>
#include <map>
#include <utility>

#include "debug/density.hpp"
#include "debug/lines.hpp"
#include "debug/report.hpp"
#include "debug/stepping.hpp"
#include "run/dynamic.hpp"
#include "catalog/run_method.hpp"
#include "sim/tableau/tableau.hpp"

namespace vop::debug {

namespace {

using qasm::Step;

// Applies to probabilities computed from the state, where rounding can leave a tiny remainder on
// an impossible outcome; the tableau walk compares exactly and does not use it.
constexpr double zero_probability = 1e-12;
// Bounds the bit strings written out per leaf; final_outcomes still reports how many there were.
constexpr std::size_t final_list_limit = 16;

// The number is spelled out in the text, so it has to change together with branch_leaf_limit.
constexpr const char* limit_message =
    "this program's measurements branch more than 1024 ways; step one path with outcomes instead";

std::string depth_message() {
    return "a path of this program meets more than " + std::to_string(branch_depth_limit) +
           " measurements in the middle; step one path with outcomes instead";
}

// Everything that belongs to one path from the start to its current step. Copying a Walk is what
// makes a second outcome possible, so anything a step changes has to live here and not in Context.
struct Walk {
    std::vector<std::uint8_t> bits;
    Json path = Json::array();
    std::vector<std::uint8_t> outcomes;
    // Final measurements passed so far, as (qubit, bit) pairs. They do not touch the state or the
    // bits; make_leaf reads them off the final distribution.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> finals;
    // Present only in a tableau walk, and then it receives the same gates, outcomes and flips as
    // state.
    std::optional<Tableau> tableau;
    DebugState state;
    std::uint64_t step = 0;
    double weight = 1.0;
    // Number of random outcomes taken in a tableau walk; the exact weight is 2 to the minus this
    // number.
    std::uint32_t halvings = 0;
};

// A branching step met by the walk, and how its outcomes stand.
struct BranchPoint {
    std::uint64_t step = 0;
    std::uint32_t qubit = 0;
    std::uint32_t bit = 0;
    bool measurement = true;
    double readout = 0.0;
    // Probabilities of the recorded outcomes 0 and 1, with the readout error already mixed in.
    double p[2] = {0.0, 0.0};
    bool random = false;  // tableau walk: both outcomes at 1/2
    // Outcomes worth following. A false entry is left out of the tree.
    bool explored[2] = {false, false};
};

// What a prepared child carries into its branch entry.
struct ChildTaken {
    std::uint8_t outcome = 0;
    double p = 0.0;
    double weight = 0.0;
    std::uint32_t halvings = 0;
};

// One branching step on the current path: its node, the entries finished so far, and the child
// being explored now. node receives its entries only when the frame is popped.
struct Frame {
    BranchPoint point;
    Json node;
    Json entries = Json::array();
    ChildTaken current;
    std::optional<Walk> pending;  // the walk before outcome 1, kept only when both are explored
};

struct Context {
    const DebugSession& session;
    bool tableau_walk = false;
    // In the order reached; a leaf's number is its index here, and the tree refers to it by that
    // number.
    Json leaves = Json::array();
};

Status tableau_gate(Tableau& tableau, const std::vector<qasm::CliffordGate>& gates) {
    for (const qasm::CliffordGate& gate : gates) {
        if (auto refused = tableau_apply(tableau, gate)) return fail(fmt_tableau_error(*refused));
    }
    return {};
}

// Runs the walk to its next branching step (true, with the point filled) or to the end (false).
Result<bool> run_to_branch(const Context& context, Walk& walk, BranchPoint& point) {
    const DebugSession& session = context.session;
    while (walk.step < session.steps.size()) {
        const std::uint64_t s = walk.step;
        const Step& step = session.steps[s];
        switch (step.kind()) {
            case Step::Kind::Gate: {
                // The same op number indexes the session's gates and clifford_ops, which keeps
                // state and tableau in step.
                const std::uint64_t op = std::get<Step::Gate>(step.payload).op;
                if (auto done = apply_debug_gate(walk.state, session, op); !done) return fail(done.error());
                if (walk.tableau) {
                    if (auto done = tableau_gate(*walk.tableau, (*session.clifford_ops)[op]); !done) {
                        return fail(done.error());
                    }
                }
                walk.step = s + 1;
                continue;
            }
            case Step::Kind::Measure: {
                const auto& m = std::get<Step::Measure>(step.payload);
                // Setting a final measurement aside keeps the tree small: ten final measurements
                // give one leaf with a distribution instead of up to 1024 leaves.
                if (s < session.final_flags.size() && session.final_flags[s]) {
                    walk.finals.emplace_back(m.qubit, m.bit);
                    walk.step = s + 1;
                    continue;
                }
                point = BranchPoint{};
                point.qubit = m.qubit;
                point.bit = m.bit;
                break;
            }
            case Step::Kind::Reset: {
                const std::uint32_t q = std::get<Step::Reset>(step.payload).qubit;
                // A density matrix can hold the mixture a reset leaves behind, so the path goes on
                // undivided. A pure state cannot, so there the reset becomes a branching step with
                // measurement set to false.
                if (auto* rho = std::get_if<DensityState>(&walk.state)) {
                    reset_density_qubit(*rho, q);
                    walk.step = s + 1;
                    continue;
                }
                point = BranchPoint{};
                point.qubit = q;
                point.measurement = false;
                break;
            }
            case Step::Kind::JumpIf: {
                const auto& jump = std::get<Step::JumpIf>(step.payload);
                // Conditions read the bits of this path, so two children of one measurement can go
                // on to different steps.
                walk.step = jump_taken(jump, walk.bits) ? jump.target : s + 1;
                continue;
            }
            case Step::Kind::Goto:
                walk.step = std::get<Step::Goto>(step.payload).target;
                continue;
        }
        point.step = s;
        const bool density = std::holds_alternative<DensityState>(walk.state);
        // Readout error counts only for a measurement on a density state with noise; a reset
        // records nothing that could be misread.
        point.readout = point.measurement && density && session.noise ? session.noise->readout : 0.0;
        const double p1 = exact_one_probability(walk.state, point.qubit);
        // A recorded 1 is either a true 0 misread or a true 1 read rightly. With p1 = 0.9 and
        // readout 0.1 this is 0.1 * 0.1 + 0.9 * 0.9 = 0.82, which leaves 0.18 for outcome 0.
        point.p[1] = (1.0 - p1) * point.readout + (1.0 - point.readout) * p1;
        point.p[0] = 1.0 - point.p[1];
        if (walk.tableau) {
            auto prob = tableau_prob_one(*walk.tableau, point.qubit);
            if (!prob) return fail(prob.error());
            // The tableau's answer is compared exactly: 0.5 opens both outcomes, while 0 or 1
            // opens just the certain one.
            point.random = *prob == 0.5;
            point.explored[0] = point.random || *prob == 0.0;
            point.explored[1] = point.random || *prob == 1.0;
        } else {
            point.explored[0] = point.p[0] > zero_probability;
            point.explored[1] = point.p[1] > zero_probability;
        }
        // walk.step still stands on the branching step here; prepare_child moves it on once an
        // outcome is chosen.
        return true;
    }
    return false;
}

// Commits the walk to outcome o of the point: projects the state, follows with the tableau, then
// updates weight, bits, outcomes and path, and steps past the point. The walk is changed in place,
// so a caller that needs the other outcome must copy it first.
Result<ChildTaken> prepare_child(const Context& context, Walk& walk, const BranchPoint& point, std::uint8_t o) {
    if (auto* rho = std::get_if<DensityState>(&walk.state)) {
        project_density_qubit(*rho, point.qubit, o, point.readout);
    } else if (auto done = project_debug_qubit(walk.state, point.qubit, o); !done) {
        return fail(done.error());
    }
    // A reset ends in 0 whatever was found. After projecting on 1 the qubit is flipped back, here
    // in the state and further down in the tableau.
    if (!point.measurement && o == 1) {
        if (auto done = flip_debug_qubit(walk.state, point.qubit); !done) return fail(done.error());
    }
    double p = point.p[o];
    if (walk.tableau) {
        if (point.random) {
            if (auto done = tableau_measure(*walk.tableau, point.qubit, o); !done) return fail(done.error());
            // The exact value replaces the one computed from the state, so rounding does not enter
            // the weights of a tableau walk.
            p = 0.5;
            walk.halvings += 1;
        } else {
            // A certain outcome leaves the tableau as it is, so there is nothing to measure and no
            // halving to count.
            p = 1.0;
        }
        if (!point.measurement && o == 1) {
            if (auto done = tableau_flip_qubit(*walk.tableau, point.qubit); !done) return fail(done.error());
        }
    }
    // Taken after p is settled, so the weight is the product of the probabilities along the path:
    // two random measurements in a tableau walk give 0.25.
    walk.weight *= p;
    if (point.measurement) {
        walk.bits[point.bit] = o;
        // A final reading of this bit made before is written over: the bit keeps this one.
        std::erase_if(walk.finals, [&](const auto& reading) { return reading.second == point.bit; });
    }
    walk.outcomes.push_back(o);
    Json entry = debug_step_text(context.session, point.step);
    entry["outcome"] = o;
    entry["p"] = run::json_number(p);
    walk.path.push_back(std::move(entry));
    walk.step = point.step + 1;
    return ChildTaken{o, p, walk.weight, walk.halvings};
}

// The leaf's distribution of bit strings over the state's basis and the final readings.
Json make_leaf(Context& context, const Walk& walk) {
    const DebugSession& session = context.session;
    const std::uint32_t n = session.program.num_qubits;
    std::vector<double> p;
    if (const auto* rho = std::get_if<DensityState>(&walk.state)) {
        const std::uint64_t dim = std::uint64_t{1} << n;
        double t = 0.0;
        // The diagonal of the density matrix, stored flat, holds the basis probabilities; the sum
        // is its trace, and dividing by it makes the leaf's distribution conditional on having
        // reached the leaf.
        for (std::uint64_t i = 0; i < dim; ++i) t += rho->vec.re[i * dim + i];
        p.resize(dim);
        for (std::uint64_t i = 0; i < dim; ++i) p[i] = rho->vec.re[i * dim + i] / t;
    } else {
        const auto squares = [&p](const std::vector<double>& re, const std::vector<double>& im) {
            double t = 0.0;
            p.resize(re.size());
            for (std::size_t i = 0; i < p.size(); ++i) {
                p[i] = re[i] * re[i] + im[i] * im[i];
                t += p[i];
            }
            for (double& v : p) v /= t;
        };
        if (const auto* vector = std::get_if<StateVector>(&walk.state)) {
            squares(vector->re, vector->im);  // read in place: no copy per leaf
        } else {
            const DoubleState doubles = state_as_doubles(walk.state);
            squares(doubles.re, doubles.im);
        }
    }
    const double r = session.noise ? session.noise->readout : 0.0;
    const std::size_t m = walk.finals.size();
    // With readout error each subset of misread final bits is gone through as a mask c: two final
    // measurements give four masks, and bit k of c says whether reading k is flipped.
    const std::uint64_t combos = r > 0.0 && m < 64 ? std::uint64_t{1} << m : 1;
    std::map<std::string, double> totals;
    std::vector<std::uint8_t> bits;
    for (std::size_t i = 0; i < p.size(); ++i) {
        // Written as a negated comparison so that a NaN is skipped as well.
        if (!(p[i] > 1e-24)) continue;
        for (std::uint64_t c = 0; c < combos; ++c) {
            bits = walk.bits;
            double w = p[i];
            for (std::size_t k = 0; k < m; ++k) {
                const auto [q, b] = walk.finals[k];
                const std::uint8_t flip = (c >> k) & 1;
                // Qubit 0 is the highest bit of the basis index: with three qubits, i = 4 (100)
                // reads 1 for qubit 0 and 0 for the others.
                const std::uint8_t read = static_cast<std::uint8_t>((i >> (n - 1 - q)) & 1);
                // Readings are applied in program order, so when two of them write the same bit
                // the later one stands. The flips of the earlier one then add up to its full
                // weight in totals.
                bits[b] = flip ^ read;
                if (r > 0.0) w *= flip ? r : 1.0 - r;
            }
            std::string key;
            key.reserve(session.program.num_bits);
            // The highest bit comes first in the text: with bit 0 set in a register of three, the
            // key is "001".
            for (std::uint32_t b = session.program.num_bits; b-- > 0;) key += b < bits.size() && bits[b] ? '1' : '0';
            // Several basis states can give the same bit string, for instance when a qubit is not
            // measured, so their weights are summed.
            totals[key] += w;
        }
    }
    std::vector<OutcomeProbability> kept;
    for (const auto& [key, total] : totals) {
        if (total > 1e-12) kept.push_back(OutcomeProbability{key, total});
    }
    // The order must be settled before the cut below, since only the first final_list_limit
    // entries are written.
    outcome_order(kept);
    Json final = Json::array();
    for (std::size_t k = 0; k < kept.size() && k < final_list_limit; ++k) {
        Json entry = Json::object();
        entry["bits"] = kept[k].outcome;
        entry["p"] = run::json_number(kept[k].probability);
        final.push_back(std::move(entry));
    }
    const std::uint64_t index = context.leaves.size();
    Json leaf = Json::object();
    leaf["leaf"] = index;
    leaf["path"] = walk.path;
    Json outcomes = Json::array();
    for (std::uint8_t o : walk.outcomes) outcomes.push_back(o);
    leaf["outcomes"] = std::move(outcomes);
    leaf["weight"] = run::json_number(walk.weight);
    leaf["final"] = std::move(final);
    leaf["final_outcomes"] = kept.size();
    if (context.tableau_walk) leaf["weight_exact"] = exact_weight_text(walk.halvings);
    context.leaves.push_back(std::move(leaf));
    // The tree gets this small reference while the full leaf stays in the list; branch_entry
    // recognises it by its "leaf" member.
    Json value = Json::object();
    value["leaf"] = index;
    return value;
}

// Wraps a finished value as one outcome of its parent. A leaf reference becomes "leaf" with its
// number; a deeper step is moved, not copied, under "then".
Json branch_entry(const Context& context, const ChildTaken& child, Json value) {
    Json entry = Json::object();
    entry["outcome"] = child.outcome;
    entry["p"] = run::json_number(child.p);
    entry["weight"] = run::json_number(child.weight);
    if (context.tableau_walk) {
        // In a tableau walk p is set to exactly 0.5 or 1.0, so this comparison is reliable.
        entry["p_exact"] = child.p == 0.5 ? "1/2" : "1";
        entry["weight_exact"] = exact_weight_text(child.halvings);
    }
    if (value.contains("leaf")) {
        entry["leaf"] = value["leaf"];
    } else {
        entry["then"] = std::move(value);
    }
    return entry;
}

// The whole tree from the starting walk, depth first, outcome 0 first.
Result<Json> walk_tree(Context& context, Walk walk) {
    // A deque never moves its frames: a vector growing would copy them, and a frame's finished
    // entries may hold a subtree thousands of levels deep, which nlohmann copies recursively.
    std::deque<Frame> stack;
    while (true) {
        BranchPoint point;
        auto branched = run_to_branch(context, walk, point);
        if (!branched) return fail(branched.error());
        Json value;
        if (*branched) {
            Frame frame;
            frame.point = point;
            frame.node = debug_step_text(context.session, point.step);
            // Prefers outcome 0, and takes 1 only when 0 is not explored.
            const int first = point.explored[0] ? 0 : 1;
            // Neither outcome is worth following, so the node closes with no branches and makes no
            // leaf.
            if (!point.explored[first]) {
                frame.node["branches"] = Json::array();
                value = std::move(frame.node);
            } else {
                // The stack holds one frame for each branching step on the current path, including
                // those with a single possible outcome, so its size is the depth.
                if (stack.size() >= branch_depth_limit) return fail(depth_message());
                if (context.leaves.size() >= branch_leaf_limit) return fail(limit_message);
                // The copy must come before prepare_child, which projects the state in place. With
                // one possible outcome no copy is made.
                if (first == 0 && point.explored[1]) frame.pending = walk;
                auto child = prepare_child(context, walk, point, static_cast<std::uint8_t>(first));
                if (!child) return fail(child.error());
                frame.current = *child;
                stack.push_back(std::move(frame));
                continue;
            }
        } else {
            value = make_leaf(context, walk);
        }
        // Hand the finished subtree up until a frame has its other outcome still to explore.
        while (true) {
            // No parent is left, so this value is the root; a program without branching steps
            // arrives here at once with a leaf reference.
            if (stack.empty()) return value;
            Frame& top = stack.back();
            // Must run before top.current is overwritten for outcome 1, because the entry
            // describes the child just finished.
            top.entries.push_back(branch_entry(context, top.current, std::move(value)));
            if (top.pending) {
                if (context.leaves.size() >= branch_leaf_limit) return fail(limit_message);
                // Goes back to the state before the measurement, then takes outcome 1; clearing
                // pending makes sure the frame is popped the next time.
                walk = std::move(*top.pending);
                top.pending.reset();
                auto child = prepare_child(context, walk, top.point, 1);
                if (!child) return fail(child.error());
                top.current = *child;
                break;
            }
            top.node["branches"] = std::move(top.entries);
            value = std::move(top.node);
            stack.pop_back();
        }
    }
}

}  // namespace

std::string exact_weight_text(std::uint32_t halvings) {
    if (halvings == 0) return "1";
    // 62 halvings still fit a 64-bit shift; three halvings give "1/8".
    if (halvings <= 62) return "1/" + std::to_string(std::uint64_t{1} << halvings);
    return "2^-" + std::to_string(halvings);
}

Result<Json> branches(const Json& args) {
    auto opened = open_debug_session(args);
    if (!opened) return fail(opened.error());
    const DebugSession& session = *opened;
    const std::uint32_t n = session.program.num_qubits;
    Context context{session};
    // Needs Clifford forms of the gates and a pure-state method; the density walk takes its
    // probabilities from the state.
    context.tableau_walk = session.clifford_ops.has_value() && session.method != DebugMethod::DensityMatrix;

    Walk walk;
    if (context.tableau_walk) {
        auto tableau = new_tableau(n);
        if (!tableau) return fail(fmt_tableau_error(tableau.error()));
        walk.tableau = std::move(*tableau);
    }
    auto state = initial_debug_state(session.method, n);
    if (!state) return fail(state.error());
    walk.state = std::move(*state);
    // The register length is derived from the steps as well as the declared bits, since jumps and
    // measurements index into it.
    walk.bits.assign(dynamic::bit_register_length(session.steps, session.program.num_bits), 0);

    auto root = walk_tree(context, std::move(walk));
    if (!root) return fail(root.error());
    double total = 0.0;
    for (const Json& leaf : context.leaves) {
        // Summed before the leaves are moved into the answer. A weight not held as a JSON number
        // is passed over, as get would throw on it.
        if (leaf["weight"].is_number()) total += leaf["weight"].get<double>();
    }
    Json out = Json::object();
    out["ok"] = true;
    out["method"] = debug_method_word(session.method);
    out["accuracy"] = method_accuracy(session.method);
    out["weights"] = context.tableau_walk
                         ? "exact: a noiseless Clifford program, each outcome's probability 1/2 or 1 by the stabilizer tableau"
                         : "computed from the state at each measurement, to the method's accuracy; an outcome below "
                           "1e-12 is rounding, not a branch";
    out["qubits"] = n;
    out["bits"] = session.program.num_bits;
    // The tree goes in last, in the place kept for it: an ordered object that grows copies its
    // members, and nlohmann copies a deep one recursively.
    out["tree"] = nullptr;
    out["leaves"] = std::move(context.leaves);
    out["total_weight"] = run::json_number(total);
    out["note"] =
        "a branch is one outcome of a measurement in the middle of the program (or a reset, on the state-vector "
        "methods); final measurements are not branched but given as each leaf's distribution";
    // When nothing branches, the root is a bare leaf reference, so the tree stays null and the
    // single leaf tells the whole result.
    if (!root->contains("leaf")) out["tree"] = std::move(*root);
    return out;
}

}  // namespace vop::debug
