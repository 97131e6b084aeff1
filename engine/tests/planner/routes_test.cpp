// Route record lists: readers, auto's pick, the invariants and the class a record must state.
#include "planner/routes.hpp"

#include <gtest/gtest.h>

namespace routes_tests {

using vop::planner::auto_pick;
using vop::planner::Json;
using vop::planner::route_class_agrees;
using vop::planner::route_records_well_formed;

// Builds a record that passes route_records_well_formed with its default arguments, so that a test
// can break one thing at a time. A null rank stands for a method auto does not pick, and priced
// set to false leaves the price null, as for a route that could not be planned.
Json local(const char* method, Json rank, bool priced = true, const char* cls = "exact", bool dependent = false) {
    Json price = nullptr;
    if (priced) {
        price = Json::parse(R"({"money": {"free": true}, "time": {"seconds": 1.0, "basis": "nominal"},
            "memory_bytes": 16, "work": 4, "energy": {"joules": null, "why": "w", "unwatched": "u"}, "leaves_out": []})");
    }
    return Json{{"route", std::string("method:") + method}, {"kind", "local"},   {"method", method},
                {"class", cls},                             {"host_dependent", dependent}, {"auto_rank", std::move(rank)},
                {"price", std::move(price)},                {"outcome", "met"}};
}

TEST(AutoPick, LeastRankEarlierOnTies) {
    // Each record tests one rule. "exact" has the least rank, 10, but no price, and "pauli" has no
    // rank, so both drop out. Of the rest, statevector and cutrank tie at 30 and the earlier one
    // wins over mps at 60.
    const Json routes = Json::array({local("mps", 60), local("statevector", 30), local("cutrank", 30),
                                     local("exact", 10, false), local("pauli", nullptr)});
    const Json request = Json::object();
    EXPECT_EQ(auto_pick(routes, request, std::nullopt), "method:statevector");
    // Once the job names a route there is no pick by auto, even though the named route is in the
    // list.
    EXPECT_EQ(auto_pick(routes, request, std::string("method:mps")), std::nullopt);
    EXPECT_EQ(auto_pick(routes, Json{{"fabric", "cpu"}}, std::nullopt), "method:statevector");
    EXPECT_EQ(auto_pick(routes, Json{{"fabric", "auto"}}, std::nullopt), "method:statevector");
    // A list whose routes all lack a rank gives no pick, and not the first route.
    EXPECT_EQ(auto_pick(Json::array({local("pauli", nullptr)}), request, std::nullopt), std::nullopt);
}

// Under a placement the rank no longer decides: statevector at 30 is taken over exact at 10.
TEST(AutoPick, PlacementTakesTheStatevector) {
    const Json placement{{"fabric", Json::array({"member-a"})}};
    EXPECT_EQ(auto_pick(Json::array({local("exact", 10), local("statevector", 30)}), placement, std::nullopt),
              "method:statevector");
    // When the statevector has no price the answer is no pick. It does not fall back to the priced
    // exact route, which a placement cannot use.
    EXPECT_EQ(auto_pick(Json::array({local("exact", 10), local("statevector", 30, false)}), placement, std::nullopt),
              std::nullopt);
    // The kinds are 0 for no fabric, 1 for the CPU and 2 for a placement, whether that is a list
    // of members or a word such as "gpu". The route context's fabric field takes these same
    // numbers.
    EXPECT_EQ(vop::planner::fabric_kind(placement), 2);
    EXPECT_EQ(vop::planner::fabric_kind(Json{{"fabric", nullptr}}), 0);
    EXPECT_EQ(vop::planner::fabric_kind(Json{{"fabric", "cpu"}}), 1);
    EXPECT_EQ(vop::planner::fabric_kind(Json{{"fabric", "gpu"}}), 2);
}

TEST(RouteRecords, Readers) {
    // Two records share one name on purpose: the reader answers with the first, "heuristic", and
    // not with the second.
    const Json routes = Json::array({local("mps", 60, true, "heuristic"), local("mps", 1, true, "exact")});
    EXPECT_EQ(vop::planner::route_class(routes, "method:mps"), "heuristic");
    EXPECT_EQ(vop::planner::route_class(routes, "method:exact"), std::nullopt);
    EXPECT_EQ(vop::planner::is_method_route("method:a"), "method:a");
    EXPECT_EQ(vop::planner::is_method_route("method:"), "method:");  // seven bytes are enough
    EXPECT_EQ(vop::planner::is_method_route("method"), std::nullopt);
    EXPECT_EQ(vop::planner::is_method_route("provider:x"), std::nullopt);
    // A name that is not text is read as no name, so a reader can be used on records that have not
    // been checked yet.
    EXPECT_EQ(vop::planner::route_name(Json{{"route", 3}}), std::nullopt);
    // An unknown name gives an empty result, so the record is tested before it is read. "pulse"
    // has no rank at index 1, where statevector has 30.
    const auto pulse = vop::planner::method_record("pulse");
    ASSERT_TRUE(pulse);
    EXPECT_EQ(pulse->accuracy_classes, std::vector<std::string>{"bounded"});
    EXPECT_FALSE(pulse->auto_ranks[1]);
    const auto statevector = vop::planner::method_record("statevector");
    ASSERT_TRUE(statevector);
    EXPECT_EQ(statevector->auto_ranks[1], 30u);
    // "listed" is not among the known methods. The class table below relies on this when it uses
    // the name for a method without a record of its own.
    EXPECT_FALSE(vop::planner::method_record("listed"));
}

TEST(RouteRecords, Invariants) {
    EXPECT_TRUE(route_records_well_formed(Json::array()));
    // Null is a proper value for both the rank and the price. Leaving either key out is a
    // different matter and is refused further down.
    EXPECT_TRUE(route_records_well_formed(Json::array({local("mps", 60), local("exact", nullptr, false)})));
    // A provider's record is well formed without an auto_rank, which a local record must have. Its
    // outcome is "rejected", so it carries both a code and a why.
    const Json provider = Json::parse(R"({"route": "provider:lab", "kind": "provider", "provider": "lab",
        "class": "unknown", "host_dependent": true, "price": null, "outcome": "rejected",
        "rejected": {"code": "cannot", "why": "it failed"}})");
    EXPECT_TRUE(route_records_well_formed(Json::array({provider})));

    // Each entry puts one bad value into a record that is otherwise well formed, so a failure
    // points at a single rule. Some values have the wrong type, others the right type but a
    // forbidden value, such as a rank of -1 or a route name with nothing after "method:".
    const struct {
        const char* pointer;
        Json value;
    } breaks[] = {{"/outcome", "maybe"},
                  {"/rejected", {{"code", "class"}, {"why", "x"}}},  // "met" with a rejection
                  {"/kind", "provider"},
                  {"/route", "method:"},
                  {"/route", 5},
                  {"/auto_rank", -1},
                  {"/auto_rank", 1.5},
                  {"/class", 1},
                  {"/host_dependent", "no"},
                  {"/price/work", -1}};
    for (const auto& b : breaks) {
        // A fresh record for each entry keeps the breaks from adding up. Assigning through the
        // pointer also creates a missing member, which the "/rejected" entry needs.
        Json record = local("mps", 60);
        record[Json::json_pointer(b.pointer)] = b.value;
        EXPECT_FALSE(route_records_well_formed(Json::array({record}))) << b.pointer;
    }
    Json no_rank = local("mps", 60);
    no_rank.erase("auto_rank");
    EXPECT_FALSE(route_records_well_formed(Json::array({no_rank})));
    Json no_price = local("mps", 60);
    no_price.erase("price");
    EXPECT_FALSE(route_records_well_formed(Json::array({no_price})));
    Json half_rejection = provider;
    half_rejection["rejected"].erase("why");
    EXPECT_FALSE(route_records_well_formed(Json::array({half_rejection})));
    // An element that is plain text and not an object must be refused, not read as a route's name.
    EXPECT_FALSE(route_records_well_formed(Json::array({"method:mps"})));
}

// The class a record states must fit its method, the request and its host_dependent flag together.
// A stabilizer route is "exact" without noise but "estimate" with it, and "single" on
// statevector_single agrees only when the record is host dependent.
TEST(RouteRecords, ClassAgrees) {
    const Json quiet = Json::object();
    const Json noisy{{"noise", {{"depolarizing", 0.1}}}};
    // The rows refer to the request and do not copy it, so quiet and noisy must be declared before
    // the table and outlive it. For "listed", a method without a record, the class is free but the
    // host_dependent flag must be true.
    const struct {
        Json record;
        const Json& request;
        bool agrees;
    } cases[] = {
        {local("statevector_single", 40, true, "single", true), quiet, true},
        {local("statevector_single", 40, true, "single", false), quiet, false},
        {local("statevector", 30, true, "exact", true), quiet, false},
        {local("statevector", 30, true, "exact", false), quiet, true},
        {local("stabilizer", 10, true, "exact"), noisy, false},
        {local("stabilizer", 10, true, "estimate"), noisy, true},
        {local("stabilizer", 10, true, "exact"), quiet, true},
        {local("mps", 60, true, "exact"), quiet, false},
        {local("mps", 60, true, "heuristic"), quiet, true},
        {local("cutrank", 50, true, "single"), quiet, true},
        {local("cutrank", 50, true, "bounded"), quiet, false},
        {local("exact", 20, true, "bit-exact"), quiet, true},
        {local("pulse", nullptr, true, "bounded"), quiet, true},
        {local("listed", nullptr, true, "whatever", true), quiet, true},
        {local("listed", nullptr, true, "whatever", false), quiet, false},
    };
    for (const auto& c : cases) EXPECT_EQ(route_class_agrees(c.record, c.request), c.agrees) << c.record.dump();
    // For this method the class depends on an option: with 64 terms "estimate" agrees, while a
    // null value counts as not given and "estimate" is refused.
    EXPECT_TRUE(route_class_agrees(local("stabilizer_rank", 50, true, "estimate"), Json{{"options", {{"terms", 64}}}}));
    EXPECT_FALSE(route_class_agrees(local("stabilizer_rank", 50, true, "estimate"), Json{{"options", {{"terms", nullptr}}}}));

    // The provenance decides a provider's class: "silicon" goes with measured and "annealer" with
    // simulated. The record is changed step by step, so each check builds on the edits before it,
    // and the last one changes only host_dependent.
    Json provider{{"route", "provider:lab"}, {"kind", "provider"}, {"class", "measured"}, {"host_dependent", true},
                  {"provenance", "silicon"}};
    EXPECT_TRUE(route_class_agrees(provider, quiet));
    provider["class"] = "simulated";
    EXPECT_FALSE(route_class_agrees(provider, quiet));
    provider["provenance"] = "annealer";
    EXPECT_TRUE(route_class_agrees(provider, quiet));
    provider["host_dependent"] = false;
    EXPECT_FALSE(route_class_agrees(provider, quiet));
}

}  // namespace routes_tests
