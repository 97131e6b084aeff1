/*
 * Runs a compile pass and decides by the engine's own comparison whether its output may replace
 * the circuit it was given. check_pass tests the input gate set, runs the pass, tests the form and
 * gate set of its output, and then picks one comparison: dense_check when the pass declares a
 * fidelity bound, ladder_check when it does not. Both write the distance to be spent into the
 * PassResult and return a JSON record whose verdict settles which circuit goes back. Malformed
 * output is an error, while output that fails a comparison is only rejected.
 */
#include "pipeline/check.hpp"

#include <cmath>
#include <string>
#include <vector>

#include "compile/circuit_qasm.hpp"
#include "compile/program_text.hpp"
#include "core/double_text.hpp"
#include "equiv/ladder/gate_lists.hpp"
#include "equiv/ladder/ladder.hpp"
#include "qasm/unroll/coded_message.hpp"
#include "synth/mat.hpp"
#include "synth/steps.hpp"

namespace vop {

namespace {

using Json = nlohmann::ordered_json;
using qasm::GateKind;
using qasm::Op;

bool in_basis(const Op& op) {
    switch (op.kind) {
        case GateKind::X: case GateKind::Y: case GateKind::Z: case GateKind::H: case GateKind::S:
        case GateKind::Sdg: case GateKind::T: case GateKind::Tdg: case GateKind::Rz: case GateKind::Cx:
        case GateKind::Cz: case GateKind::Swap:
            return true;
        default:
            return false;
    }
}

bool in_clifford_t(const Op& op) {
    // An rz counts only when its angle is a whole number of quarter turns as synth::quarter_turns
    // reads it; the empty test keeps params[0] from being read when there is none.
    if (op.kind == GateKind::Rz) return !op.params.empty() && synth::quarter_turns(op.params[0]).whole;
    return in_basis(op);
}

// JSON has no infinity or not-a-number, so such values are written as null.
Json number_or_null(double value) { return std::isfinite(value) ? Json(value) : Json(); }

std::string exponent(double value) { return double_shortest_exponent_text(value); }

std::string coded(std::string message) { return qasm::with_code("J064", std::move(message)); }

// The first malformed gate of the output, or nothing.
Status check_gates(const std::string& name, std::span<const Op> ops, std::uint32_t n) {
    for (const Op& op : ops) {
        // The range test comes first because the text writer and the unitaries below take the
        // qubit numbers as given.
        for (std::size_t i = 0; i < op.qubits.size(); ++i) {
            if (op.qubits[i] >= n) {
                return fail(coded("the pass " + name + " gave a gate on qubit " + std::to_string(op.qubits[i]) +
                                  " of a " + std::to_string(n) + "-qubit program"));
            }
        }
        // Compares each qubit with those before it, so a gate like cx on qubits 1 and 1 is caught
        // at i = 1, j = 0.
        for (std::size_t i = 0; i < op.qubits.size(); ++i) {
            for (std::size_t j = 0; j < i; ++j) {
                if (op.qubits[i] == op.qubits[j]) {
                    return fail(coded("the pass " + name + " gave a " + std::string(qasm::gate_kind_name(op.kind)) +
                                      " on one qubit twice"));
                }
            }
        }
    }
    // The gates are written without measurements or classical bits. Only the parse and the gate
    // count are tested here; whether the circuit still does the same is left to the comparison
    // that follows.
    const std::string text = write_circuit_qasm(ops, n, {}, 0);
    auto read = program_from_qasm(text);
    if (!read || read->ops.size() != ops.size()) {
        return fail(coded("the pass " + name + " gave gates that do not read back as the same circuit"));
    }
    return {};
}

Json dense_check(PassResult& out, std::span<const Op> before, const PassArgs& args, double bound) {
    const std::uint32_t n = args.qubits;
    const std::size_t total = before.size() + out.ops.size();
    Json check = Json::object();
    // The cost grows as 4^n per gate, and the gates of both circuits count. At 8 qubits that is
    // 65536 per gate, so up to 3051 gates in total are compared densely; beyond that the output is
    // rejected, not passed unchecked.
    if (n > 8 || std::pow(4.0, n) * static_cast<double>(total) > 2e8) {
        check["how"] = "the dense unitaries of the circuit before and after";
        check["verdict"] = "rejected";
        check["why"] = std::to_string(n) + " qubits and " + std::to_string(total) +
                       " gates: wider than the dense check runs (8 qubits)";
        check["by"] = "engine";
        out.distance = 0.0;
        return check;
    }
    check["how"] = "the dense unitaries of the circuit before and after, their operator-norm distance up to a global phase";
    check["by"] = "engine";
    auto u_after = synth::circuit_unitary(n, out.ops);
    auto u_before = synth::circuit_unitary(n, {before.begin(), before.end()});
    if (!u_after || !u_before) {
        check["verdict"] = "rejected";
        check["why"] = !u_after ? u_after.error() : u_before.error();
        out.distance = 0.0;
        return check;
    }
    const double d = synth::distance_up_to_phase(*u_after, *u_before);
    // What earlier passes have left of the budget. The distance must meet both limits: with
    // epsilon 1e-3, 4e-4 spent and a bound of 8e-4, a distance of 7e-4 meets the bound but not the
    // 6e-4 left.
    const double left = args.options.epsilon - args.spent;
    check["distance"] = number_or_null(d);
    check["max_distance"] = number_or_null(bound);
    // Zero until the output is accepted, so a rejected pass spends nothing whatever distance it
    // reported itself.
    out.distance = 0.0;
    // Not-a-number distances fail both comparisons the wrong way round; refuse them outright.
    if (!(d <= bound)) {
        check["verdict"] = "rejected";
        check["why"] = "the output is " + exponent(d) + " from the circuit before, more than the pass's bound " +
                       exponent(bound);
    } else if (!(d <= left)) {
        check["verdict"] = "rejected";
        check["why"] = "the output is " + exponent(d) + " from the circuit before, more than the " + exponent(left) +
                       " left of the compile's budget";
    } else {
        // Even an "exact" verdict hands on its tiny distance, so rounding is still added to what
        // the compile has spent.
        check["verdict"] = d <= 1e-12 ? "exact" : "approximate";
        out.distance = d;
    }
    return check;
}

// The ladder's basis-state rung accepts overlaps down to its floor and phases within its
// tolerance, so what it lets through is measured on the dense unitaries (its rung runs only
// where they fit) and spent; 1e-12 and less counts as exact, as in the dense check.
double measured_past_the_floor(std::span<const Op> before, const std::vector<Op>& after, std::uint32_t n) {
    auto u_after = synth::circuit_unitary(n, after);
    auto u_before = synth::circuit_unitary(n, {before.begin(), before.end()});
    if (!u_after || !u_before) return 2.0;  // nothing to measure by: the most two unitaries can differ
    const double d = synth::distance_up_to_phase(*u_after, *u_before);
    // Without this a not-a-number distance would fail the comparison below and come out as 0, that
    // is, as exact.
    if (std::isnan(d)) return 2.0;
    return d > 1e-12 ? d : 0.0;
}

Json ladder_check(std::span<const Op> before, PassResult& out, std::uint32_t n) {
    const Json o = equiv::check_equivalence(equiv::program_of_ops({before.begin(), before.end()}, n),
                                            equiv::program_of_ops(out.ops, n));
    // Both fields are looked up defensively: a missing or non-string entry becomes "none" or an
    // empty string, which matches no accepting case below and so ends in rejection.
    const auto how_at = o.find("how");
    const std::string how = how_at != o.end() && how_at->is_string() ? how_at->get<std::string>() : "none";
    const auto verdict_at = o.find("verdict");
    const std::string said =
        verdict_at != o.end() && verdict_at->is_string() ? verdict_at->get<std::string>() : std::string();
    // Rejection is the default, and only the two tests below can lift it.
    std::string verdict = "rejected";
    out.distance = 0.0;
    // Past the rounding the exact rung says "approximately equivalent": measured and spent alike.
    if ((said == "equivalent" || said == "approximately equivalent") && how == "exact") {
        // The measured distance is not held against the budget here; compile_program does that
        // once the passes have run. An unmeasurable pair therefore counts as 2 there.
        out.distance = measured_past_the_floor(before, out.ops, n);
        verdict = out.distance > 0.0 ? "approximate" : "exact";
    }
    // These two rungs argue from the gates themselves, so there is no distance to spend and it
    // stays 0.
    if (said == "equivalent" && (how == "rewrites" || how == "tableau")) verdict = "proof";
    Json check = Json::object();
    check["how"] = "the whole circuit against the circuit before, by the equivalence ladder (" + how + ")";
    check["verdict"] = verdict;
    check["by"] = "engine";
    check["ladder"] = o;
    if (out.distance > 0.0) check["distance"] = out.distance;
    if (verdict == "rejected") {
        if (said == "different") {
            check["why"] = "the output is not the circuit before";
        } else if (said == "equivalent") {
            check["why"] = "the ladder found the two equal on random inputs alone, which is evidence, not a check a "
                           "compile certifies";
        } else {
            const auto why = o.find("why");
            check["why"] = "the ladder does not decide it: " +
                           (why != o.end() && why->is_string() ? why->get<std::string>() : std::string());
        }
    }
    return check;
}

}  // namespace

// An empty circuit is admitted by each set.
bool basis_admits(PassBasis basis, std::span<const Op> ops) {
    if (basis == PassBasis::Any) return true;
    for (const Op& op : ops) {
        if (!(basis == PassBasis::Basis ? in_basis(op) : in_clifford_t(op))) return false;
    }
    return true;
}

PassOutput check_pass(const CompilePass& pass, const PassArgs& args) {
    const PassBasis takes = pass.takes();
    // Tested before the run, so the pass is not called on gates it does not take; the circuit
    // comes back as skipped.
    if (takes != PassBasis::Any && !basis_admits(takes, args.ops)) {
        return skip_pass(args.ops, std::string("the circuit holds gates outside what the pass takes (") +
                                       pass_basis_name(takes) + ")");
    }
    auto ran = pass.run(args);
    if (!ran) return ran;
    PassResult out = std::move(ran).value();
    const std::string name = pass.name();
    // A failure here goes up as an error and ends the compile, unlike the gate-set test below,
    // which only rejects. It also has to precede the comparisons, which build on valid qubit
    // numbers.
    if (auto formed = check_gates(name, out.ops, args.qubits); !formed) return fail(formed.error());
    // The pass's own account is kept under "said" for the record and has no part in the verdict.
    const Json said = out.check;
    const PassBasis gives = pass.gives();
    if (gives != PassBasis::Any && !basis_admits(gives, out.ops)) {
        PassResult rejected = reject_pass(args.ops, "the gates it gives, against what it declares",
                                          std::string("its output holds gates outside what it declares it gives (") +
                                              pass_basis_name(gives) + ")");
        rejected.check["by"] = "engine";
        return rejected;
    }
    const std::optional<double> bound = pass.fidelity_bound();
    Json check;
    if (bound) {
        check = dense_check(out, args.ops, args, *bound);
    } else {
        check = ladder_check(args.ops, out, args.qubits);
    }
    if (!said.is_null()) check["said"] = said;
    // A fresh result, so that beyond the gates, distance and check nothing the pass filled in
    // travels on.
    PassResult answer;
    const bool rejected = check["verdict"] == "rejected";
    if (rejected) {
        // The caller gets the input circuit back, with distance 0 to match, since nothing changed.
        answer.ops.assign(args.ops.begin(), args.ops.end());
    } else {
        answer.ops = std::move(out.ops);
    }
    answer.distance = rejected ? 0.0 : out.distance;
    answer.check = std::move(check);
    return answer;
}

}  // namespace vop
