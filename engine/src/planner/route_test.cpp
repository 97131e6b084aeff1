/*
 * Tests one route record at a time against the job's wanted class and its contract, words the
 * reason for a rejection, and picks the best route left. route_rejection is the single judge:
 * mark_route writes its code into the record, and best_route skips the routes it rejects.
 * rejection_why only explains a code already given and reads the figures again from the same
 * record and context, so both must be the ones the code came from.
 */
#include "planner/route_test.hpp"

#include "core/double_text.hpp"
#include "core/figure_text.hpp"
#include "json/json_write.hpp"
#include "planner/method_routes.hpp"
#include "planner/new_member.hpp"
#include "planner/order.hpp"
#include "targets/accuracy_class.hpp"

namespace vop::planner {

namespace {

// A member of something that is not an object, or an absent one, reads as null.
const Json& read_member(const Json& value, const char* name) {
    // Static, so the returned reference stays valid after the call and reads can be chained
    // through missing members: the price's time's seconds is null if any step is absent.
    static const Json null_value = nullptr;
    if (!value.is_object()) return null_value;
    auto it = value.find(name);
    return it == value.end() ? null_value : *it;
}

std::string text_or_empty(const Json& value) { return value.is_string() ? value.get<std::string>() : std::string(); }


std::string contract_ceiling(const Contract& contract) { return money_text(contract.max_cost, ""); }

}  // namespace

// Returns the first test that fails, or nothing when the route passes. The order is part of the
// result: a route that is both too large and too slow is memory, not deadline.
// planner_document_problems compares these codes with stored ones.
std::optional<std::string> route_rejection(const Json& route, const RouteContext& context) {
    const std::string name = text_or_empty(read_member(route, "route"));
    const bool provider = name.starts_with("provider:");
    const Json& cls_member = read_member(route, "class");
    const std::string cls = text_or_empty(cls_member);
    const Json& price = read_member(route, "price");
    const Contract& contract = context.contract;

    if (context.named && name != *context.named) return "not_named";
    // A named route skips the fabric test, since the job asked for it outright; every other route
    // has already left as not_named.
    if (!context.named) {
        if (context.fabric == 1 && (name == "method:cutrank_single" || name == "method:statevector_single")) {
            return "fabric";
        }
        if (context.fabric == 2 && name != "method:statevector") return "fabric";
    }
    if (cls == "unknown" && price.is_null()) return "cannot";
    if (context.wanted) {
        if (!targets::class_satisfies(*context.wanted, cls)) return "class";
        // Applies only where the contract asked for simulated. When that class came from the named
        // or picked route itself, being approximate does not rule the route out.
        if (*context.wanted == "simulated" && context.wanted_from_contract && read_member(route, "approximate") == true) {
            return "class";
        }
    } else if (provider) {
        return "class";
    }
    if (!price.is_object()) return "cannot";
    const Json& memory = read_member(price, "memory_bytes");
    // A null or missing figure passes, as provider records have; a figure equal to job_bytes
    // passes too.
    if (memory.is_number() && memory.get<double>() > context.job_bytes) return "memory";
    if (provider && contract.providers != ProvidersTerm::Allowed) return "providers";
    if (contract.deadline_seconds) {
        const Json& seconds = read_member(read_member(price, "time"), "seconds");
        // Under a deadline an unknown time is a rejection of its own, unlike unknown memory above.
        // A time equal to the deadline passes.
        if (!seconds.is_number()) return "deadline_unknown";
        if (seconds.get<double>() > *contract.deadline_seconds) return "deadline";
    }
    const Json& money = read_member(price, "money");
    // Only a literal true counts as free. A missing or null free goes through the cost tests.
    if (provider && read_member(money, "free") != true) {
        const Json& currency = read_member(money, "currency");
        // Four cases meet here. With a ceiling, money without a currency is cost_unknown. Without
        // a ceiling, a route the job did not name is cost_no_ceiling, while a named one passes
        // whatever it costs.
        if (!currency.is_string() || !contract.max_cost) {
            if (contract.max_cost) return "cost_unknown";
            if (!context.named) return "cost_no_ceiling";
        } else {
            const Json& amount = read_member(money, "amount");
            const auto decimal = amount.is_string() ? decimal_amount(&amount.get_ref<const std::string&>()) : std::nullopt;
            if (!decimal) return "cost_unknown";
            // The currency comes before the amounts, because the comparison means nothing across
            // two currencies.
            if (currency.get_ref<const std::string&>() != contract.max_cost->currency) return "cost_currency";
            if (compare_money(*decimal, contract.max_cost->amount) > 0) return "cost";
            // Comes after the comparison, so a lower bound already above the ceiling is a plain
            // cost. With a ceiling of 10, at least 12 gives cost, at least 5 gives cost_at_least,
            // and a firm 10 passes.
            if (read_member(money, "at_least") == true) return "cost_at_least";
        }
    }
    if (contract.max_joules) {
        const Json& energy = read_member(price, "energy");
        // A ceiling needs a route that can be watched, whatever its estimate. Once watched, an
        // unknown estimate passes, and only a number above the ceiling rejects.
        if (!read_member(energy, "watch").is_string()) return "energy_unwatched";
        const Json& joules = read_member(energy, "joules");
        if (joules.is_number() && joules.get<double>() > *contract.max_joules) return "energy";
    }
    return std::nullopt;
}

std::string rejection_why(const std::string& code, const Json& route, const RouteContext& context,
                          const std::vector<std::pair<std::string, std::string>>& refusals,
                          const std::vector<ProviderOffer>& offers) {
    const std::string name = text_or_empty(read_member(route, "route"));
    const Json& price = read_member(route, "price");
    const Json& money = read_member(price, "money");
    const Json& time = read_member(price, "time");
    const Json& energy = read_member(price, "energy");
    const Contract& contract = context.contract;
    // The zero stands in for an absent limit and does not reach the text: the deadline and energy
    // codes arise only when the contract sets that limit.
    const std::string deadline = figure_text(contract.deadline_seconds.value_or(0));
    const std::string joules_ceiling = figure_text(contract.max_joules.value_or(0));
    const std::string cost = cost_text(money);
    const std::string ceiling = contract_ceiling(contract);

    if (code == "not_named") return "the job names another route";
    if (code == "fabric") return "the job's placement on the fabric is not this route's";
    // The most specific reason wins: a refusal recorded for this route, then the failure its
    // provider's offer stated, then a general sentence.
    if (code == "cannot") {
        for (const auto& [route_text, refusal] : refusals) {
            if (route_text == name) return refusal;
        }
        if (name.starts_with("provider:")) {
            for (const ProviderOffer& offer : offers) {
                if ("provider:" + offer.name == name && offer.failure) return *offer.failure;
            }
        }
        return "it cannot take this job";
    }
    if (code == "class") {
        const Json& cls_member = read_member(route, "class");
        const std::string cls = cls_member.is_string() ? cls_member.get<std::string>() : "unknown";
        // Reached only by a provider route, as route_rejection gives class without a wanted class
        // to no other.
        if (!context.wanted) {
            return "its class is " + cls +
                   "; the job names no class, and nothing the planner would do today gives this one: ask for measured "
                   "or any, or name the provider";
        }
        const std::string& wanted = *context.wanted;
        // Comes before the general sentence because a heuristic route may still turn out exact,
        // which the plain mismatch would not tell the reader.
        if (cls == "heuristic" && (wanted == "exact" || wanted == "single" || wanted == "bounded" ||
                                   wanted == "estimate" || wanted == "bit-exact")) {
            return "its class is heuristic, and exact only when nothing is truncated, which it cannot know before it "
                   "runs; the job wants " +
                   wanted;
        }
        if (wanted == "simulated" && read_member(route, "approximate") == true) {
            return "its provider states this simulator is approximate, and the contract wants a simulator's counts "
                   "that are not";
        }
        return "its class is " + cls + ", and the job wants " + wanted;
    }
    if (code == "providers") {
        return "the contract does not allow a provider: under a contract one is used only with providers: allowed";
    }
    if (code == "memory") {
        return "it takes " + compact_json_text(read_member(price, "memory_bytes")) +
               " bytes, and a job here takes at most " + figure_text(context.job_bytes);
    }
    if (code == "deadline_unknown") {
        return "its time is not known, so it cannot be held to the deadline of " + deadline +
               " s: " + text_or_empty(read_member(time, "why"));
    }
    if (code == "deadline") {
        return "about " + compact_json_text(read_member(time, "seconds")) + " s, past the deadline of " + deadline + " s";
    }
    if (code == "cost_unknown") return cost + ": an unknown cost does not meet a ceiling";
    if (code == "cost_no_ceiling") {
        return cost +
               ": it costs money or its cost is unknown, and the contract gives no ceiling to hold it to; give "
               "max_cost, or name the provider";
    }
    if (code == "cost_currency") {
        return cost + ", and the ceiling is in " + (contract.max_cost ? contract.max_cost->currency : std::string()) +
               ": the planner converts no currency";
    }
    if (code == "cost") return cost + ", above the ceiling of " + ceiling;
    if (code == "cost_at_least") {
        return cost +
               ": the least it can come to, and what the job takes decides the rest, so it is not known to be within "
               "the ceiling of " +
               ceiling;
    }
    if (code == "energy_unwatched") {
        const Json& unwatched = read_member(energy, "unwatched");
        return "no reading of it can stop it at the ceiling of " + joules_ceiling +
               " J, and only a live reading holds a ceiling: " +
               (unwatched.is_string() ? unwatched.get<std::string>() : "nothing here reads this route while it runs");
    }
    if (code == "energy") {
        return "an estimate of " + compact_json_text(read_member(energy, "joules")) + " J is past the ceiling of " +
               joules_ceiling + " J: " + text_or_empty(read_member(energy, "basis"));
    }
    // A code with no sentence of its own is returned as it is, so a new code in route_rejection
    // needs a branch here to be explained.
    return code;
}

const Json* best_route(const Json& routes, const std::optional<std::string>& pick, const RouteContext& context) {
    if (!routes.is_array()) return nullptr;
    // The automatic pick is returned if it passes, even when another route would compare better.
    // An exactness in the contract switches this off, and all routes then compete.
    if (pick && !context.contract.exactness) {
        for (const Json& route : routes) {
            if (read_member(route, "route") == *pick && !route_rejection(route, context)) return &route;
        }
    }
    const Json* best = nullptr;
    for (const Json& route : routes) {
        if (route_rejection(route, context)) continue;
        // Only a strictly better route replaces the current one, so on a tie the earlier record
        // stays. Reordering the routes can therefore change the choice.
        if (best == nullptr || compare_routes(*best, route) > 0) best = &route;
    }
    // Null when every route was rejected. Otherwise it points into routes, so it is valid only
    // while that array is left unchanged.
    return best;
}

// Writes met or rejected, never chosen, which planner_document_problems expects on exactly one
// record. A route that passes gets no rejected member, as that check also requires.
void mark_route(Json& route, const RouteContext& context, const std::vector<std::pair<std::string, std::string>>& refusals,
                const std::vector<ProviderOffer>& offers) {
    const auto code = route_rejection(route, context);
    if (!code) {
        route["outcome"] = "met";
        return;
    }
    const std::string why = rejection_why(*code, route, context, refusals, offers);
    route["outcome"] = "rejected";
    Json rejected = object_with_room(2);
    append_new_member(rejected, "code", *code);
    append_new_member(rejected, "why", why);
    route["rejected"] = std::move(rejected);
}

}  // namespace vop::planner
