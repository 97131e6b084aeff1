// Providers under a contract: the contract check's texts and the route record of an offer.
#include "planner/provider_routes.hpp"

#include <gtest/gtest.h>

namespace provider_routes_tests {

using vop::planner::check_provider_contract;
using vop::planner::Json;
using vop::planner::ProviderOffer;
using vop::planner::provider_route;

// Checks two steps for jobs that may go to a provider: whether the contract lets the job name one,
// and how an offer becomes a route record. The contract cases go in as JSON text and come back
// through the helper below as "(passes)" or the refusal. The route tests start from lab_offer,
// change a few members and compare what provider_route returns. Where a record is compared as
// dumped text, the order of its members is held as well as their values.
std::string provider_check(const char* request) {
    auto status = check_provider_contract(Json::parse(request));
    return status ? std::string("(passes)") : status.error();
}

TEST(ProviderContract, Answers) {
    const std::string not_allowed =
        "the job names a provider, and its contract does not allow one: under a contract a provider is used only with "
        "providers: allowed [J070]";
    // Builds the refusal for an exactness that no provider's counts can meet; only the quoted word
    // differs between cases.
    auto wants = [](const char* word) {
        return std::string("the job names a provider, and its contract wants ") + word +
               ": no provider's counts are of that class, so none is asked [J071]";
    };
    // Permission is settled before exactness: the case with provider 5 and "exact" but no
    // "providers" gets the J070 answer, not J071. That case also shows that a number counts as
    // naming a provider, while null does not. A missing or null contract sets no limit, but an
    // empty one already refuses, because permission must be stated.
    const struct {
        const char* request;
        std::string answer;
    } cases[] = {
        {R"({"provider": "lab"})", "(passes)"},
        {R"({"provider": "lab", "contract": null})", "(passes)"},
        {R"({"provider": null, "contract": {"providers": "never"}})", "(passes)"},
        {R"({"provider": "lab", "contract": {}})", not_allowed},
        {R"({"provider": "lab", "contract": {"providers": "never"}})", not_allowed},
        {R"({"provider": 5, "contract": {"exactness": "exact"}})", not_allowed},
        {R"({"provider": "lab", "contract": {"providers": "allowed", "exactness": "exact"}})", wants("exact")},
        {R"({"provider": "lab", "contract": {"providers": "allowed", "exactness": "bit-exact"}})", wants("bit-exact")},
        {R"({"provider": "lab", "contract": {"providers": "allowed", "exactness": "heuristic"}})", wants("heuristic")},
        {R"({"provider": "lab", "contract": {"providers": "allowed", "exactness": "measured"}})", "(passes)"},
        {R"({"provider": "lab", "contract": {"providers": "allowed", "exactness": "simulated"}})", "(passes)"},
        {R"({"provider": "lab", "contract": {"providers": "allowed", "exactness": "any"}})", "(passes)"},
        {R"({"provider": "lab", "contract": {"providers": "allowed"}})", "(passes)"},
        {R"({"provider": "lab", "contract": {"providers": "sometimes"}})",
         "contract: providers is never or allowed, not \"sometimes\" [J070]"},
    };
    for (const auto& c : cases) EXPECT_EQ(provider_check(c.request), c.answer) << c.request;
}

// An offer that yields a full price. It leaves approximate and failure at their defaults, so a
// test that needs either sets it on its own copy.
ProviderOffer lab_offer() {
    ProviderOffer offer;
    offer.seconds = 12.0;
    offer.name = "lab";
    offer.device = "bench-5";
    offer.provenance = "silicon";
    offer.leaves_out = {"energy"};
    offer.money = Json{{"free", false}, {"amount", "3.50"}, {"currency", "EUR"}};
    offer.program = Json{{"qubits", 2}};
    return offer;
}

TEST(ProviderRoute, RecordOfAnOffer) {
    // The dump also pins what a provider cannot state: memory and work are null, and energy is
    // null with a reason.
    EXPECT_EQ(provider_route(lab_offer()).dump(),
              R"({"route":"provider:lab","kind":"provider","provider":"lab","class":"measured","host_dependent":true,)"
              R"("price":{"money":{"free":false,"amount":"3.50","currency":"EUR"},"time":{"seconds":12.0,"basis":"provider"},)"
              R"("memory_bytes":null,"work":null,"energy":{"joules":null,"why":"no provider states a job's energy before it runs"},)"
              R"("leaves_out":["energy"],"program":{"qubits":2}},"device":"bench-5","provenance":"silicon"})");
    ProviderOffer approximate = lab_offer();
    approximate.approximate = true;
    approximate.provenance = "simulator:fast";
    const Json route = provider_route(approximate);
    EXPECT_EQ(route["class"], "simulated");
    // back() is the value of the last member, so this holds that an approximate offer ends its
    // record with true. The name of that member is not checked.
    EXPECT_EQ(route.back(), true);
}

TEST(ProviderRoute, FailedOffer) {
    ProviderOffer offer = lab_offer();
    // The offer still has its money, time and device, yet a failure overrides them: the class
    // becomes unknown, the price is null, and neither device nor provenance is written. The
    // failure text stays out of the record too.
    offer.failure = "transport: the provider did not answer";
    EXPECT_EQ(provider_route(offer).dump(),
              R"({"route":"provider:lab","kind":"provider","provider":"lab","class":"unknown","host_dependent":true,"price":null})");
}

TEST(ProviderRoute, ClassOfTheProvenance) {
    // A simulator or emulator may carry a suffix after a colon, but silicon must stand alone:
    // "emulator:h2" is simulated while "silicon:x" is unknown. An empty provenance is unknown as
    // well.
    const struct {
        const char* provenance;
        const char* cls;
    } cases[] = {{"silicon", "measured"},     {"simulator", "simulated"}, {"emulator:h2", "simulated"},
                 {"silicon:x", "unknown"},   {"annealer", "unknown"},    {"", "unknown"}};
    for (const auto& c : cases) {
        ProviderOffer offer = lab_offer();
        offer.provenance = c.provenance;
        EXPECT_EQ(provider_route(offer)["class"], c.cls) << c.provenance;
    }
}

TEST(ProviderRoute, TimeAndMoneyBounds) {
    ProviderOffer offer = lab_offer();
    offer.seconds = 1e12;
    // The limit itself is allowed. The extra parentheses keep the macro from splitting the braced
    // value at its commas.
    EXPECT_EQ(provider_route(offer)["price"]["time"], (Json{{"seconds", 1e12}, {"basis", "provider"}}));
    const struct {
        std::optional<double> seconds;
        // A double holds 1000000000000.5 exactly, so the first case is truly half a second past
        // the limit. A negative time gets the same wording, and a missing one has its own.
        const char* why;
    } past[] = {{1000000000000.5, "the provider's estimate states 1000000000000.5 s, past the 1000000000000 s a price may state"},
                {-1.0, "the provider's estimate states -1 s, past the 1000000000000 s a price may state"},
                {std::nullopt, "the provider's estimate states no time"}};
    for (const auto& c : past) {
        offer.seconds = c.seconds;
        EXPECT_EQ(provider_route(offer)["price"]["time"], (Json{{"seconds", nullptr}, {"why", c.why}}));
    }

    std::string sixty_four;
    // Each piece is one character of three bytes, so the amount is 192 bytes long and still
    // passes: the limit of 64 counts characters.
    for (int i = 0; i < 64; ++i) sixty_four += "\xe2\x82\xac";
    offer.money = Json{{"free", false}, {"amount", sixty_four}, {"currency", "EUR"}};
    EXPECT_EQ(provider_route(offer)["price"]["money"], offer.money);
    // One more character makes 65. The amount and currency are then dropped for an "unknown" that
    // gives the reason, while "free" is kept.
    offer.money["amount"] = sixty_four + "1";
    EXPECT_EQ(provider_route(offer)["price"]["money"].dump(),
              R"({"free":false,"unknown":"the provider's estimate states an amount of 65 characters, past the 64 an amount may have"})");
    // Money that is not an object is passed on unchanged; the route record does not judge its
    // form.
    for (const Json& money : {Json(nullptr), Json("free")}) {
        offer.money = money;
        EXPECT_EQ(provider_route(offer)["price"]["money"], money);
    }
}

}  // namespace provider_routes_tests
