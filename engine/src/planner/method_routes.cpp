/*
 * Turns a run method into a local route that can be compared with others. plan_with_method gets
 * the method's plan and applies the checks shared by all methods, check_plan_memory holds a plan
 * to a byte budget, and method_route writes the route record from the plan's work and memory.
 * method_route also accepts a null plan and then leaves the price null. cost_text and
 * refusal_lines work on finished JSON, turning a price's money and the rejected routes into text.
 */
#include "planner/method_routes.hpp"
#include "planner/new_member.hpp"

#include "core/double_text.hpp"
#include "json/json_write.hpp"
#include "qasm/unroll/coded_message.hpp"
#include "registry/registry.hpp"
#include "targets/accuracy_class.hpp"

namespace vop::planner {

Result<run::Plan> plan_with_method(const run::RunMethod& method, const run::RunInput& input) {
    if (input.job == nullptr) return fail("internal: this method reads its own program, and the job was not read");
    const std::string name = method.name();
    if (input.job->noise && !method.models_noise()) return fail(qasm::with_code("J061", name + " does not model noise"));
    auto plan = method.plan(input);
    if (!plan) return plan;
    // method_route takes the rate from plan->method and check_plan_memory names it in its refusal,
    // so a plan under another name would be priced and reported as that method.
    if (plan->method != name) {
        return fail(qasm::with_code("J064", "the method " + name + " planned the job for another method, " + plan->method));
    }
    // use.index counts into this registry's channels, so a caller whose indices come from another
    // registry has to pass that one along.
    const registry::Registry& registry = input.registry != nullptr ? *input.registry : registry::builtin_registry();
    for (const run::NoiseChannelUse& use : input.noise_channel_uses) {
        // The bound is tested before the element is read, and the null pointer before it is
        // dereferenced below.
        if (use.index >= registry.channels.size() || registry.channels[use.index].channel == nullptr) {
            return fail("internal: the job's noise names a channel the registry does not hold");
        }
        const noise::ChannelModel model = method.channel_model(*registry.channels[use.index].channel);
        if (!model.modelled) return fail(qasm::with_code("J061", model.sentence));
    }
    return plan;
}

std::string memory_why(std::uint64_t memory_bytes, std::uint64_t job_bytes) {
    // From 2^53 = 9007199254740992 on, a double cannot hold every integer. Larger figures go
    // through a double here as they do in json_figure, so the sentence and the route's price
    // agree.
    constexpr std::uint64_t exact_below = std::uint64_t{1} << 53;
    const std::string memory = memory_bytes < exact_below ? std::to_string(memory_bytes)
                                                          : compact_json_text(Json(static_cast<double>(memory_bytes)));
    return "it takes " + memory + " bytes, and a job here takes at most " +
           double_plain_text(static_cast<double>(job_bytes));
}

Status check_plan_memory(const run::Plan& plan, std::uint64_t job_bytes) {
    // A plan that takes exactly the budget still fits.
    if (plan.memory_bytes <= job_bytes) return {};
    return fail(plan.method + ": " + memory_why(plan.memory_bytes, job_bytes));
}

}  // namespace vop::planner

namespace vop::planner {

bool options_ask_estimate(const Json& options) {
    if (!options.is_object()) return false;
    // Either option is enough, and only its presence counts: any non-null value asks for an
    // estimate, while an explicit null is the same as leaving it out.
    for (const char* name : {"terms", "epsilon"}) {
        auto it = options.find(name);
        if (it != options.end() && !it->is_null()) return true;
    }
    return false;
}

namespace {

// True for an empty list, which is why weakest_class answers that case before calling it.
bool every_class(const std::vector<std::string>& classes, auto holds) {
    for (const std::string& c : classes) {
        if (!holds(c)) return false;
    }
    return true;
}

}  // namespace

std::string weakest_class(const std::vector<std::string>& classes) {
    if (classes.empty()) return "unknown";
    if (classes.size() == 1) return classes.front();
    auto is = [](const std::string& c, std::initializer_list<std::string_view> words) {
        for (std::string_view w : words) {
            if (c == w) return true;
        }
        return false;
    };
    // The tests below run in a fixed order and the first one that holds for every class wins, so
    // moving one can change the answer. Past this first test, "exact" with "single" gives "single"
    // and "exact" with "bounded" gives "bounded". "single" with "bounded" fits neither list and
    // goes on to the estimate test.
    if (every_class(classes, [](const std::string& c) { return targets::class_satisfies("bit-exact", c); })) {
        return "bit-exact";
    }
    if (every_class(classes, [&](const std::string& c) { return is(c, {"exact", "bit-exact"}); })) return "exact";
    if (every_class(classes, [&](const std::string& c) { return is(c, {"exact", "single", "bit-exact"}); })) {
        return "single";
    }
    if (every_class(classes, [&](const std::string& c) { return is(c, {"exact", "bounded", "bit-exact"}); })) {
        return "bounded";
    }
    if (every_class(classes, [](const std::string& c) { return targets::class_satisfies("estimate", c); })) {
        return "estimate";
    }
    if (every_class(classes, [](const std::string& c) { return targets::class_satisfies("heuristic", c); })) {
        return "heuristic";
    }
    return "unknown";
}

std::string method_class(const run::RunMethod& method, const run::CircuitJob* checked, const run::Plan* plan,
                         bool on_target) {
    const std::string name = method.name();
    if (name == "cutrank") {
        // The precision is read from the wording of the plan's reason, so rewording "single
        // precision" there would turn the class into "exact". Without a plan the class is "exact"
        // too.
        return plan != nullptr && plan->why.find("single precision") != std::string::npos ? "single" : "exact";
    }
    // This rule and the next need the job that was read; without it both methods fall through to
    // the class list.
    if (name == "stabilizer_rank" && checked != nullptr) {
        return options_ask_estimate(checked->options) ? "estimate" : "exact";
    }
    if (name == "stabilizer" && checked != nullptr) {
        return on_target || checked->noise.has_value() ? "estimate" : "exact";
    }
    return weakest_class(method.accuracy_classes());
}

std::optional<double> method_rate(std::string_view method) {
    if (method == "exact") return 2e8;
    if (method == "mps") return 2e9 / 3;
    if (method == "statevector" || method == "trajectories" || method == "pulse") return 1e9;
    if (method == "density_matrix") return 5e10 / 9;
    if (method == "cutrank" || method == "cutrank_single") return 2e10 / 3;
    if (method == "stabilizer") return 2.5e10 / 3;
    if (method == "statevector_single") return 1e10;
    if (method == "stabilizer_rank") return 1e11 / 3;
    return std::nullopt;
}

Json json_figure(std::uint64_t figure) {
    if (figure < (std::uint64_t{1} << 53)) return Json(figure);
    // The nearest double can differ from the figure: 2^53 + 1 is stored as 2^53.
    return Json(static_cast<double>(figure));
}

Json method_route(const run::RunMethod& method, const registry::Component* entry, const run::CircuitJob* checked,
                  const run::Plan* plan, bool on_target, std::optional<std::uint32_t> auto_rank) {
    const std::string name = method.name();
    // Two methods count as host dependent by name, and so does a component whose origin is
    // Registered. A null entry leaves the name alone to decide.
    const bool host_dependent = name == "statevector_single" || name == "cutrank_single" ||
                                (entry != nullptr && entry->origin == registry::ComponentOrigin::Registered);
    // Room for the outcome and rejection the route test adds.
    Json route = object_with_room(9);
    append_new_member(route, "route", "method:" + name);
    append_new_member(route, "kind", "local");
    append_new_member(route, "method", name);
    append_new_member(route, "class", method_class(method, checked, plan, on_target));
    append_new_member(route, "host_dependent", host_dependent);
    append_new_member(route, "auto_rank", auto_rank ? Json(*auto_rank) : Json(nullptr));
    // Every figure in the price comes from the plan, so the record ends here without one.
    if (plan == nullptr) {
        append_new_member(route, "price", nullptr);
        return route;
    }
    Json price = object_with_room(7);
    Json money = Json::object();
    append_new_member(money, "free", true);
    append_new_member(price, "money", std::move(money));
    Json time = object_with_room(2);
    if (auto rate = method_rate(plan->method)) {
        append_new_member(time, "seconds", static_cast<double>(plan->work) / *rate);
        append_new_member(time, "basis", "nominal");
    } else {
        // A null with a reason keeps an unknown time from being read as zero seconds.
        append_new_member(time, "seconds", nullptr);
        append_new_member(time, "why", "the work the planner counts for " + plan->method + " does not predict its time");
    }
    append_new_member(price, "time", std::move(time));
    append_new_member(price, "memory_bytes", json_figure(plan->memory_bytes));
    append_new_member(price, "work", json_figure(plan->work));
    Json energy = object_with_room(3);
    // Null for the same reason: a local run is free of charge, but its energy is unknown and not
    // zero.
    append_new_member(energy, "joules", nullptr);
    append_new_member(energy, "why", "this host estimates no job's energy before it runs");
    append_new_member(energy, "unwatched", "this host reads no run while it runs");
    append_new_member(price, "energy", std::move(energy));
    append_new_member(price, "leaves_out", Json::array());
    append_new_member(route, "price", std::move(price));
    return route;
}

std::string cost_text(const Json& money) {
    if (!money.is_object()) return "its cost is unknown";
    // The forms are tried in order, so "free": true wins over an amount. An amount needs both
    // members as text; given as a number, it falls through to the "unknown" text or the general
    // sentence.
    if (auto free = money.find("free"); free != money.end() && *free == true) return "free";
    auto amount = money.find("amount");
    auto currency = money.find("currency");
    if (amount != money.end() && currency != money.end() && amount->is_string() && currency->is_string()) {
        const std::string text = amount->get<std::string>() + " " + currency->get<std::string>();
        auto at_least = money.find("at_least");
        // Only a literal true adds "at least"; any other value leaves the plain amount.
        return at_least != money.end() && *at_least == true ? "at least " + text : text;
    }
    if (auto unknown = money.find("unknown"); unknown != money.end() && unknown->is_string()) {
        return unknown->get<std::string>();
    }
    return "its cost is unknown";
}

std::vector<std::string> refusal_lines(const Json* routes) {
    std::vector<std::string> lines;
    if (routes == nullptr || !routes->is_array()) return lines;
    auto text_of = [](const Json& object, const char* name) {
        if (!object.is_object()) return std::string();
        auto it = object.find(name);
        return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    for (const Json& record : *routes) {
        const Json* rejected = record.is_object() && record.contains("rejected") ? &record["rejected"] : nullptr;
        // Routes refused with the code "not_named" are left out, so the lines hold only the other
        // routes' reasons.
        if (rejected != nullptr && rejected->is_object() && rejected->contains("code") && (*rejected)["code"] == "not_named") {
            continue;
        }
        // A record without a "rejected" object still gets a line, with nothing after the colon, so
        // the caller should pass routes that were refused.
        lines.push_back(text_of(record, "route") + ": " + (rejected != nullptr ? text_of(*rejected, "why") : std::string()));
    }
    return lines;
}

}  // namespace vop::planner
