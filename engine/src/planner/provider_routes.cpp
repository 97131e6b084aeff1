/*
 * Decides from the request alone whether a job that names a provider may go to one under its
 * contract, and turns a provider's offer into the JSON record that the route test compares with
 * the other routes. A time or an amount out of bounds is replaced by an unknown with its reason,
 * so that later tests meet null seconds or a missing currency and not the figure itself.
 */
#include "planner/provider_routes.hpp"

#include "core/double_text.hpp"
#include "core/utf8.hpp"
#include "planner/contract.hpp"
#include "qasm/unroll/coded_message.hpp"

namespace vop::planner {

namespace {

constexpr double kMostSeconds = 1e12;

// An amount of 64 code points passes and one of 65 is replaced. The replacement carries no
// currency, so under a cost ceiling route_rejection answers cost_unknown.
Json offer_money(const Json& money) {
    if (money.is_object()) {
        auto amount = money.find("amount");
        if (amount != money.end() && amount->is_string()) {
            const std::uint64_t characters = utf8_code_points(amount->get_ref<const std::string&>());
            if (characters > 64) {
                return Json{{"free", false},
                            {"unknown", "the provider's estimate states an amount of " + std::to_string(characters) +
                                            " characters, past the 64 an amount may have"}};
            }
        }
    }
    return money;
}

// Zero and 1e12 themselves pass. A negative or NaN time fails the range test and ends as null
// seconds, which a contract with a deadline rejects as deadline_unknown.
Json offer_time(const std::optional<double>& seconds) {
    if (!seconds) return Json{{"seconds", nullptr}, {"why", "the provider's estimate states no time"}};
    if (*seconds >= 0 && *seconds <= kMostSeconds) return Json{{"seconds", *seconds}, {"basis", "provider"}};
    return Json{{"seconds", nullptr},
                {"why", "the provider's estimate states " + double_plain_text(*seconds) + " s, past the " +
                            double_plain_text(kMostSeconds) + " s a price may state"}};
}

}  // namespace

Status check_provider_contract(const Json& request) {
    auto contract = read_contract(request);
    if (!contract) return std::move(contract).take_error();
    if (!contract->has_value()) return {};
    auto provider = request.find("provider");
    if (provider == request.end() || provider->is_null()) return {};
    const Contract& terms = **contract;
    if (terms.providers != ProvidersTerm::Allowed) {
        return fail(qasm::with_code("J070",
                                    "the job names a provider, and its contract does not allow one: under a contract a "
                                    "provider is used only with providers: allowed"));
    }
    // An exactness left unset passes, as do the two known classes a provider route can be given,
    // and any.
    if (terms.exactness && *terms.exactness != "measured" && *terms.exactness != "simulated" && *terms.exactness != "any") {
        return fail(qasm::with_code("J071", "the job names a provider, and its contract wants " + *terms.exactness +
                                                ": no provider's counts are of that class, so none is asked"));
    }
    return {};
}

Json provider_route(const ProviderOffer& offer) {
    Json route = Json::object();
    route["route"] = "provider:" + offer.name;
    route["kind"] = "provider";
    route["provider"] = offer.name;
    const auto provenance = provenance_class(offer.provenance);
    route["class"] = !provenance ? "unknown" : (*provenance == "measured" ? "measured" : "simulated");
    route["host_dependent"] = true;
    route["price"] = nullptr;
    // A failed offer leaves with class unknown and a null price, the pair route_rejection reads as
    // cannot.
    if (offer.failure) {
        route["class"] = "unknown";
        return route;
    }
    route["device"] = offer.device;
    route["provenance"] = offer.provenance;
    if (offer.approximate) route["approximate"] = true;
    Json price = Json::object();
    price["money"] = offer_money(offer.money);
    price["time"] = offer_time(offer.seconds);
    price["memory_bytes"] = nullptr;
    price["work"] = nullptr;
    // No watch member goes in, so a contract with max_joules rejects the route as
    // energy_unwatched.
    price["energy"] = {{"joules", nullptr}, {"why", "no provider states a job's energy before it runs"}};
    price["leaves_out"] = offer.leaves_out;
    price["program"] = offer.program;
    route["price"] = std::move(price);
    return route;
}

}  // namespace vop::planner
