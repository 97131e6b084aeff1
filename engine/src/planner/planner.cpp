#include "planner/planner.hpp"

#include <algorithm>
#include <chrono>

#include "json/null_members.hpp"
#include "registry/stamp.hpp"
#include "catalog/catalog.hpp"
#include "planner/read_job.hpp"
#include "planner/answer_memory.hpp"
#include "planner/choice.hpp"
#include "planner/class_check.hpp"
#include "planner/intent_memory.hpp"
#include "planner/kept.hpp"
#include "planner/reasoning.hpp"
#include "planner/method_routes.hpp"
#include "planner/target_routes.hpp"
#include "dispatch/dispatch.hpp"
#include "run/arms.hpp"
#include "qasm/unroll/coded_message.hpp"
#include "pulse/plan.hpp"

namespace vop::planner {

namespace {

const Json* present(const Json& request, const char* name) {
    if (!request.is_object()) return nullptr;
    auto it = request.find(name);
    return it == request.end() || it->is_null() ? nullptr : &*it;
}

// The last code in square brackets the message cites, or empty.
std::string last_cited_code(const std::string& message) {
    std::string code;
    for (std::size_t open = message.find('['); open != std::string::npos; open = message.find('[', open + 1)) {
        const std::size_t close = message.find(']', open);
        if (close == std::string::npos) break;
        if (close - open == 5) code = message.substr(open + 1, 4);
    }
    return code;
}

run::JobKind job_kind(const run::CircuitJob& job) {
    if (job.noise) return run::JobKind::Noisy;
    if (job.shots > 0) return run::JobKind::Counts;
    if (job.observables.empty()) return run::JobKind::Amplitudes;
    if (job.amplitudes.empty()) return run::JobKind::Expectations;
    return run::JobKind::Amplitudes;
}

// Every method's plan, held to the job's memory.
Result<run::Plan> within_budget(Result<run::Plan> plan, std::uint64_t job_bytes) {
    if (!plan) return plan;
    if (auto fits = check_plan_memory(*plan, job_bytes); !fits) return std::move(fits).take_error();
    return plan;
}

// A named method's refusal carries its own code, else J011.
Result<run::Plan> named_refusal(Result<run::Plan> plan) {
    if (plan || last_cited_code(plan.error()).starts_with("J")) return plan;
    return fail(qasm::with_code("J011", plan.error()));
}

// Plans the checked job: a named method, or the first of the auto candidates that takes it.
Result<run::Plan> plan_checked(const registry::Registry& registry, const Json& request, std::uint64_t job_bytes,
                               const run::CircuitJob& job, run::OnceValue& clifford_check) {
    run::RunInput input;
    input.clifford_check = clifford_check;
    input.noise_channel_uses = job.noise_channel_uses;
    input.request = &request;
    input.registry = &registry;
    input.memory = job_bytes;
    input.job = &job;

    if (job.named_method == "auto") {
        std::string reasons;
        for (const run::RunMethod* method : registry::auto_method_candidates(registry.methods, job_kind(job))) {
            const std::string name = method->name();
            auto plan = within_budget(plan_with_method(*method, input), job_bytes);
            // A built-in method whose simulator has not landed would only fail when run.
            if (plan && dynamic_cast<const run::CircuitMethod*>(method) != nullptr) {
                if (auto missing = run::missing_simulator(name)) plan = fail(*missing);
            }
            if (plan) {
                if (!reasons.empty()) plan->why += "; not " + reasons;
                return plan;
            }
            const std::string& why = plan.error();
            reasons += (reasons.empty() ? "" : "; ") + (why.starts_with(name + ": ") ? why : name + ": " + why);
        }
        return fail(qasm::with_code("J012", "no method takes this job \u2014 " + reasons));
    }
    const registry::Component* entry = find_component(registry, registry::ComponentKind::Method, job.named_method);
    if (entry == nullptr || entry->method == nullptr) {
        return fail(qasm::with_code("J010", "unknown method " + job.named_method + "; GET /v1/methods lists them"));
    }
    return named_refusal(within_budget(plan_with_method(*entry->method, input), job_bytes));
}

// The plan takes the memory that checking the job's intents will need after the run.
Status with_intent_memory(const registry::Registry& registry, const Json& request, bool noisy, std::uint32_t qubits,
                          std::uint64_t job_bytes, run::Plan& plan) {
    auto figure = intent_check_memory(registry, request, noisy, qubits, job_bytes);
    if (!figure) return std::move(figure).take_error();
    plan.memory_bytes = std::max(plan.memory_bytes, *figure);
    return {};
}

// The planned job of a request without a contract; a checked job is moved into `keep`, when
// given, for the run to take.
Result<PlannedJob> plan_keeping(const registry::Registry& registry, const Json& request, std::uint64_t job_bytes,
                                std::optional<run::CheckedJob>* keep, const run::ReadProgram* read = nullptr) {
    const Json* method_member = request.is_object() && request.contains("method") ? &request["method"] : nullptr;
    const std::string named = method_member != nullptr && method_member->is_string() ? method_member->get<std::string>() : "";

    // A method that reads its own program plans from its own source.
    if (!named.empty()) {
        const registry::Component* own = find_component(registry, registry::ComponentKind::Method, named);
        if (own != nullptr && own->method != nullptr && own->method->reads_own_program()) {
            const registry::Component* first_pulse = find_component(registry, registry::ComponentKind::Method, "pulse");
            if (named == "pulse" && first_pulse != nullptr && first_pulse->origin == registry::ComponentOrigin::BuiltIn) {
                auto planned = pulse::plan_pulse_job(request, job_bytes);
                if (!planned) return std::move(planned).take_error();
                auto plan = within_budget(std::move(planned->plan), job_bytes);
                if (!plan) return std::move(plan).take_error();
                const pulse::AnswerEstimate& e = planned->estimate;
                return PlannedJob{std::move(*plan), PlannedKind::WithAnswerMemory, {e[0], e[1], e[2], e[3], e[4]}};
            }
            run::RunInput input;
            input.request = &request;
            input.registry = &registry;
            input.memory = job_bytes;
            auto answer = own->method->plan_source(input);
            if (auto* error = std::get_if<Error>(&answer)) return *error;
            if (auto* source = std::get_if<run::SourcePlan>(&answer)) {
                auto plan = named_refusal(within_budget(std::move(source->plan), job_bytes));
                if (!plan) return std::move(plan).take_error();
                AnswerMemory answer_figures;
                answer_figures.document = source->answer_bytes;
                return PlannedJob{std::move(*plan), PlannedKind::WithAnswerMemory, answer_figures};
            }
            auto plan = named_refusal(within_budget(std::get<run::Plan>(std::move(answer)), job_bytes));
            if (!plan) return std::move(plan).take_error();
            return PlannedJob{std::move(*plan), PlannedKind::PlanOnly, {}};
        }
    }

    if (present(request, "target") != nullptr) {
        run::CircuitJob target_job;
        auto plan = plan_target_run(request, job_bytes, &target_job);
        if (!plan) return std::move(plan).take_error();
        if (auto room = with_intent_memory(registry, request, true, plan->qubits, job_bytes, *plan); !room) {
            return std::move(room).take_error();
        }
        AnswerMemory figures = answer_memory(request, target_job, *plan);
        return PlannedJob{std::move(*plan), PlannedKind::WithAnswerMemory, figures};
    }

    auto checked = run::check_job_once(request, run::builtin_job_services(), whole_gates_for(request),
                                       read != nullptr ? *read : run::ReadProgram{});
    if (!checked) return std::move(checked).take_error();
    auto plan = plan_checked(registry, request, job_bytes, checked->job, checked->clifford_check);
    if (!plan) return std::move(plan).take_error();
    const run::CircuitJob& job = checked->job;
    if (auto room = with_intent_memory(registry, request, job.noise.has_value(), job.program.num_qubits, job_bytes, *plan);
        !room) {
        return std::move(room).take_error();
    }
    AnswerMemory figures = answer_memory(request, job, *plan);
    if (keep != nullptr) keep->emplace(std::move(checked).value());
    return PlannedJob{std::move(*plan), PlannedKind::WithAnswerMemory, figures};
}

Result<run::Plan> plan_request_keeping(const registry::Registry& registry, const Json& request, std::uint64_t job_bytes,
                                       std::optional<run::CheckedJob>* keep, const run::ReadProgram* read = nullptr) {
    if (present(request, "contract") != nullptr) {
        auto answer = planner_choice(registry, request, PlannerHost{{}, job_bytes});
        if (!answer) return std::move(answer).take_error();
        if (auto* provider = std::get_if<ProviderChoice>(&answer->route)) {
            return fail("internal: the planner chose the provider " + provider->name + " with none brought");
        }
        return std::get<run::Plan>(std::move(answer->route));
    }
    auto planned = plan_keeping(registry, request, job_bytes, keep, read);
    if (!planned) return std::move(planned).take_error();
    return std::move(planned->plan);
}

std::uint64_t elapsed_millis(std::chrono::steady_clock::time_point start) {
    const auto elapsed = std::chrono::steady_clock::now() - start;
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
    return millis < 0 ? 0 : static_cast<std::uint64_t>(millis);
}

// A job under a contract: the planner's route, run and timed, its document attached and held
// to what a verifier of the result would check.
Result<PlannedRun> run_contract_job(const registry::Registry& registry, const Json& request, std::uint64_t job_bytes) {
    auto answer = planner_choice(registry, request, PlannerHost{{}, job_bytes});
    if (!answer) return std::move(answer).take_error();
    if (auto* provider = std::get_if<ProviderChoice>(&answer->route)) {
        return fail("this job's contract is met by the provider " + provider->name +
                    "; a host that reaches it runs it there");
    }
    run::Plan plan = std::get<run::Plan>(std::move(answer->route));
    const auto start = std::chrono::steady_clock::now();
    auto result = registry::run_job_request(request, plan, nullptr, &dispatch_roads());
    if (!result) return std::move(result).take_error();
    const std::uint64_t elapsed = elapsed_millis(start);
    if (auto attached = attach_planner_record(*result, answer->document); !attached) {
        return std::move(attached).take_error();
    }
    // The kept record goes into the worker's own answer, on the result's own time when it states
    // one, so that the answer and its sealed form agree.
    if (result->is_object() && result->contains("elapsed_ms")) planner_kept_record(request, *result, false, 0);
    else planner_kept_record(request, *result, true, elapsed);
    // What a verifier of this result would say, on a copy that the seal's kept record completes.
    Json checked = *result;
    if (!checked.contains("planner") || !checked["planner"].is_object() || !checked["planner"].contains("kept")) {
        planner_kept_record(request, checked, false, 0);
    }
    const std::vector<std::string> problems = planner_document_problems(request, checked);
    if (!problems.empty()) {
        std::string words;
        for (const std::string& word : problems) words += (words.empty() ? "" : ", ") + word;
        return fail("internal: no receipt is given: this host's verifier would refuse its reasoning (" + words + ")");
    }
    return PlannedRun{std::move(plan), std::move(*result)};
}

// The worker's job; its circuit check takes `read`'s program when given and fitting.
Result<PlannedRun> planned_run_of(const Json& request, std::uint64_t job_bytes, const run::ReadProgram* read) {
    if (auto numbers = check_receipt_numbers(request); !numbers) return std::move(numbers).take_error();
    const registry::Registry& registry = registry::builtin_registry();
    if (present(request, "contract") != nullptr) return run_contract_job(registry, request, job_bytes);
    // A Clifford program that streams goes straight into the tableau, never held whole.
    if (auto streamed = registry::run_streamed_clifford_job(request, job_bytes)) {
        return PlannedRun{std::move(streamed->plan), std::move(streamed->result)};
    }
    // The job checked for the plan is the one the run takes: its program is read once.
    std::optional<run::CheckedJob> checked;
    auto plan = plan_request_keeping(registry, request, job_bytes, &checked, read);
    if (!plan) return std::move(plan).take_error();
    auto result = registry::run_job_request(request, *plan, checked ? &*checked : nullptr, &dispatch_roads());
    if (!result) return std::move(result).take_error();
    return PlannedRun{std::move(*plan), std::move(*result)};
}

}  // namespace

bool whole_gates_for(const Json& request) {
    const Json* method_member = request.is_object() && request.contains("method") ? &request["method"] : nullptr;
    const std::string named = method_member != nullptr && method_member->is_string() ? method_member->get<std::string>() : "";
    // Controlled gates may be held whole by the methods that take them so.
    if (named == "exact") {
        const Json::json_pointer controls("/options/controls");
        return request.contains(controls) && request.at(controls) == "whole";
    }
    return method_member == nullptr || !method_member->is_string() || named == "statevector" || named == "auto";
}

// Each entry reads the request with its null members absent, at any depth, as the README says
// of every member: one reading for the plan, the run and every reader below them.
Result<PlannedJob> read_plan_request(const registry::Registry& registry, const Json& request, std::uint64_t job_bytes) {
    return with_null_members_absent(request, [&](const Json& read) { return plan_keeping(registry, read, job_bytes, nullptr); });
}

Result<run::Plan> plan_request(const registry::Registry& registry, const Json& request, std::uint64_t job_bytes) {
    return with_null_members_absent(request, [&](const Json& read) {
        return plan_request_keeping(registry, read, job_bytes, nullptr);
    });
}

Result<PlannedRun> run_planned_job(const Json& request, std::uint64_t job_bytes) {
    return with_null_members_absent(request, [&](const Json& read) { return planned_run_of(read, job_bytes, nullptr); });
}

Result<PlannedRun> run_planned_job(const Json& request, std::uint64_t job_bytes, const run::ReadProgram& read_program) {
    return with_null_members_absent(request, [&](const Json& read) { return planned_run_of(read, job_bytes, &read_program); });
}

std::optional<PlannedRun> run_planned_fed_job(const Json& request, std::uint64_t job_bytes, qasm::FedText& fed) {
    // As run_planned_job: a refusal of the request's numbers or a contract comes first, and
    // those are run_planned_job's to give.
    return with_null_members_absent(request, [&](const Json& read) -> std::optional<PlannedRun> {
        if (!check_receipt_numbers(read) || present(read, "contract") != nullptr) return std::nullopt;
        auto streamed = registry::run_streamed_clifford_job(read, job_bytes, fed);
        if (!streamed) return std::nullopt;
        return PlannedRun{std::move(streamed->plan), std::move(streamed->result)};
    });
}

Result<run::Plan> plan_job_request(const Json& request, std::uint64_t job_bytes) {
    return plan_request(registry::builtin_registry(), request, job_bytes);
}

}  // namespace vop::planner
