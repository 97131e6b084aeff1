/*
 * Looks for a local method that can repeat a provider job and answers with a request ready to run
 * or with a coded reason. plan_shadow cuts the job down with shadow_request, checks the result as
 * a circuit job and offers it to the registry's methods one by one. A method that falls short goes
 * into tried with a code, one that qualifies goes into reachable as a priced route. The route
 * order then picks from reachable; if that is empty, the codes in tried settle the overall reason.
 */
#include "planner/shadow.hpp"

#include <algorithm>

#include "catalog/catalog.hpp"
#include "core/double_text.hpp"
#include "json/json_write.hpp"
#include "planner/method_routes.hpp"
#include "planner/order.hpp"
#include "planner/provider_request.hpp"

namespace vop::planner {

namespace {

// Integers below 2^53 are exact as doubles, so a reduced seed keeps its value in a JSON reader
// that holds numbers that way.
constexpr std::uint64_t kSeedShift = std::uint64_t{1} << 32;
constexpr std::uint64_t kSeedModulus = std::uint64_t{1} << 53;

Json unreachable_shadow(const char* code, std::string why) {
    return Json{{"route", nullptr}, {"code", code}, {"why", std::move(why)}};
}

// plan_shadow later searches these records for the codes "budget" and "memory", so a code renamed
// at one place must be renamed at the other.
Json tried_record(const std::string& method, const char* code, std::string why) {
    return Json{{"route", "method:" + method}, {"code", code}, {"why", std::move(why)}};
}

}  // namespace

std::uint64_t shadow_seed(const Json& request) {
    if (request.is_object()) {
        if (auto it = request.find("seed"); it != request.end()) {
            // For a huge seed the sum can wrap at 2^64, but the remainder stays right because 2^53
            // divides 2^64. Seed 7 gives 4294967303, and 2^53 - 1 gives 4294967295.
            if (it->is_number_unsigned()) return (it->get<std::uint64_t>() + kSeedShift) % kSeedModulus;
            if (it->is_number_integer() && it->get<std::int64_t>() >= 0) {
                return (static_cast<std::uint64_t>(it->get<std::int64_t>()) + kSeedShift) % kSeedModulus;
            }
        }
    }
    // Reached for a missing, negative or non-integer seed; the result equals that of seed 1.
    return kSeedShift + 1;
}

std::optional<Json> shadow_request(const Json& request) {
    auto checked = check_provider_request(request, std::string("shadow"));
    if (!checked) return std::nullopt;
    const std::uint64_t seed = shadow_seed(request);
    // Three members are carried over and the rest of the request is left behind. The shots come
    // from the checked job, the program from the request as it stands.
    Json shadow = Json::object();
    shadow["qasm"] = request.contains("qasm") ? request["qasm"] : Json(nullptr);
    shadow["shots"] = checked->shots;
    shadow["seed"] = seed;
    return shadow;
}

double shadow_budget(std::optional<double> deadline, std::optional<double> provider_seconds) {
    // Without a deadline the provider's time plays no part, and without a provider time the whole
    // deadline is left. A deadline of 120 s with 45 s for the provider leaves 75; with 200 s it
    // leaves 0, not a negative budget.
    if (!deadline) return 300.0;
    if (!provider_seconds) return *deadline;
    return std::max(0.0, *deadline - *provider_seconds);
}

Json plan_shadow(const registry::Registry& registry, const Json& request, std::uint64_t job_bytes,
                 std::optional<double> deadline, std::optional<double> provider_seconds) {
    const double budget = shadow_budget(deadline, provider_seconds);
    const auto shadow = shadow_request(request);
    if (!shadow) return unreachable_shadow("none", "the job does not read as a provider job");
    auto checked = run::check_job_once(*shadow, run::builtin_job_services(), true);
    if (!checked) return unreachable_shadow("none", checked.error());
    const run::CircuitJob& job = checked->job;

    // The input holds pointers to shadow, to the registry and to job, which is itself a reference
    // into checked, so all of them must stay alive and in place while the methods plan.
    run::RunInput input;
    input.clifford_check = checked->clifford_check;
    input.noise_channel_uses = job.noise_channel_uses;
    input.request = &*shadow;
    input.registry = &registry;
    input.memory = job_bytes;
    input.job = &job;

    Json tried = Json::array();
    std::vector<Json> reachable;
    for (const registry::Component& entry : registry.methods) {
        // Methods skipped here leave no entry in tried.
        if (entry.method == nullptr || entry.method->reads_own_program()) continue;
        const std::string name = entry.method->name();
        auto plan = plan_with_method(*entry.method, input);
        if (!plan) {
            tried.push_back(tried_record(name, "none", plan.error()));
            continue;
        }
        // Memory is tested before time, so a plan that breaks both limits is recorded under
        // "memory". A plan of exactly job_bytes passes.
        if (plan->memory_bytes > job_bytes) {
            tried.push_back(tried_record(name, "memory", "it takes " + std::to_string(plan->memory_bytes) +
                                                             " bytes, and a job here takes at most " +
                                                             std::to_string(job_bytes)));
            continue;
        }
        const registry::Component* first = find_component(registry, registry::ComponentKind::Method, name);
        Json route = method_route(*entry.method, first, &job, &*plan, false, std::nullopt);
        const Json& seconds = route["price"]["time"]["seconds"];
        // A route of unknown time cannot be held to the budget, so it is refused under the same
        // code as one that is too slow. A time equal to the budget passes.
        if (!seconds.is_number()) {
            tried.push_back(tried_record(name, "budget", "its time is not known"));
        } else if (seconds.get<double>() > budget) {
            tried.push_back(tried_record(name, "budget", "about " + double_plain_text(seconds.get<double>()) +
                                                             " s, and the contract leaves a shadow " +
                                                             double_plain_text(budget) + " s"));
        } else {
            reachable.push_back(std::move(route));
        }
    }
    if (!reachable.empty()) {
        // The stable sort leaves routes that the order holds equal in registry order, so the same
        // registry and job give the same choice.
        std::stable_sort(reachable.begin(), reachable.end(),
                         [](const Json& a, const Json& b) { return route_order(a, b) < 0; });
        const Json& chosen = reachable.front();
        Json run_request = *shadow;
        // Naming the method ties the run to the route that was priced, instead of leaving the
        // choice open again.
        run_request["method"] = chosen["method"];
        Json plan = Json::object();
        plan["route"] = chosen["route"];
        plan["class"] = chosen["class"];
        plan["request"] = std::move(run_request);
        plan["budget_seconds"] = budget;
        plan["price"] = chosen["price"];
        return plan;
    }
    auto any_code = [&](const char* code) {
        return std::any_of(tried.begin(), tried.end(), [&](const Json& t) { return t["code"] == code; });
    };
    Json answer;
    // One method over budget outweighs any number short of memory, and memory outweighs "none":
    // codes none, memory, budget in tried give "budget".
    if (any_code("budget")) {
        answer = unreachable_shadow("budget", "a classical method could reach these counts, but not in the " +
                                                  double_plain_text(budget) + " s the contract leaves a shadow");
    } else if (any_code("memory")) {
        answer = unreachable_shadow("memory", "a classical method could reach these counts, but not in a job's memory here");
    } else {
        answer = unreachable_shadow("none", "no classical method here takes this program");
    }
    answer["tried"] = std::move(tried);
    return answer;
}

}  // namespace vop::planner
