/*
 * Runs a planned job and closes its result document. A request goes first to a method that reads
 * its own program, then to the device-target road handed in by the caller, and otherwise to the
 * circuit road, which takes the job checked with the plan or checks the request again. The circuit
 * road fills one JSON object in stages: the engine's members, the method's run, mitigation,
 * program sections, elapsed time. A run that succeeds on any road ends in close_job_result, where
 * the verdict comes before the stamp and the components.
 */
#include "dispatch/dispatch.hpp"

#include <algorithm>
#include <chrono>
#include <new>

#include "job/compile_outcome.hpp"
#include "registry/stamp.hpp"
#include "registry/noise_model.hpp"
#include "run/sections.hpp"
#include "qasm/controls.hpp"
#include "qasm/unroll/coded_message.hpp"

namespace vop::registry {

namespace {

// Members that a registered method may not add, remove or change. check_registered_result compares
// each one before and after the run, so one that the engine writes only later, such as
// "elapsed_ms", must still be absent when the method returns.
constexpr const char* engine_members[] = {"method",  "qubits", "gates",   "operations", "compiled",
                                          "repaired", "engine", "schema",  "components", "receipt",
                                          "verdict",  "provenance", "energy", "elapsed_ms"};

// A member set to JSON null counts as absent. The pointer leads into `request` and is good only as
// long as that value is.
const Json* present(const Json& request, const char* name) {
    if (!request.is_object()) return nullptr;
    auto it = request.find(name);
    return it == request.end() || it->is_null() ? nullptr : &*it;
}

// Takes a JSON pointer such as "/source/format". A missing path, a value that is not a string and
// a real empty string all give "", so callers cannot tell them apart.
std::string string_at(const Json& value, const char* pointer) {
    const Json::json_pointer p(pointer);
    if (!value.is_object() || !value.contains(p)) return "";
    const Json& v = value.at(p);
    return v.is_string() ? v.get<std::string>() : "";
}

// A run whose memory could not be had answers in words, as the state vector's own failure does:
// the memory its plan holds and what to change, never an end of the worker.
template <class Run>
auto dispatch_within_memory(const run::Plan& plan, Run&& run) -> decltype(run()) {
    // Only a failed allocation is turned into a message; any other exception passes through. The
    // run may have half-filled its result by then, so callers return the error and drop that
    // result.
    try {
        return run();
    } catch (const std::bad_alloc&) {
        return fail("the " + plan.method + " run, planned to hold " + std::to_string(plan.memory_bytes) +
                    " bytes of memory, needed memory that could not be allocated; give the job more memory, run "
                    "fewer qubits or another method");
    }
}

std::string missing(std::string_view what, std::string_view subsystem) {
    return std::string(what) + " needs " + std::string(subsystem) + ", which this build does not have yet";
}

// The gates a program makes once its gates held whole under controls are counted as the
// standard gates they lower to; capped at 2^53 - 1.
std::uint64_t lowered_gates(const qasm::Program& program) {
    // The cap is applied after each op, so the total is at most 2^53 - 1 before the next addition
    // and the 128-bit sum has ample room for it. Up to that cap a double holds every whole number
    // exactly.
    unsigned __int128 total = 0;
    for (const qasm::Op& op : program.ops) {
        const std::uint32_t arity = qasm::gate_arity(op.kind);
        // Qubits beyond the kind's own arity are controls: a one-qubit kind listed on 4 qubits has
        // 3 controls and counts as its lowered gates. Any other op counts as 1.
        if (op.qubits.size() > arity) {
            total += qasm::controlled_gate_count(op.kind, op.params, op.qubits.size() - arity);
        } else {
            total += 1;
        }
        if (total > 9007199254740991ull) total = 9007199254740991ull;
    }
    return static_cast<std::uint64_t>(total);
}

}  // namespace

// The pointers lead into `registry` and own nothing. The result's method is read too, so this must
// be called after the run has named it.
std::vector<const Component*> components_used(const Registry& registry, const Json& request, const Json& result) {
    std::vector<const Component*> used;
    auto add = [&](const Component* entry) {
        // A name the registry does not know is skipped without an error, and an entry reached
        // twice, say as a default pass and again by name, keeps its first place.
        if (entry != nullptr && !component_listed(*entry, used)) used.push_back(entry);
    };
    std::string format = string_at(request, "/source/format");
    // A request that gives no source format counts as "qasm".
    add(find_component(registry, ComponentKind::FrontEnd, format.empty() ? "qasm" : format));
    if (const Json* compile = present(request, "compile")) {
        // A refused "compile" lists no default passes; its named ones still count.
        if (auto options = read_compile_options(*compile)) {
            for (const std::string_view name : default_passes(options->basis, options->level)) {
                add(find_component(registry, ComponentKind::Pass, name));
            }
            if (options->twirl) add(find_component(registry, ComponentKind::Pass, "twirl"));
            if (options->dd != DecouplingSequence::None) add(find_component(registry, ComponentKind::Pass, "dd"));
        }
        // find answers end() on a value that is not an object.
        const auto passes = compile->find("passes");
        if (passes != compile->end() && passes->is_array()) {
            for (const Json& name : *passes) {
                if (name.is_string()) add(find_component(registry, ComponentKind::Pass, name.get<std::string>()));
            }
        }
    }
    // A noise model that does not read adds no channels here and raises no error.
    if (auto model = noise::read_noise_model(registry.channels, request)) {
        for (const noise::ChannelUse& use : model->channels) add(&registry.channels.at(use.index));
    }
    if (result.is_object() && result.contains("method") && result["method"].is_string()) {
        add(find_component(registry, ComponentKind::Method, result["method"].get<std::string>()));
    }
    return used;
}

// What every road shares after the run: verdict, stamp and the components used. A contract's
// planner document is the job runner's to attach.
Result<Json> close_job_result(const Json& request, Json result, bool reads_own, std::uint64_t budget) {
    // A method that reads its own program writes its own verdict.
    const auto& judge = run::builtin_job_services().judge_result;
    // The judge sees the result before the stamp and the components are added. Without a judge
    // service, or with a result that is not an object, no verdict is written.
    if (!reads_own && judge && result.is_object()) {
        auto judged = judge(request, result, budget);
        if (!judged) return std::move(judged).take_error();
        // A null from the judge leaves the "verdict" member out altogether, rather than writing it
        // as null.
        if (!judged->is_null()) result["verdict"] = std::move(*judged);
    }
    stamp_engine(result, "vop.rodavar.job-result/1");

    const std::vector<const Component*> used = components_used(builtin_registry(), request, result);
    const bool any_registered = std::any_of(used.begin(), used.end(), [](const Component* c) {
        return c->origin == ComponentOrigin::Registered;
    });
    // The list appears only when at least one used component is registered, but it then names the
    // built-in ones as well.
    if (any_registered) result["components"] = list_components(used);
    return result;
}

namespace {

// The job's "mitigation", after its own run: the options read again with the job's seed, the
// driver given the job's built-in noise strengths and the result's counts.
Status mitigate_job(const run::CircuitJob& job, Json& result) {
    // The caller must have checked that job.mitigate is set, since it is dereferenced below
    // without a test. The job's noise is tested here.
    const run::JobServices& services = run::builtin_job_services();
    if (!services.read_mitigate_options || !services.run_mitigation) {
        return fail(missing("mitigate", "the error mitigation"));
    }
    auto options = services.read_mitigate_options(*job.mitigate, job.seed);
    if (!options) return fail(qasm::with_code("J008", options.error()));
    if (!job.noise) return fail("mitigation needs the job's noise");
    const noise::NoiseModel& model = *job.noise;
    // The strengths are filled by position, so this order must follow the field order of
    // NoiseStrengths.
    const noisy::NoiseStrengths strengths{model.depolarizing_1q, model.depolarizing_2q, model.amplitude_damping,
                                          model.dephasing, model.readout};
    // This points inside `result`, or is null when the run gave no counts. Nothing may be added to
    // `result` until run_mitigation has returned, because an insertion could move the counts.
    const Json* counts = result.is_object() && result.contains("counts") ? &result["counts"] : nullptr;
    auto mitigation = services.run_mitigation(job.program, strengths, job.observables, *options, counts);
    if (!mitigation) return fail(qasm::with_code("J008", mitigation.error()));
    result["mitigation"] = std::move(*mitigation);
    return {};
}

}  // namespace

std::uint64_t elapsed_ms_since(std::chrono::steady_clock::time_point start) {
    const auto now = std::chrono::steady_clock::now();
    // Without this guard a negative span would wrap when made unsigned: -5 ms would read as
    // 18446744073709551611.
    if (now < start) return 0;
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now - start).count());
}

// Entries without a method, or whose method gives no rank for this kind, are left out. Sorting
// pairs of rank and index puts lower ranks first and settles ties by registry position: ranks 2,
// 1, 2 at positions 0, 1, 2 come out as 1, 0, 2.
std::vector<const run::RunMethod*> auto_method_candidates(const std::vector<Component>& methods, run::JobKind kind) {
    std::vector<std::pair<std::uint32_t, std::size_t>> ranked;
    for (std::size_t i = 0; i < methods.size(); ++i) {
        if (methods[i].method == nullptr) continue;
        if (auto rank = methods[i].method->auto_rank(kind)) ranked.push_back({*rank, i});
    }
    std::stable_sort(ranked.begin(), ranked.end());
    std::vector<const run::RunMethod*> out;
    for (auto [rank, index] : ranked) out.push_back(methods[index].method);
    return out;
}

Status check_registered_result(const run::RunMethod& method, const Json& before, const Json& result) {
    const std::string name = method.name();
    if (!result.is_object()) {
        return fail(qasm::with_code("J064", "the method " + name + " gave a result that is not an object"));
    }
    for (const char* member : engine_members) {
        const bool was = before.is_object() && before.contains(member);
        const bool is = result.contains(member);
        // The first test catches a member added or removed, the second one changed. The values are
        // read only when both sides hold the member, as indexing a const object by a missing key
        // is undefined.
        if (was != is || (was && before[member] != result[member])) {
            return fail(qasm::with_code("J064", "the method " + name + " wrote `" + member + "`, which the engine writes"));
        }
    }
    // A result without an accuracy class gives "" here and is refused like any other class the
    // method did not declare.
    const std::string offered = string_at(result, "/accuracy/class");
    const auto classes = method.accuracy_classes();
    if (std::find(classes.begin(), classes.end(), offered) == classes.end()) {
        std::string list = "[";
        for (std::size_t i = 0; i < classes.size(); ++i) list += (i ? ", " : "") + registry::quoted(classes[i]);
        list += "]";
        return fail(qasm::with_code("J064", "the method " + name + " gave the accuracy class " + offered +
                                                "; it declared " + list));
    }
    return {};
}

Result<Json> run_job_request(const Json& request, const run::Plan& plan, const run::CheckedJob* checked,
                             const DispatchRoads* roads) {
    const Registry& registry = builtin_registry();

    // A method that reads its own program.
    if (request.is_object() && request.contains("method") && request["method"].is_string()) {
        const Component* own = find_component(registry, ComponentKind::Method, request["method"].get<std::string>());
        // This looks at the method the request names, not the plan's, and comes before the target
        // test, so such a method takes the job even when a "target" is present.
        if (own != nullptr && own->method != nullptr && own->method->reads_own_program()) {
            run::RunInput input;
            input.request = &request;
    input.registry = &registry;
            input.memory = plan.memory_bytes;
            Json result = nullptr;
            if (auto ran = dispatch_within_memory(plan, [&] { return own->method->run(input, plan, result); }); !ran) {
                return std::move(ran).take_error();
            }
            return close_job_result(request, std::move(result), true, plan.memory_bytes);
        }
    }

    // A device target.
    if (present(request, "target") != nullptr) {
        if (present(request, "mitigate") != nullptr) {
            return fail(qasm::with_code("J008", std::string("mitigate: a device target's noise is the device's own; "
                                                            "mitigation runs under the job's \"noise\" model")));
        }
        // A null `roads` and an empty function are refused alike.
        if (roads == nullptr || !roads->run_target_job) {
            return fail(missing("a run on a device target", "the device targets and their noisy runs"));
        }
        auto result = dispatch_within_memory(plan, [&] { return roads->run_target_job(request, plan); });
        if (!result) return std::move(result).take_error();
        return close_job_result(request, std::move(result).value(), false, plan.memory_bytes);
    }

    // Every other job.
    const bool whole = plan.method == "statevector" ||
                       (plan.method == "exact" && string_at(request, "/options/controls") == "whole");
    // Holds the job when it is checked again, and stays in scope to the end because `job` below
    // may refer into it.
    std::optional<Result<run::CircuitJob>> again;
    if (checked == nullptr || !run::checked_job_serves(*checked, request, whole)) {
        again.emplace(run::check_job_request(request, run::builtin_job_services(), whole));
        if (!*again) return std::move(*again).take_error();
    }
    // Refers to the fresh check or to the caller's `checked`, which must then outlive this call.
    // Nothing is copied.
    const run::CircuitJob& job = again ? again->value() : checked->job;
    // The clock starts after any repeated check, so "elapsed_ms" covers the run, mitigation and
    // program sections but not the checking.
    const auto start = std::chrono::steady_clock::now();

    Json result = Json::object();
    result["method"] = plan.method;
    result["qubits"] = job.program.num_qubits;
    result["gates"] = static_cast<std::uint64_t>(job.program.ops.size());
    if (run::holds_gate_whole(job.program)) {
        // "gates" turns into the lowered count and "operations" keeps the number of ops: 10 ops,
        // one of them held whole and lowering to 7 gates, give 16 gates and 10 operations.
        result["gates"] = lowered_gates(job.program);
        result["operations"] = static_cast<std::uint64_t>(job.program.ops.size());
    }
    if (job.compiled) result["compiled"] = *job.compiled;
    if (job.repair) result["repaired"] = *job.repair;

    const Component* entry = find_component(registry, ComponentKind::Method, plan.method);
    if (entry == nullptr || entry->method == nullptr) return fail("unknown method " + plan.method);
    const run::RunMethod& method = *entry->method;

    run::RunInput input;
    input.noise_channel_uses = job.noise_channel_uses;
    input.request = &request;
    input.registry = &registry;
    input.memory = plan.memory_bytes;
    input.job = &job;
    // The Clifford check made while planning is of this same program.
    if (!again) input.clifford_check = checked->clifford_check;

    const Component* named = find_component(registry, ComponentKind::Method, method.name());
    std::optional<Json> before;
    // The copy must be taken after the engine's members are written and before the run, or the
    // later comparison would prove nothing. Built-in methods skip both the copy and the check.
    if (named != nullptr && named->origin == ComponentOrigin::Registered) before = result;
    if (auto ran = dispatch_within_memory(plan, [&] { return method.run(input, plan, result); }); !ran) {
        return std::move(ran).take_error();
    }
    if (before) {
        if (auto ok = check_registered_result(method, *before, result); !ok) return std::move(ok).take_error();
    }
    // Mitigation reads the counts the run left in `result`, so it has to follow the run. A program
    // with `steps` set gets none.
    if (!job.program.steps && job.mitigate) {
        if (auto mitigation = dispatch_within_memory(plan, [&] { return mitigate_job(job, result); }); !mitigation) {
            return std::move(mitigation).take_error();
        }
    }
    run::write_program_sections(job.program, plan.method, result);
    result["elapsed_ms"] = elapsed_ms_since(start);
    return close_job_result(request, std::move(result), false, plan.memory_bytes);
}

}  // namespace vop::registry
