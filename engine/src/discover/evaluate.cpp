/*
 * Judges a candidate program against a prepared specification at each of its sizes, and works out
 * its cost, axes and strength. evaluate_candidate runs evaluate_pass with the rules enforced; only
 * if a rule is broken does it run a second pass without them, to learn whether the program would
 * otherwise have verified. A pass stops at the first failure and keeps the size records gathered
 * so far. Cost and axes are filled in only once every size has been found equivalent.
 */
#include "discover/evaluate.hpp"

#include <algorithm>
#include <cmath>
#include <set>

#include "equiv/critique/figures.hpp"
#include "equiv/ladder/ladder.hpp"
#include "equiv/ladder/same_state.hpp"
#include "qasm/elab.hpp"
#include "qasm/lex.hpp"
#include "qasm/library.hpp"

namespace vop::discover {

namespace {

std::string outcome_text(const Json& outcome, const char* member, const char* otherwise) {
    if (outcome.is_object()) {
        const auto it = outcome.find(member);
        if (it != outcome.end() && it->is_string()) return it->get<std::string>();
    }
    return otherwise;
}

// A measure that is absent or not a number counts as 0, so it adds nothing to the cost instead of
// failing the evaluation.
double measure_value(const Json& measures, const std::string& name) {
    const auto it = measures.find(name);
    if (it == measures.end() || !it->is_number()) return 0.0;
    return it->get<double>();
}

// Axes are unsigned whole numbers: a negative, fractional or missing measure gives 0.
std::uint64_t axis_value(const Json& measures, const std::string& name) {
    const auto it = measures.find(name);
    if (it == measures.end()) return 0;
    if (it->is_number_unsigned()) return it->get<std::uint64_t>();
    if (it->is_number_integer() && it->get<std::int64_t>() >= 0) return static_cast<std::uint64_t>(it->get<std::int64_t>());
    return 0;
}

std::string qubit_list_text(const std::vector<std::uint32_t>& qubits) {
    std::string out = "[";
    for (std::size_t i = 0; i < qubits.size(); ++i) {
        if (i > 0) out += ", ";
        out += std::to_string(qubits[i]);
    }
    return out + "]";
}

// The name the source writes a gate of this kind by (`u3`, `cnot`), the first such word; the
// standard name when the source writes none (a gate that a definition's body calls).
std::string evaluate_written_gate_name(std::string_view source, qasm::GateKind kind) {
    if (auto tokens = qasm::qasm_lex(source)) {
        for (const qasm::Token& token : *tokens) {
            if (token.kind != qasm::TokenKind::Identifier) continue;
            // Words are matched by gate kind, not by spelling, so when a source writes one kind
            // under two names the earlier one is reported for every gate of that kind.
            const auto named = qasm::gate_kind_from_name(token.text.view());
            if (named && named->kind == kind) return std::string(token.text.view());
        }
    }
    return std::string(qasm::gate_kind_qasm_name(kind));
}

// The first rule the program breaks: the break and its text, the gate named as the source writes it.
std::optional<std::pair<Json, std::string>> first_broken_rule(const PreparedSpec& prepared, const qasm::Program& program,
                                                              std::string_view source) {
    if (prepared.gates && !program.ops.empty()) {
        // A gate is allowed by any name that writes it: `u3` allows what `u3`, `u` and `U` write.
        std::set<qasm::GateKind> allowed_kinds;
        // A listed name that is not a known gate adds no kind here, but it can still allow a gate
        // through the comparison with the standard name below.
        for (const std::string& g : *prepared.gates)
            if (const auto named = qasm::gate_kind_from_name(g)) allowed_kinds.insert(named->kind);
        for (const qasm::Op& op : program.ops) {
            const std::string name(qasm::gate_kind_qasm_name(op.kind));
            // Either match is enough: the gate's standard name is in the list, or some listed name
            // stands for the same kind.
            if (prepared.gates->count(name) != 0 || allowed_kinds.count(op.kind) != 0) continue;
            const std::string written = evaluate_written_gate_name(source, op.kind);
            std::string allowed;
            for (const std::string& g : *prepared.gates) {
                if (!allowed.empty()) allowed += ", ";
                allowed += g;
            }
            return std::pair{Json{{"kind", "gates"}, {"gate", written}},
                             "it uses `" + written + "`, which the specification does not allow (allowed: " + allowed +
                                 ")"};
        }
    }
    if (prepared.spec.connectivity == Connectivity::line) {
        for (const qasm::Op& op : program.ops) {
            if (op.qubits.size() < 2) continue;
            const auto [lo, hi] = std::minmax_element(op.qubits.begin(), op.qubits.end());
            // Distinct qubits are contiguous when their span equals their count less one, in
            // whatever order the gate lists them. Qubits [3, 1, 2] span 2 for a count of 3 and
            // pass; [0, 2] span 2 for a count of 2 and break the rule.
            if (static_cast<std::uint64_t>(*hi - *lo) == op.qubits.size() - 1) continue;
            return std::pair{Json{{"kind", "connectivity"}},
                             "`" + std::string(qasm::gate_kind_qasm_name(op.kind)) + "` acts on qubits " +
                                 qubit_list_text(op.qubits) + ", which are not neighbours on the line"};
        }
    }
    return std::nullopt;
}

// Only the verdict and its reason change, so the size records already in the evaluation survive
// into the failed one.
Evaluation failed(Evaluation e, std::string failure) {
    e.verified = false;
    e.failure = std::move(failure);
    return e;
}

}  // namespace

// Ranks how a check reached its verdict, higher being stronger. A word not listed, including the
// "none" used when the check gives no method, ranks 0.
int strength_rank(std::string_view how) {
    if (how == "exact" || how == "state" || how == "tableau" || how == "rewrites") return 2;
    if (how == "random") return 1;
    return 0;
}

// Runs one pass over the sizes. `broke` is set only when an enforced rule is broken, which lets
// evaluate_candidate tell that failure from the others.
PassResult evaluate_pass(const PreparedSpec& prepared, std::string_view source, bool enforce_rules,
                         const StopAsked& stop_asked) {
    PassResult out;
    Evaluation& e = out.evaluation;
    auto declared = qasm::integer_inputs(source);
    if (!declared) {
        out.evaluation = failed(std::move(e), "it does not read: " + declared.error());
        return out;
    }
    std::vector<std::string> taken = *declared;
    std::sort(taken.begin(), taken.end());
    // Sorting and removing duplicates turns declarations n, k, n into k, n. The comparison with
    // `given` goes element by element, so it relies on spec.inputs yielding its names once each
    // and in sorted order.
    taken.erase(std::unique(taken.begin(), taken.end()), taken.end());
    std::vector<std::string> given;
    for (const auto& [name, values] : prepared.spec.inputs) given.push_back(name);
    if (taken != given) {
        out.evaluation = failed(std::move(e), "it takes inputs " + name_set_text(taken) +
                                                  ", and the specification gives values for " + name_set_text(given));
        return out;
    }
    std::optional<std::string> strength;
    for (const Size& size : prepared.sizes) {
        if (stop_now(stop_asked)) {
            out.evaluation = failed(std::move(e), stopped_message);
            return out;
        }
        const std::string label = size_label(size.inputs);
        auto program = qasm::qasm_read_with_inputs(source, size.inputs);
        if (!program) {
            out.evaluation = failed(std::move(e), "at " + label + ": it does not read: " + program.error());
            return out;
        }
        // The rules are tested before the equivalence check, so a program that breaks one at this
        // size is turned away without that work.
        if (auto broken = first_broken_rule(prepared, *program, source); broken && enforce_rules) {
            out.broke = std::move(broken->first);
            out.evaluation = failed(std::move(e), "at " + label + ": " + broken->second);
            return out;
        }
        // The check reads the stop inside its loops: a wide size stops at once, not at its end.
        const Json outcome = prepared.spec.task == Task::prepares
                                 ? equiv::check_same_state(*program, size.reference, stop_asked)
                                 : equiv::check_equivalence(*program, size.reference, stop_asked);
        // A stop may have cut the check short, so its outcome is dropped here before it can be
        // recorded as a verdict on the program.
        if (stop_now(stop_asked)) {
            out.evaluation = failed(std::move(e), stopped_message);
            return out;
        }
        Json record = Json::object();
        Json inputs = Json::object();
        for (const auto& [name, value] : size.inputs) inputs[name] = value;
        record["inputs"] = std::move(inputs);
        const std::string verdict = outcome_text(outcome, "verdict", "unchecked");
        const std::string how = outcome_text(outcome, "how", "none");
        record["verdict"] = verdict;
        record["how"] = how;
        record["measures"] = equiv::critique_analyse(*program);
        // The record is added before the verdict is tested, so a failed evaluation still shows the
        // size that failed, with its measures.
        e.sizes.push_back(std::move(record));
        if (verdict != "equivalent") {
            out.evaluation = failed(std::move(e), "at " + label + ": " + verdict + " (" + how +
                                                      "): " + outcome_text(outcome, "why", ""));
            return out;
        }
        // The whole evaluation is only as strong as its weakest size: "exact", "random", "tableau"
        // gives "random". On equal rank the earlier word stays.
        if (!strength || strength_rank(how) < strength_rank(*strength)) strength = how;
    }
    // The cost is the weighted sum of measures added over all sizes: with one weight of 2 and
    // measures 3 and 5, it is 6 + 10 = 16. Starting from -0.0 leaves the first addend exactly as
    // it is, even a negative zero, which 0.0 would turn positive.
    double total = -0.0;
    for (const Json& record : e.sizes) {
        const Json& m = record["measures"];
        double sum = -0.0;
        for (const auto& [name, weight] : prepared.spec.cost) sum += weight * measure_value(m, name);
        total += sum;
    }
    // Unlike the cost, the axes are read from the last size alone.
    const Json& last = e.sizes.back()["measures"];
    e.verified = true;
    e.strength = strength;
    e.cost = total;
    e.axes = std::pair{axis_value(last, prepared.spec.axes.first), axis_value(last, prepared.spec.axes.second)};
    return out;
}

// The strict result is what is returned in every case, so a program that breaks a rule stays
// unverified even when the relaxed pass succeeds. That success is only attached as `aberration`,
// with the rule broken and the cost, axes and strength reached without it. If the relaxed pass
// fails or is stopped, nothing is attached.
Evaluation evaluate_candidate(const PreparedSpec& prepared, std::string_view source, const StopAsked& stop_asked) {
    PassResult strict = evaluate_pass(prepared, source, true, stop_asked);
    if (!strict.broke) return std::move(strict.evaluation);
    PassResult relaxed = evaluate_pass(prepared, source, false, stop_asked);
    if (relaxed.evaluation.verified) {
        const Evaluation& r = relaxed.evaluation;
        Json aberration = Json::object();
        aberration["rule"] = *strict.evaluation.failure;
        aberration["broke"] = std::move(*strict.broke);
        aberration["cost"] = cost_json(*r.cost);
        aberration["axes"] = Json::array({r.axes->first, r.axes->second});
        aberration["strength"] = r.strength ? Json(*r.strength) : Json(nullptr);
        strict.evaluation.aberration = std::move(aberration);
    }
    return std::move(strict.evaluation);
}

// JSON has no form for infinity or NaN, so such a cost becomes null.
Json cost_json(double cost) { return std::isfinite(cost) ? Json(cost) : Json(nullptr); }

// Members without a value are left out instead of written as null, so a reader must test for their
// presence. `verified` and `sizes` are written every time, and `cost` can be present yet null when
// it is not finite.
Json evaluation_json(const Evaluation& e) {
    Json out = Json::object();
    out["verified"] = e.verified;
    if (e.strength) out["strength"] = *e.strength;
    if (e.failure) out["failure"] = *e.failure;
    out["sizes"] = Json::array();
    for (const Json& s : e.sizes) out["sizes"].push_back(s);
    if (e.cost) out["cost"] = cost_json(*e.cost);
    if (e.axes) out["axes"] = Json::array({e.axes->first, e.axes->second});
    if (e.aberration) out["aberration"] = *e.aberration;
    return out;
}

}  // namespace vop::discover
