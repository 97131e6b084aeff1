// The eleven engine calls: each call's arguments become a request for one of the engine's
// services, run on this thread, whose answer (or a part of it) is the call's value.
#include "answer/basis_labels.hpp"
#include "answer/eval.hpp"

#include "compile/program_text.hpp"
#include "json/json_write.hpp"
#include "debug/command.hpp"
#include "equiv/critique/document.hpp"
#include "equiv/ladder/texts.hpp"
#include "estimate/document.hpp"
#include "estimate/run.hpp"
#include "pipeline/request.hpp"
#include "planner/new_member.hpp"
#include "planner/planner.hpp"
#include "planner/read_job.hpp"
#include "qasm/elab/program.hpp"
#include "registry/registry.hpp"
#include "registry/stamp.hpp"

namespace vop::answer {

namespace {

// The body is stamped on a copy, and that stamped document is the whole value: no run record is
// built around it and the host's own runner is not used.
EvalResult estimate_document(const Json& request) {
    auto run = estimate::run_estimate(request);
    if (!run) return fail(run.error());
    Json document = run->body;
    stamp_engine(document, estimate::estimate_format);
    return document;
}

// Room for the members a call adds (a check's are the most: shots, seed, verdict, intent, noise).
Json qasm_request(const std::string& text) {
    Json request = planner::object_with_room(6);
    planner::append_new_member(request, "qasm", text);
    return request;
}

// Has the debugger step to the program's end and picks one qubit out of the reply. The checks run
// first: a usable index, a program that reads, measurement only at the end, an index within range.
EvalResult state_call(Evaluation& e, const ProgramBlock& block, ExprList args) {
    const std::string& text = block.text;
    std::optional<std::uint64_t> qubit;
    if (args.size() >= 2) {
        if (auto value = argument_value(e, args[1])) qubit = whole_number_of(*value);
    }
    if (!qubit) return fail("@State takes a qubit's index");
    // The answer's own reading of the program, or, for one that has none, a reading here.
    std::optional<qasm::Program> fresh;
    if (!block.read) {
        auto read = program_from_qasm(text);
        if (!read) return fail(read.error());
        // `program` points into `fresh` until the function returns, so `fresh` must be declared
        // outside this branch.
        fresh = std::move(*read);
    }
    const qasm::Program* program = block.read ? block.read.get() : &*fresh;
    if (program->steps) {
        return fail("@State takes a program that measures only at its end; the debugger steps through one that does not "
                    "(debug_step)");
    }
    // Qubits count from 0: a program of 3 takes 0, 1 or 2, and 3 is refused here.
    if (*qubit >= program->num_qubits) {
        return fail("the program has " + std::to_string(program->num_qubits) + " qubits; there is no qubit " +
                    std::to_string(*qubit));
    }
    Json request = qasm_request(text);
    request["to"] = static_cast<std::uint64_t>(program->ops.size());
    auto state = debug::run_debug_op("step", request);
    if (!state) return fail(state.error());
    auto member = [&](const char* key) {
        auto found = state->find(key);
        return found == state->end() ? Json(nullptr) : *found;
    };
    Json out = Json::object();
    out["qubit"] = *qubit;
    out["method"] = member("method");
    out["position"] = member("position");
    const Json bloch = member("bloch");
    // Indexing a const JSON array past its end is undefined, so the size is tested first; a
    // missing or short list gives null, not a failure.
    out["bloch"] = bloch.is_array() && *qubit < bloch.size() ? bloch[*qubit] : Json(nullptr);
    return out;
}

// Runs a one-shot job with the verdict asked for and gives back only that verdict, or null when
// the result has none. The intent is required; a tolerance and noise may be absent or null.
EvalResult check_call(Evaluation& e, const ProgramBlock& block, ExprList args) {
    auto intent = intent_of(e, args.size() >= 2 ? &args[1] : nullptr);
    if (!intent) return intent;
    // Tolerance goes inside the intent, beside "distribution" or "equivalent"; noise is a member
    // of the request itself.
    if (auto tolerance = optional_argument(e, args, 2)) (*intent)["tolerance"] = std::move(*tolerance);
    Json request = qasm_request(block.text);
    request["shots"] = 1;
    request["seed"] = 1;
    request["verdict"] = true;
    request["intent"] = std::move(*intent);
    if (auto noise = optional_argument(e, args, 3)) request["noise"] = std::move(*noise);
    auto record = run_answer_job(e.host, std::move(request), &block);
    if (!record) return record;
    // The record goes with this call: its verdict is taken out, not copied.
    Json& result = (*record)["result"];
    if (result.is_object()) {
        if (auto verdict = result.find("verdict"); verdict != result.end()) return std::move(*verdict);
    }
    return Json(nullptr);
}

}  // namespace

// The reading is lent as a bare pointer, so `program` must outlive the call, and its text must be
// the text in the request. A null `program`, or one without a reading, takes the plain run.
Result<AnswerRun> run_job_here(const Json& request, std::uint64_t job_bytes, const ProgramBlock* program) {
    auto planned = program != nullptr && program->read
                       ? planner::run_planned_job(request, job_bytes,
                                                  run::ReadProgram{program->text, program->read.get(), program->same_whole})
                       : planner::run_planned_job(request, job_bytes);
    if (!planned) return fail(planned.error());
    return AnswerRun{planned->plan.method, planned->plan.why, std::move(planned->result)};
}

// Sample, Expect, Amplitudes and Check come through here. A runner set on the host is preferred
// and gets no `program`, so the reading serves only the run in this process. The request is moved
// into the record after the run, which still needs it.
EvalResult run_answer_job(const AnswerHost& host, Json request, const ProgramBlock* program) {
    auto run = host.run_job ? host.run_job(request, host.memory_budget)
                            : run_job_here(request, host.memory_budget, program);
    if (!run) return fail(run.error());
    // Elapsed time varies between runs, so with it the records of otherwise equal runs would
    // differ. Erasing by key throws on JSON that is not an object, hence the test.
    if (run->result.is_object()) run->result.erase("elapsed_ms");
    Json record = planner::object_with_room(4);
    planner::append_new_member(record, "method", std::move(run->method));
    planner::append_new_member(record, "why", std::move(run->why));
    planner::append_new_member(record, "request", std::move(request));
    planner::append_new_member(record, "result", std::move(run->result));
    return record;
}

// Gives one of three shapes: a bare name becomes {"equivalent": text, "name": name}; an object
// whose single member "prepares" or "equivalent" names a program becomes that key with the
// program's text; any other object is read as a distribution.
EvalResult intent_of(Evaluation& e, const AnswerExpr* expr) {
    if (expr != nullptr && expr->form == ExprForm::ref) {
        auto text = program_text_of(e.answer, expr);
        if (!text) return fail(text.error());
        Json intent = Json::object();
        intent["equivalent"] = std::move(*text);
        intent["name"] = expr->name;
        return intent;
    }
    if (expr == nullptr || expr->form != ExprForm::object) return fail("@Check takes an intent");
    if (expr->members.size() == 1 && expr->members[0].value.form == ExprForm::ref &&
        (expr->members[0].key == "prepares" || expr->members[0].key == "equivalent")) {
        auto text = program_text_of(e.answer, &expr->members[0].value);
        if (!text) return fail(text.error());
        Json intent = Json::object();
        intent[expr->members[0].key] = std::move(*text);
        return intent;
    }
    Json distribution = Json::object();
    for (const ExprMember& member : expr->members) {
        auto value = argument_value(e, member.value);
        // A member without a value stays as null instead of being dropped: {"00": 0.5, "11": x}
        // with x failed gives {"00": 0.5, "11": null}.
        distribution[member.key] = value ? std::move(*value) : Json(nullptr);
    }
    Json intent = Json::object();
    intent["distribution"] = std::move(distribution);
    return intent;
}

// Equivalent and Seal look up their own arguments, so they come before the shared lookup. For
// every other name, even an unknown one, the first argument must name a program that reads.
EvalResult run_engine_call(Evaluation& e, std::string_view name, ExprList args) {
    const AnswerExpr* first = args.empty() ? nullptr : &args[0];
    if (name == "Equivalent") {
        auto program = program_text_of(e.answer, first);
        if (!program) return fail(program.error());
        auto reference = program_text_of(e.answer, args.size() >= 2 ? &args[1] : nullptr);
        if (!reference) return fail(reference.error());
        Json checked = equiv::check_equivalent_texts(*program, *reference);
        // Its basis states in the order @Amplitudes writes them: the highest qubit first.
        if (checked.is_object() && checked.contains("why") && checked["why"].is_string()) {
            checked["why"] = kets_highest_qubit_first(checked["why"].get<std::string>());
        }
        return checked;
    }
    if (name == "Seal") return run_seal_call(e, args);
    auto program = program_of(e.answer, first);
    if (!program) return fail(program.error());
    const ProgramBlock& block = **program;
    const std::string& text = block.text;
    if (name == "Sample") {
        std::optional<Json> shots;
        if (args.size() >= 2) shots = argument_value(e, args[1]);
        if (!shots || shots->is_null()) return fail("@Sample takes the shots");
        // Negative and fractional numbers give no count and 0 is refused apart, so 0, -5 and 2.5
        // all fail. The count is only a test; the JSON value itself goes into the request.
        if (auto count = whole_number_of(*shots); !count || *count == 0) {
            return fail("@Sample's shots takes a whole number from 1, not " + quoted_json_value(*shots) + " [J104]");
        }
        Json request = qasm_request(text);
        request["shots"] = std::move(*shots);
        auto seed = optional_argument(e, args, 2);
        // Left out or null, the seed is 1, so the recorded request always states it.
        request["seed"] = seed ? std::move(*seed) : Json(1);
        if (auto noise = optional_argument(e, args, 3)) request["noise"] = std::move(*noise);
        return run_answer_job(e.host, std::move(request), &block);
    }
    if (name == "Expect" || name == "Amplitudes") {
        Json request = qasm_request(text);
        // A lone string is wrapped, so "ZZ" is sent as ["ZZ"]; a missing argument is sent as an
        // empty list.
        request[name == "Expect" ? "observables" : "amplitudes"] = list_argument(optional_argument(e, args, 1));
        return run_answer_job(e.host, std::move(request), &block);
    }
    if (name == "State") return state_call(e, block, args);
    if (name == "Check") return check_call(e, block, args);
    if (name == "Critique") return equiv::critique_text(text);
    if (name == "Estimate") {
        Json request = qasm_request(text);
        if (auto qubit = optional_argument(e, args, 1)) request["qubit"] = std::move(*qubit);
        if (auto budget = optional_argument(e, args, 2)) request["budget"] = std::move(*budget);
        return estimate_document(request);
    }
    if (name == "Compile") {
        Json request = qasm_request(text);
        if (auto epsilon = optional_argument(e, args, 1)) request["epsilon"] = std::move(*epsilon);
        auto compiled = compile_request(request);
        if (!compiled) return fail(compiled.error());
        return std::move(*compiled);
    }
    if (name == "Plan") {
        Json request = qasm_request(text);
        // Nothing is run: the plan is made for a fixed 1024 shots, under the same memory budget a
        // job would get.
        request["shots"] = 1024;
        auto plan = planner::plan_request(registry::builtin_registry(), request, e.host.memory_budget);
        if (!plan) return fail(plan.error());
        return run::plan_json(*plan);
    }
    return fail("no engine call @" + std::string(name) + " [J102]");
}

}  // namespace vop::answer
