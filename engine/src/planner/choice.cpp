/*
 * Decides where a job with a contract runs. Routes are built in one of three ways, depending on
 * whether the job names a provider, has a target or a method that reads its own program, or is an
 * ordinary local job; the host's provider offers are then appended. A wanted accuracy class is
 * settled, each route is marked against it and the contract, and the best one is chosen.
 * ChoiceState carries routes, plans and refusals between these steps, tied together by the route
 * text. planner_choice reduces the outcome to a plan, a provider name or an error.
 */
#include "planner/choice.hpp"

#include <algorithm>

#include "catalog/catalog.hpp"
#include "job/refusal.hpp"
#include "planner/contract.hpp"
#include "planner/digest.hpp"
#include "planner/document.hpp"
#include "planner/intent_memory.hpp"
#include "planner/method_routes.hpp"
#include "planner/new_member.hpp"
#include "planner/planner.hpp"
#include "planner/route_test.hpp"
#include "planner/routes.hpp"
#include "planner/shadow.hpp"
#include "qasm/unroll/coded_message.hpp"
#include "run/arms.hpp"
#include "sim/fabric/check.hpp"

namespace vop::planner {

namespace {

// A member set to null counts as absent. The pointer leads into the request.
const Json* choice_member(const Json& request, const char* name) {
    if (!request.is_object()) return nullptr;
    auto it = request.find(name);
    return it == request.end() || it->is_null() ? nullptr : &*it;
}

bool non_empty_array(const Json* value) { return value != nullptr && value->is_array() && !value->empty(); }

// The number is cast to run::JobKind in rank_for, so it must stay in step with that enum.
// Amplitudes, like any other text, give 3.
int kind_index(const std::string& kind) {
    if (kind == "noise") return 0;
    if (kind == "counts") return 1;
    if (kind == "expectations") return 2;
    return 3;
}

// The run input of a checked job, pointing into it.
void fill_input(run::RunInput& input, const registry::Registry& registry, const Json& request, std::uint64_t job_bytes,
                run::CheckedJob& checked) {
    input.clifford_check = checked.clifford_check;
    input.noise_channel_uses = checked.job.noise_channel_uses;
    // The request, registry and job are held by address, so they must outlive the input and
    // whatever plans from it.
    input.request = &request;
    input.registry = &registry;
    input.memory = job_bytes;
    input.job = &checked.job;
}

std::optional<std::uint32_t> rank_for(const run::RunMethod& method, int kind) {
    return method.auto_rank(static_cast<run::JobKind>(kind));
}

// What one choice builds up as it goes.
struct ChoiceState {
    Json routes = Json::array();
    // Plans and refusals are keyed by route text such as "method:name". A route may be in neither,
    // as when the job names another method.
    std::vector<std::pair<std::string, run::Plan>> plans;
    std::vector<std::pair<std::string, std::string>> refusals;
    // The route the job itself asks for; empty when the choice is open.
    std::optional<std::string> named;
    std::optional<run::CheckedJob> checked;  // case C only
};

// Builds the method routes for a job that goes to a provider. They are worked out on the shadow
// request, and their plans are used just for the accuracy class: nothing is added to state.plans,
// so no local plan can be returned for such a job.
Status provider_named_routes(const registry::Registry& registry, const Json& request, std::uint64_t job_bytes, int kind,
                             ChoiceState& state) {
    const auto shadow = shadow_request(request);
    std::optional<run::CheckedJob> checked_shadow;
    if (shadow) {
        // A shadow that fails its check is no error for the job; the routes are then built without
        // a checked job.
        auto checked = run::check_job_once(*shadow, run::builtin_job_services(), true);
        if (checked) checked_shadow.emplace(std::move(checked).value());
    }
    for (const registry::Component& entry : registry.methods) {
        if (entry.method == nullptr) continue;
        Json route = method_route(*entry.method, &entry, checked_shadow ? &checked_shadow->job : nullptr, nullptr, false,
                                  rank_for(*entry.method, kind));
        // Methods that read their own program are not planned from the shadow, so their class
        // stays as method_route gave it.
        if (checked_shadow && !entry.method->reads_own_program()) {
            run::RunInput input;
            fill_input(input, registry, *shadow, job_bytes, *checked_shadow);
            if (auto plan = plan_with_method(*entry.method, input)) {
                route["class"] = method_class(*entry.method, &checked_shadow->job, &*plan, false);
            }
        }
        state.routes.push_back(std::move(route));
    }
    return {};
}

// Builds a single method route, from the plan that read_plan_request makes for a job with a target
// or with a method that reads its own program. That route becomes the named one, so a wanted class
// not set by the contract is taken from it.
Status target_or_own_routes(const registry::Registry& registry, const Json& request, std::uint64_t job_bytes, int kind,
                            ChoiceState& state) {
    auto planned = read_plan_request(registry, request, job_bytes);
    if (!planned) return std::move(planned).take_error();
    std::optional<run::Plan> plan = std::move(planned->plan);
    const registry::Component* entry = find_component(registry, registry::ComponentKind::Method, plan->method);
    if (entry == nullptr || entry->method == nullptr) return fail("internal: no method " + plan->method);
    // The route reads the plan by pointer, so it must be built before the plan is moved into
    // state.plans.
    Json route = method_route(*entry->method, entry, nullptr, &*plan, choice_member(request, "target") != nullptr,
                              rank_for(*entry->method, kind));
    state.named = route["route"].get<std::string>();
    state.plans.emplace_back(*state.named, std::move(*plan));
    state.routes.push_back(std::move(route));
    return {};
}

// Checks the job once and tries each registered method on it. A method yields a plan, a refusal
// with its reason, or neither when the job names a different method, but it gets a route record in
// all three cases.
Status local_routes(const registry::Registry& registry, const Json& request, std::uint64_t job_bytes, int kind,
                    ChoiceState& state) {
    auto checked = run::check_job_once(request, run::builtin_job_services(), whole_gates_for(request));
    if (!checked) return std::move(checked).take_error();
    // The checked job is stored in the state before use: the run inputs point into it, and
    // route_choice reads its program again for the fabric check.
    state.checked.emplace(std::move(checked).value());
    run::CheckedJob& job = *state.checked;
    const std::string& method_name = job.job.named_method;
    if (method_name != "auto") {
        const registry::Component* entry = find_component(registry, registry::ComponentKind::Method, method_name);
        if (entry == nullptr || entry->method == nullptr) {
            return fail(qasm::with_code("J010", "unknown method " + method_name + "; GET /v1/methods lists them"));
        }
        state.named = "method:" + method_name;
    }
    // Worked out once for the whole job and not per method. A request whose intent check memory
    // cannot be settled fails here, before any route is built.
    auto need = intent_check_memory(registry, request, job.job.noise.has_value(), job.job.program.num_qubits, job_bytes);
    if (!need) return std::move(need).take_error();

    for (const registry::Component& entry : registry.methods) {
        if (entry.method == nullptr) continue;
        const std::string name = entry.method->name();
        const std::string route_text = "method:" + name;
        std::optional<run::Plan> plan;
        if (state.named && *state.named != route_text) {
            // another method than the one the job names: no plan
        } else if (entry.method->reads_own_program()) {
            state.refusals.emplace_back(route_text, name + " reads its own program, and runs only when a job names it");
        } else {
            run::RunInput input;
            fill_input(input, registry, request, job_bytes, job);
            auto planned = plan_with_method(*entry.method, input);
            // A built-in method whose simulator has not landed would only fail when run.
            if (planned && dynamic_cast<const run::CircuitMethod*>(entry.method) != nullptr) {
                if (auto missing = run::missing_simulator(name)) planned = fail(*missing);
            }
            if (planned) {
                // A plan must also cover the intent check, so the larger figure wins: a plan of
                // 1000 bytes with a need of 5000 is recorded as 5000.
                planned->memory_bytes = std::max(planned->memory_bytes, *need);
                plan = std::move(planned).value();
                // The plan is copied here because method_route below still reads the local one.
                state.plans.emplace_back(route_text, *plan);
            } else {
                state.refusals.emplace_back(route_text, planned.error());
            }
        }
        state.routes.push_back(method_route(*entry.method, &entry, &job.job, plan ? &*plan : nullptr, false,
                                            rank_for(*entry.method, kind)));
    }
    return {};
}

}  // namespace

// A valid shots value decides whether values or counts are asked for; without one, a non-empty
// observables or amplitudes array does. Noise overrides both. So shots 0 with observables alone
// gives "expectations", while shots 0 with amplitudes as well, or with neither, gives
// "amplitudes".
std::string job_kind(const Json& request) {
    if (!request.is_object()) return "counts";
    const Json* shots = choice_member(request, "shots");
    const Json* observables = choice_member(request, "observables");
    const Json* amplitudes = choice_member(request, "amplitudes");
    bool asks_values = false;
    if (shots != nullptr && (shots->is_number_unsigned() || (shots->is_number_integer() && shots->get<std::int64_t>() >= 0))) {
        asks_values = shots->get<std::int64_t>() == 0;
    } else {
        asks_values = non_empty_array(observables) || non_empty_array(amplitudes);
    }
    if (choice_member(request, "noise") != nullptr) return "noise";
    if (!asks_values) return "counts";
    if (non_empty_array(amplitudes) || !non_empty_array(observables)) return "amplitudes";
    return "expectations";
}

// Fails only when the request cannot be judged. When the request is sound but no route meets the
// contract, it succeeds with outcome.refusal set and a full document, and callers must look at
// that field.
Result<PlannerOutcome> route_choice(const registry::Registry& registry, const Json& request, const PlannerHost& host) {
    auto read = read_contract(request);
    if (!read) return std::move(read).take_error();
    if (!read->has_value()) return fail("internal: a job with no contract was brought to the planner");
    const Contract contract = **read;
    if (auto providers = check_provider_contract(request); !providers) return std::move(providers).take_error();

    ChoiceState state;
    const Json* provider = choice_member(request, "provider");
    bool provider_named = false;
    if (provider != nullptr) {
        provider_named = provider->is_string() &&
                         std::any_of(host.providers.begin(), host.providers.end(), [&](const ProviderOffer& offer) {
                             return offer.name == provider->get_ref<const std::string&>();
                         });
        if (!provider_named) {
            // The job is checked before the provider is refused, so a faulty job reports its own
            // fault and not J002.
            auto checked = run::check_job_once(request, run::builtin_job_services(), whole_gates_for(request));
            if (!checked) return std::move(checked).take_error();
            return fail(qasm::with_code("J002", "this job names a provider this host has not brought"));
        }
    }
    const std::string kind = job_kind(request);
    const int index = kind_index(kind);

    const Json* method = choice_member(request, "method");
    // Such a method is planned from the raw request, so it takes the same path as a target and
    // skips local_routes.
    bool own_program = false;
    if (method != nullptr && method->is_string()) {
        const registry::Component* entry =
            find_component(registry, registry::ComponentKind::Method, method->get_ref<const std::string&>());
        own_program = entry != nullptr && entry->method != nullptr && entry->method->reads_own_program();
    }
    Status built;
    if (provider_named) {
        state.named = "provider:" + provider->get<std::string>();
        built = provider_named_routes(registry, request, host.job_bytes, index, state);
    } else if (choice_member(request, "target") != nullptr || own_program) {
        built = target_or_own_routes(registry, request, host.job_bytes, index, state);
    } else {
        built = local_routes(registry, request, host.job_bytes, index, state);
    }
    if (!built) return std::move(built).take_error();
    // Offers are added in all three cases, so an ordinary local job is also weighed against the
    // providers.
    for (const ProviderOffer& offer : host.providers) state.routes.push_back(provider_route(offer));

    const auto pick = auto_pick(state.routes, request, state.named);
    std::optional<std::string> wanted;
    std::optional<std::string> wanted_from;
    // The first source present wins: the contract's exactness, then the class of the named route,
    // then the class of the automatic pick. With no exactness and a named method, wanted is that
    // method's class and wanted_from is "named".
    if (contract.exactness) {
        wanted = contract.exactness;
        wanted_from = "contract";
    } else if (state.named) {
        wanted = route_class(state.routes, *state.named);
        wanted_from = "named";
    } else if (pick) {
        wanted = route_class(state.routes, *pick);
        wanted_from = "auto";
    }

    RouteContext context;
    context.named = state.named;
    context.wanted = wanted;
    context.job_bytes = static_cast<double>(host.job_bytes);
    context.contract = contract;
    context.fabric = fabric_kind(request);
    context.wanted_from_contract = wanted_from == "contract";
    // Routes are marked before they are counted and compared, since both steps below work on the
    // marked records.
    for (Json& route : state.routes) mark_route(route, context, state.refusals, host.providers);
    const auto [met, total] = route_counts(state.routes);

    std::optional<std::string> choice;
    if (const Json* best = best_route(state.routes, pick, context); best != nullptr) {
        choice = (*best)["route"].get<std::string>();
        for (Json& route : state.routes) {
            // The best route is found again by address, so state.routes must not be changed or
            // moved until this loop is done.
            if (&route == best) route["outcome"] = "chosen";
        }
    }

    auto text_or_null = [](const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); };
    Json names = Json::array();
    for (const ProviderOffer& offer : host.providers) names.push_back(offer.name);
    // An ordered_json object keeps its members in the order they are added, so the order of these
    // statements is the order of the document.
    Json document = object_with_room(13);
    document["format"] = kPlannerFormat;
    document["wanted"] = text_or_null(wanted);
    document["wanted_from"] = text_or_null(wanted_from);
    document["named"] = text_or_null(state.named);
    document["question"] = kind;
    document["auto"] = text_or_null(pick);
    document["host"] = {{"job_bytes", json_figure(host.job_bytes)}, {"providers", std::move(names)}};
    // From here on the routes live in the document, and state.routes must not be read.
    document["routes"] = std::move(state.routes);
    document["choice"] = text_or_null(choice);

    PlannerOutcome outcome;
    if (!choice) {
        const std::string why = no_route_why(document["routes"]);
        document["why"] = why;
        document["refusal"] = refusal_json(why);
        document["stable"] = host_independent_routes(document["routes"], document["host"]["job_bytes"], std::nullopt, contract);
        outcome.refusal = why;
        outcome.document = std::move(document);
        return outcome;
    }
    const std::string why = chosen_why(document["wanted_from"], document["choice"], document["auto"], met, total);
    document["why"] = why;
    document["stable"] = host_independent_routes(document["routes"], document["host"]["job_bytes"], choice, contract);
    // Only method routes have plans. A chosen provider matches none, which leaves outcome.plan
    // empty and tells planner_choice to look for a provider name.
    for (const auto& [route_text, plan] : state.plans) {
        if (route_text != *choice) continue;
        run::Plan chosen = plan;
        // The method's own reason is kept and the planner's is added after it, before the fabric
        // check is given the text.
        chosen.why += "; " + why;
        // Only local_routes fills state.checked, so plans made by read_plan_request skip this
        // check.
        if (state.checked) {
            if (auto fits = check_fabric_option(request, state.checked->job.program, chosen.method, chosen.why); !fits) {
                return std::move(fits).take_error();
            }
        }
        outcome.plan = std::move(chosen);
        break;
    }
    if (choice->starts_with("provider:")) {
        // Stays empty when the chosen provider's route has no numeric time in its price.
        std::optional<double> seconds;
        for (const Json& route : document["routes"]) {
            if (route["route"] != *choice) continue;
            const Json::json_pointer path("/price/time/seconds");
            if (route.contains(path) && route.at(path).is_number()) seconds = route.at(path).get<double>();
            break;
        }
        document["shadow"] = plan_shadow(registry, request, host.job_bytes, contract.deadline_seconds, seconds);
    }
    outcome.document = std::move(document);
    return outcome;
}

// Turns the outcome into something the caller can run. A refusal becomes an error here, so its
// document is dropped; a caller that wants to show the refused routes must use route_choice.
Result<PlannerAnswer> planner_choice(const registry::Registry& registry, const Json& request, const PlannerHost& host) {
    auto outcome = route_choice(registry, request, host);
    if (!outcome) return std::move(outcome).take_error();
    if (outcome->refusal) return fail(*outcome->refusal);
    if (outcome->plan) return PlannerAnswer{std::move(*outcome->plan), std::move(outcome->document)};
    const Json& choice = outcome->document["choice"];
    const std::string text = choice.is_string() ? choice.get<std::string>() : std::string();
    // The prefix is nine characters long, so "provider:p1" gives the name "p1".
    if (text.size() >= 9 && text.starts_with("provider:")) {
        return PlannerAnswer{ProviderChoice{text.substr(9)}, std::move(outcome->document)};
    }
    return fail("internal: the planner chose " + text + " and has no plan for it");
}

}  // namespace vop::planner
