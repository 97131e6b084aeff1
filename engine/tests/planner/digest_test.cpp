// The host-independent routes digest: which routes count, the digest over their costs, and
// when the choice holds whatever the host.
#include "planner/digest.hpp"

#include <gtest/gtest.h>

#include "receipt/digest.hpp"
#include "receipt/receipt.hpp"

namespace digest_tests {

using vop::planner::Contract;
using vop::planner::host_independent_routes;
using vop::planner::Json;

// Builds a met local route whose memory_bytes of 64 and work of 100 are fixed, since the digest
// text written out further down repeats them. The route name is "method:" plus the method, which
// is the form the chosen route must be passed in.
Json local_record(const char* method, bool dependent, double seconds) {
    return Json{{"route", std::string("method:") + method},
                {"kind", "local"},
                {"method", method},
                {"class", "exact"},
                {"host_dependent", dependent},
                {"auto_rank", nullptr},
                {"price", {{"time", {{"seconds", seconds}}}, {"memory_bytes", 64}, {"work", 100}}},
                {"outcome", "met"}};
}

// A null code leaves out both outcome and rejected, giving a provider route that was not turned
// down. Otherwise the record carries the code, which can decide whether the choice counts as
// independent of the host.
Json provider_record(const char* name, const char* code) {
    Json record{{"route", std::string("provider:") + name}, {"kind", "provider"}, {"host_dependent", true}};
    if (code != nullptr) {
        record["outcome"] = "rejected";
        record["rejected"] = {{"code", code}, {"why", "x"}};
    }
    return record;
}

TEST(StableRoutes, OnlyHostDependentRoutes) {
    // None of the three routes is independent of the host, so the list comes out empty.
    const Json routes = Json::array({local_record("statevector_single", true, 1), local_record("cutrank_single", true, 1),
                                     provider_record("lab", "class")});
    const Json stable = host_independent_routes(routes, 4096, std::string("method:statevector_single"), Contract{});
    EXPECT_EQ(stable["routes"], Json::array());
    // Even an empty list is digested together with job_bytes. The text is compact JSON with its
    // members in alphabetical order, and one changed byte gives another digest.
    EXPECT_EQ(stable["digest"], vop::hex_digest(vop::blake3(std::string(R"({"job_bytes":4096,"routes":[]})"))));
    EXPECT_FALSE(stable["choice"].get<bool>());
    // Pins the length of the scope sentence, so a change to its wording shows up here.
    EXPECT_EQ(stable["scope"].get<std::string>().size(), 203u);
    std::vector<std::string> keys;
    // The members must come in this order, which is not alphabetical, so the document has to keep
    // the order of insertion.
    for (auto it = stable.begin(); it != stable.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"scope", "routes", "digest", "choice"}));
}

TEST(StableRoutes, DigestOfTheCanonicalCosts) {
    const Json routes = Json::array({local_record("statevector", false, 0.5)});
    const Json stable = host_independent_routes(routes, 4096, std::string("method:statevector"), Contract{});
    // The cost entry is flat: price.time.seconds becomes seconds, next to memory_bytes and work.
    // The kind, auto_rank and outcome of the record do not enter the digest, so changing them
    // leaves it the same.
    const std::string text =
        R"({"job_bytes":4096,"routes":[{"class":"exact","memory_bytes":64,"route":"method:statevector","seconds":0.5,"work":100}]})";
    EXPECT_EQ(stable["digest"], vop::hex_digest(vop::blake3(text)));
    EXPECT_EQ(stable["routes"], Json::array({"method:statevector"}));
    EXPECT_TRUE(stable["choice"].get<bool>());
}

TEST(StableRoutes, ProviderRoutesTakeNoPartInTheDigest) {
    const Json base = Json::array({local_record("statevector", false, 0.5), local_record("mps", false, 2)});
    Json with_providers = base;
    with_providers.push_back(provider_record("lab", "class"));
    with_providers.push_back(provider_record("cloud", "not_named"));
    const auto a = host_independent_routes(base, 100, std::string("method:mps"), Contract{});
    const auto b = host_independent_routes(with_providers, 100, std::string("method:mps"), Contract{});
    EXPECT_EQ(a["routes"], b["routes"]);
    EXPECT_EQ(a["digest"], b["digest"]);
    // The choice still holds although two provider routes are listed, because they were rejected
    // with "class" and "not_named". A rejection with "cost" gives the opposite answer in the next
    // test.
    EXPECT_TRUE(b["choice"].get<bool>());
}

TEST(StableRoutes, WhenTheChoiceDependsOnTheHost) {
    const Json local = local_record("statevector", false, 0.5);
    const std::string chosen = "method:statevector";
    // An energy ceiling is enough to make the choice depend on the host, even with one independent
    // route that is also the chosen one.
    Contract joules;
    joules.max_joules = 2.0;
    EXPECT_FALSE(host_independent_routes(Json::array({local}), 1, chosen, joules)["choice"].get<bool>());
    // Allowing providers has the same effect, though no provider route is in the list.
    Contract providers;
    providers.providers = vop::planner::ProvidersTerm::Allowed;
    EXPECT_FALSE(host_independent_routes(Json::array({local}), 1, chosen, providers)["choice"].get<bool>());
    EXPECT_FALSE(host_independent_routes(Json::array({local, provider_record("lab", "cost")}), 1, chosen, Contract{})["choice"]
                     .get<bool>());
    // A provider route without a rejection was still open to be chosen, so the choice is not
    // independent of the host either.
    EXPECT_FALSE(host_independent_routes(Json::array({local, provider_record("lab", nullptr)}), 1, chosen, Contract{})["choice"]
                     .get<bool>());
    // Without a chosen route the flag is false, but the list and the digest are still produced.
    // The digest is 32 bytes written as 64 hex characters.
    const Json none = host_independent_routes(Json::array({local}), 1, std::nullopt, Contract{});
    EXPECT_FALSE(none["choice"].get<bool>());
    EXPECT_EQ(none["routes"].size(), 1u);
    EXPECT_EQ(none["digest"].get<std::string>().size(), 64u);
    // A chosen route that is not among the independent ones.
    EXPECT_FALSE(host_independent_routes(Json::array({local}), 1, std::string("method:mps"), Contract{})["choice"].get<bool>());
}

}  // namespace digest_tests
