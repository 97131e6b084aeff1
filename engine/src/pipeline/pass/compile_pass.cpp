/*
 * Holds the table of built-in passes and turns a pass name into a call with the error budget that
 * pass may use. A BuiltinPass is only data: its descriptor and its run come back here by name, so
 * the name is what ties the pass table, the text table and the dispatch together. The two helpers
 * at the end build the answers that leave the gates as they were, one for a pass that declines and
 * one for a failed check.
 */
#include "pipeline/pass/compile_pass.hpp"

#include <array>
#include <cmath>
#include <limits>

#include "pipeline/pass/approximate.hpp"
#include "pipeline/pass/dd.hpp"
#include "pipeline/pass/lower.hpp"
#include "pipeline/pass/phase_fold.hpp"
#include "pipeline/pass/resynth_1q.hpp"
#include "pipeline/pass/resynth_2q.hpp"
#include "pipeline/pass/simplify.hpp"
#include "pipeline/pass/twirl.hpp"
#include "catalog/run_method.hpp"

namespace vop {

namespace {

// A name added here also needs a branch in run_builtin_pass, or running it fails, and a row in
// kDoes, or its descriptor is empty. Callers get a view of this array, which is why it has static
// storage.
const std::array<BuiltinPass, 8> kPasses = {
    BuiltinPass("lower", PassBasis::Any, PassBasis::Basis, 1e-12),
    BuiltinPass("simplify", PassBasis::Any, PassBasis::Any, std::nullopt),
    BuiltinPass("phase_fold", PassBasis::Any, PassBasis::Any, std::nullopt),
    BuiltinPass("resynth_1q", PassBasis::Any, PassBasis::Any, 1e-12),
    BuiltinPass("resynth_2q", PassBasis::Any, PassBasis::Any, 1e-9),
    BuiltinPass("approximate", PassBasis::Basis, PassBasis::CliffordT, 0.5),
    BuiltinPass("twirl", PassBasis::Any, PassBasis::Any, std::nullopt),
    BuiltinPass("dd", PassBasis::Any, PassBasis::Any, std::nullopt),
};

struct Does {
    std::string_view name;
    const char* does;
};

// Searched by name and not by position, so the rows need not follow the order of kPasses.
constexpr std::array<Does, 8> kDoes = {{
    {"lower", "every gate in the basis h x y z s sdg t tdg cx cz swap rz, each decomposition checked against its "
              "gate's matrix"},
    {"simplify", "the engine's rewrites (cancel, merge, conjugate, carry past), each checked on the qubits it touches"},
    {"phase_fold", "phase gates on one parity merged into one, checked by recomputing the phase polynomial"},
    {"resynth_1q", "each run of one-qubit gates written again when shorter: Clifford+T runs in normal form (fewest T), "
                   "others as one rotation"},
    {"resynth_2q", "each block on one pair of qubits written again with at most three CNOTs (KAK) when that uses fewer"},
    {"approximate", "every rotation off the multiples of π/4 written as a Clifford+T word within its share of the ε "
                    "budget"},
    {"twirl", "each two-qubit Clifford gate framed by a seeded random Pauli and its image through the gate: the same "
              "gate, its noise made Pauli on average"},
    {"dd", "a dynamical-decoupling sequence (xx or xy4) in each window where a qubit idles long enough, spread across "
           "the window"},
}};

}  // namespace

const char* pass_basis_name(PassBasis basis) {
    switch (basis) {
        case PassBasis::Any: return "any";
        case PassBasis::Basis: return "basis";
        case PassBasis::CliffordT: break;
    }
    return "clifford_t";
}

std::string BuiltinPass::version() const { return std::string(run::plugin_version); }

nlohmann::ordered_json BuiltinPass::descriptor() const { return pass_descriptor(name_); }

PassOutput BuiltinPass::run(const PassArgs& args) const { return run_builtin_pass(name_, args); }

std::span<const BuiltinPass> builtin_passes() { return kPasses; }

nlohmann::ordered_json pass_descriptor(std::string_view name) {
    for (const Does& entry : kDoes) {
        if (entry.name == name) return nlohmann::ordered_json{{"does", entry.does}};
    }
    return nlohmann::ordered_json::object();
}

namespace {

// A hair under what is left of `share`, so that the compile's own sum of the distances stays
// within ε through the rounding of the additions.
double compile_pass_left_of(const PassArgs& args, double share) {
    const double epsilon = args.options.epsilon;
    // For ε = 1e-3 the hair is 1e-12. An infinite ε would make the hair infinite too and the
    // difference NaN, so it is then 0 and the allowance stays infinite while the spent distance is
    // finite.
    const double hair = std::isfinite(epsilon) ? 1e-9 * std::fabs(epsilon) : 0.0;
    return share - args.spent - hair;
}

}  // namespace

PassOutput run_builtin_pass(std::string_view name, const PassArgs& args) {
    const double allowance = pass_allowance(args);
    // In "clifford_t" the words are what the basis needs, so lowering rounds onto them while the
    // whole budget left allows; a rotation near a multiple of π/4 whose rounding does not fit is
    // kept for the approximation, which writes it within its share from its residual.
    if (name == "lower") {
        return lower_pass(args.ops, args.options.basis == CompileBasis::CliffordT
                                        ? compile_pass_left_of(args, args.options.epsilon)
                                        : allowance);
    }
    if (name == "simplify") return simplify_pass(args.ops, allowance);
    if (name == "phase_fold") return phase_fold_pass(args.ops, args.qubits, allowance);
    if (name == "resynth_1q") return prove_one_qubit_runs(args.qubits, args.ops, args.options.basis, allowance);
    if (name == "resynth_2q") {
        return resynthesise_two_qubit_blocks(args.qubits, args.ops, args.options.basis, allowance);
    }
    // Takes ε and the spent distance themselves, not the allowance, because the half that
    // pass_allowance holds back in "clifford_t" is meant for this pass.
    if (name == "approximate") return approximate_pass(args.ops, args.options.epsilon, args.spent);
    if (name == "twirl") return twirl_pass(args.ops, args.qubits, args.options.twirl.value_or(1));
    if (name == "dd") {
        // Anything other than Xy4 runs as Xx.
        const bool xy4 = args.options.dd == DecouplingSequence::Xy4;
        return dd_pass(args.ops, args.qubits, xy4 ? DecouplingSequence::Xy4 : DecouplingSequence::Xx);
    }
    // Reached when a registered name has no branch above; the error ends the compile.
    return fail("no pass " + std::string(name));
}

double pass_allowance(const PassArgs& args) {
    const double epsilon = args.options.epsilon;
    // With ε = 0.01 and 0.001 spent, a pass gets just under 0.009, or just under 0.004 in
    // "clifford_t", where the spent distance counts against the first half. Once more than that
    // half is spent the result is negative, which leaves room only for changes of distance 0.
    return compile_pass_left_of(args, args.options.basis == CompileBasis::CliffordT ? epsilon / 2 : epsilon);
}

// A skip is a successful result, so the compile goes on with the same gates. The distance keeps
// its default of 0 and adds nothing to the bound.
PassOutput skip_pass(std::span<const qasm::Op> ops, std::string why) {
    PassResult out;
    out.ops.assign(ops.begin(), ops.end());
    out.check["how"] = "none";
    out.check["verdict"] = "skipped";
    out.check["why"] = std::move(why);
    return out;
}

// Also a result and not an error: the verdict alone tells the caller that the rewrite was dropped.
// Unlike a skip, it keeps the text of the check that was tried, and whatever distance the rewrite
// had is left out.
PassResult reject_pass(std::span<const qasm::Op> ops, std::string how, std::string why) {
    PassResult out;
    out.ops.assign(ops.begin(), ops.end());
    out.check["how"] = std::move(how);
    out.check["verdict"] = "rejected";
    out.check["why"] = std::move(why);
    return out;
}

}  // namespace vop
