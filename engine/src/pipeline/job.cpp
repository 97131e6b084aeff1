/*
 * Compiles a program by running a list of passes in order over one current circuit, adding up the
 * distance each accepted pass spends, and then refuses the outcome unless gate set, budget,
 * whole-program comparison and text round trip all hold. Passes registered from outside go through
 * check_pass, the others run directly and bring their own check. The per-pass records feed
 * certificate_verdict, and the document ties source and output together by hash. read_pass_list
 * turns a JSON list into pass names, which is the form compile_program takes for its extra passes.
 */
#include "pipeline/job.hpp"

#include <chrono>
#include <cmath>
#include <utility>

#include "compile/circuit.hpp"
#include "compile/circuit_qasm.hpp"
#include "compile/program_text.hpp"
#include "core/double_text.hpp"
#include "pipeline/check.hpp"
#include "qasm/parse/diagnostic.hpp"
#include "qasm/unroll/coded_message.hpp"
#include "receipt/receipt.hpp"
#include "catalog/run_method.hpp"
#include "synth/mat.hpp"
#include "synth/steps.hpp"

namespace vop {

namespace {

using Json = nlohmann::ordered_json;
using qasm::GateKind;
using qasm::Op;

constexpr std::size_t kMostGates = 200000;

Json pipeline_job_number_or_null(double value) { return std::isfinite(value) ? Json(value) : Json(); }

std::string blake3_hex(std::string_view text) { return hex_digest(blake3(text)); }

bool off_clifford_t(const Op& op) {
    for (const double param : op.params) {
        // An angle off the quarter-turn grid settles it for a gate of whatever kind.
        if (!synth::quarter_turns(param).whole) return true;
    }
    switch (op.kind) {
        case GateKind::X: case GateKind::Y: case GateKind::Z: case GateKind::H: case GateKind::S:
        case GateKind::Sdg: case GateKind::T: case GateKind::Tdg: case GateKind::Cx: case GateKind::Cz:
        case GateKind::Swap:
            return false;
        // Rz falls in here whatever its angle, so rotations must have been rewritten into the
        // listed gates before the final test, even those that in_clifford_t in check.cpp admits.
        default:
            return true;
    }
}

const registry::Component* entry_named(std::span<const registry::Component> passes, std::string_view name) {
    for (const registry::Component& entry : passes) {
        // The first entry of that name wins, and the pointer is good only as long as the caller's
        // list.
        if (entry.name == name) return &entry;
    }
    return nullptr;
}

// The whole-program check: dense on at most 8 qubits and 2e8 entries' work, else composed.
Result<Json> whole_check(const qasm::Program& source, const std::vector<Op>& output, double spent) {
    const std::uint32_t n = source.num_qubits;
    const double size = std::pow(4.0, n) * static_cast<double>(output.size() + source.ops.size());
    Json whole = Json::object();
    // The same limits as dense_check, so a program of 9 qubits or more rests on the passes' own
    // checks. That is an answer in its own right and not a failure.
    if (n >= 9 || size > 2e8) {
        whole["how"] = "the passes' own checks, composed: each acts where it acts, and distances add by the triangle "
                       "inequality";
        whole["verdict"] = "composition";
        return whole;
    }
    auto u_out = synth::circuit_unitary(n, output);
    if (!u_out) return fail(u_out.error());
    auto u_src = synth::circuit_unitary(n, source.ops);
    if (!u_src) return fail(u_src.error());
    const double d = synth::distance_up_to_phase(*u_out, *u_src);
    // The triangle inequality bounds the total distance by the sum of the passes' distances, and
    // 1e-9 covers rounding in long products. Written as a negated comparison so that a
    // not-a-number distance is refused too.
    if (!(d <= spent + 1e-9)) {
        return fail("the output is " + double_debug_text(d) + " from the program, more than the passes' bound " +
                    double_debug_text(spent) + ": refused");
    }
    whole["how"] = "the dense unitaries of the whole program and the whole output";
    whole["distance"] = pipeline_job_number_or_null(d);
    // Follows what the passes have spent, not d, which carries rounding even when each pass was
    // exact.
    whole["verdict"] = spent > 0.0 ? "approximate" : "exact";
    return whole;
}

// The weakest claim wins: one approximate pass makes the whole approximate, else one exact pass
// makes it exact, and otherwise it is a proof. Rejected and skipped passes do not count because
// they left the circuit as it was, and an empty list gives "proof".
std::string certificate_verdict(const Json& records) {
    bool exact = false;
    for (const Json& record : records) {
        const Json& verdict = record["check"].is_object() && record["check"].contains("verdict")
                                  ? record["check"]["verdict"]
                                  : Json();
        if (verdict == "approximate") return "approximate";
        exact = exact || verdict == "exact";
    }
    return exact ? "exact" : "proof";
}

}  // namespace

Result<CompileOutcome> compile_program(std::span<const registry::Component> passes, const qasm::Program& given,
                                       const CompileOptions& options, std::span<const std::string> extra) {
    // 1. Gates held whole under controls are written out first.
    std::optional<qasm::Program> lowered;
    if (run::holds_gate_whole(given)) {
        auto made = given.lowered();
        if (!made) return fail(qasm::diagnostic_text(made.diagnostic()));
        lowered.emplace(std::move(made).value());
    }
    const qasm::Program& source = lowered ? *lowered : given;
    const std::uint32_t n = source.num_qubits;
    // 2. Only programs whose measurements all come at the end, of at most 200000 gates.
    if (source.steps) {
        return fail("the program measures in the middle, resets after a gate or acts on what it measured; compiling "
                    "takes programs whose measurements all come at the end");
    }
    if (source.ops.size() > kMostGates) {
        return fail(std::to_string(source.ops.size()) + " gates; a compile takes at most " + std::to_string(kMostGates));
    }
    // 3. The pass list.
    std::vector<std::string> names;
    // The order matters: the level's passes first, then the caller's extra ones, then twirl, and
    // dd last, so that no later pass rewrites what dd has produced.
    for (const std::string_view name : default_passes(options.basis, options.level)) names.emplace_back(name);
    names.insert(names.end(), extra.begin(), extra.end());
    if (options.twirl) names.emplace_back("twirl");
    if (options.dd != DecouplingSequence::None) names.emplace_back("dd");
    // 4-5. Each pass in turn, kept or dropped by its check.
    Json budget = Json::object();
    budget["budget"] = pipeline_job_number_or_null(options.epsilon);
    double spent = 0.0;
    std::vector<Op> current = source.ops;
    Json records = Json::array();
    std::vector<Json> rotations;
    CompileOutcome outcome;
    for (const std::string& name : names) {
        // Counted before the pass runs, because current may be replaced further down.
        Json before = count_gates(n, current);
        const registry::Component* entry = entry_named(passes, name);
        if (entry == nullptr) return fail(qasm::with_code("J060", "no pass " + name + " here"));
        if (entry->pass == nullptr) return fail("internal: a pass without an identity");
        const PassArgs args{current, options, spent, n};
        const bool registered = entry->origin == registry::ComponentOrigin::Registered;
        const auto started = std::chrono::steady_clock::now();
        // Only registered passes get the engine's comparison. Their time below therefore includes
        // the check, not just the pass.
        auto ran = registered ? check_pass(*entry->pass, args) : entry->pass->run(args);
        outcome.pass_seconds.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
        if (!ran) return std::move(ran).take_error();
        PassResult result = std::move(ran).value();
        if (result.figures) {
            budget["rotations"] = result.rotations;
            budget["each"] = pipeline_job_number_or_null(result.each);
        }
        // Lists are replaced, not joined: the last pass that reports rotations is the one the
        // certificate shows.
        if (!result.rotation_records.empty()) rotations = std::move(result.rotation_records);
        const Json verdict = result.check.is_object() && result.check.contains("verdict") ? result.check["verdict"]
                                                                                           : Json();
        // A rejected or skipped pass neither spends nor changes the circuit, but it is still
        // recorded, with equal counts before and after. Distances of accepted passes add: 3e-4 and
        // then 2e-4 make 5e-4 spent.
        if (verdict != "rejected" && verdict != "skipped") {
            spent += result.distance;
            current = std::move(result.ops);
        }
        Json record = Json::object();
        record["pass"] = name;
        record["before"] = std::move(before);
        record["after"] = count_gates(n, current);
        // Moved only now, after the verdict has been copied out of it.
        record["check"] = std::move(result.check);
        if (registered) record["component"] = registry::component_json(*entry);
        records.push_back(std::move(record));
        if (options.stages) {
            outcome.stages.emplace_back(name, write_circuit_qasm(current, n, source.measurements, source.num_bits));
        }
    }
    // 6-8. The bound, the basis and the budget.
    budget["bound"] = pipeline_job_number_or_null(spent);
    // Looks at the final circuit as a whole, since a pass that was rejected may have left gates it
    // was meant to remove.
    if (options.basis == CompileBasis::CliffordT) {
        for (const Op& op : current) {
            if (off_clifford_t(op)) return fail("a gate off Clifford+T is left after the passes: refused");
        }
    }
    // Needed although dense_check tests the remaining budget itself: ladder_check and the passes
    // that run directly add distances that are not tested in this loop.
    if (spent > options.epsilon) {
        return fail("the passes' distances add to " + double_debug_text(spent) + ", more than the budget " +
                    double_debug_text(options.epsilon));
    }
    // 9. The whole program.
    auto whole = whole_check(source, current, spent);
    if (!whole) return std::move(whole).take_error();
    // 12. The output, written and read back.
    qasm::Program& program = outcome.program;
    program.measurements = source.measurements;
    program.outputs = source.outputs;
    program.calibrations = source.calibrations;
    program.num_qubits = n;
    program.num_bits = source.num_bits;
    // current is empty of meaning from here on; program.ops holds the gates.
    program.ops = std::move(current);
    outcome.qasm = write_circuit_qasm(program.ops, n, program.measurements, program.num_bits);
    auto read_back = program_from_qasm(outcome.qasm);
    if (!read_back) return fail("the output does not read back: " + read_back.error());
    // Reading back tests the gate count and the measurements, so the text handed out is known to
    // parse to a program of the same size and readout.
    if (read_back->ops.size() != program.ops.size() || read_back->measurements != program.measurements) {
        return fail("the output does not read back to the same gates");
    }
    // 13. The certificate.
    const std::string source_text = write_circuit_qasm(source.ops, n, source.measurements, source.num_bits);
    Json& c = outcome.document;
    c["format"] = "vop.rodavar.compile/1";
    c["basis"] = compile_basis_name(options.basis);
    c["level"] = options.level;
    c["source"] = Json{{"hash", blake3_hex(source_text)}, {"qubits", n}, {"counts", count_gates(n, source.ops)}};
    c["output"] = Json{{"hash", blake3_hex(outcome.qasm)}, {"counts", count_gates(n, program.ops)}};
    c["epsilon"] = std::move(budget);
    // Copied, not moved, because certificate_verdict reads the records a few lines down.
    c["passes"] = records;
    c["rotations"] = Json(rotations);
    c["whole"] = std::move(whole).value();
    c["verdict"] = certificate_verdict(records);
    const std::string how = spent > 0.0 ? "to within " + double_debug_text(spent) +
                                              " in the operator norm (the budget was " +
                                              double_debug_text(options.epsilon) + ")"
                                        : "exactly, to the rounding of doubles at most";
    c["reading"] = "The output equals the program up to a global phase " + how +
                   ". On any input, the output distribution is then within bound of the program's in total variation "
                   "(so is every outcome's probability), and an observable's expectation within 2\u00b7bound\u00b7"
                   "\u2016O\u2016. Hashes are BLAKE3 of the program as read (written out as OpenQASM 3) and of the "
                   "output text.";
    return outcome;
}

Result<std::vector<std::string>> read_pass_list(std::span<const registry::Component> passes, const Json* value) {
    std::vector<std::string> names;
    // A missing or null list means no extra passes and is not an error.
    if (value == nullptr || value->is_null()) return names;
    const char* p1 = "compile: \"passes\" is a list of the names of passes to run after the level's";
    if (!value->is_array()) return fail(qasm::with_code("J006", p1));
    // The types of all elements are tested before a name is looked up, so a list with both faults
    // reports J006. Order and duplicates are kept, and a pass named twice runs twice.
    for (const Json& element : *value) {
        if (!element.is_string()) return fail(qasm::with_code("J006", p1));
        names.push_back(element.get<std::string>());
    }
    for (const std::string& name : names) {
        if (entry_named(passes, name) != nullptr) continue;
        std::string known;
        // Lists the available names so that the message shows what could have been asked for.
        for (const registry::Component& entry : passes) {
            if (!known.empty()) known += ", ";
            known += entry.pass != nullptr ? entry.pass->name() : entry.name;
        }
        return fail(qasm::with_code("J060", "compile: no pass " + name + " here; the passes here are " + known));
    }
    return names;
}

}  // namespace vop
