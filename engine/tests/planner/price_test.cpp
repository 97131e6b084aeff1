// The price form rule, member by member, for local and provider routes.
#include "planner/price.hpp"

#include <gtest/gtest.h>

namespace price_tests {

using vop::planner::Json;
using vop::planner::price_form_holds;

// Checks price_form_holds by starting from a well-formed price, changing one part and comparing
// the verdict. local_price holds the baseline for a local route, and provider_price turns that
// baseline into the provider form by replacing the money and setting both resource figures to
// null. The second argument of the check picks the rule: true for a local route, false for a
// provider's. Cases build or copy their own price, so a change in one does not reach the next.
Json local_price() {
    return Json::parse(R"({"money": {"free": true}, "time": {"seconds": 3.5, "basis": "nominal"},
        "memory_bytes": 1024, "work": 4096,
        "energy": {"joules": null, "why": "this host estimates no job's energy before it runs",
                   "unwatched": "this host reads no run while it runs"},
        "leaves_out": []})");
}

// Takes the money as given, valid or not, and keeps the time, energy and leaves_out of the local
// price. With those members known to be good, the verdict on a provider price turns on the money
// alone.
Json provider_price(Json money) {
    Json price = local_price();
    price["money"] = std::move(money);
    price["memory_bytes"] = nullptr;
    price["work"] = nullptr;
    return price;
}

// Appends whole pieces, so a character of several bytes is never cut in half. Zero or fewer times
// gives an empty string.
std::string repeated(const char* piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

TEST(PriceForm, LocalAndProviderMoney) {
    EXPECT_TRUE(price_form_holds(local_price(), true));
    Json charged = local_price();
    charged["money"] = Json::parse(R"({"free": false, "amount": "1", "currency": "USD"})");
    EXPECT_FALSE(price_form_holds(charged, true));
    EXPECT_FALSE(price_form_holds(charged, false));  // a provider's figures are null
    EXPECT_TRUE(price_form_holds(provider_price(charged["money"]), false));
    EXPECT_FALSE(price_form_holds(provider_price(charged["money"]), true));

    // An amount and its currency stand or fall together, and "free" must be present as a boolean.
    // The last case is a JSON string where an object is due.
    const struct {
        const char* money;
        bool holds;
    } cases[] = {{R"({"free": false, "unknown": "the provider gives no estimate"})", true},
                 {R"({"free": false, "amount": "2"})", false},
                 {R"({"free": false, "currency": "USD"})", false},
                 {R"({"free": true, "at_least": false})", false},
                 {R"({"free": false, "amount": "2", "currency": "USD", "at_least": true})", true},
                 {R"({"amount": "2", "currency": "USD"})", false},
                 {R"({"free": "no", "unknown": "x"})", false},
                 {R"({"free": true, "amount": 2})", false},
                 {R"("free")", false}};
    for (const auto& c : cases) EXPECT_EQ(price_form_holds(provider_price(Json::parse(c.money)), false), c.holds) << c.money;

    Json long_amount = Json::parse(R"({"free": false, "currency": "USD"})");
    long_amount["amount"] = repeated("\xc3\xa9", 64);  // 64 characters of two bytes each
    EXPECT_TRUE(price_form_holds(provider_price(long_amount), false));
    // 65 characters are 130 bytes. Since 128 bytes passed just above, the limit of 64 counts
    // characters and not bytes.
    long_amount["amount"] = repeated("\xc3\xa9", 65);
    EXPECT_FALSE(price_form_holds(provider_price(long_amount), false));
}

TEST(PriceForm, TimeEnergyLeavesOut) {
    const struct {
        const char* pointer;
        Json value;
        bool holds;
    } cases[] = {
        {"/time/seconds", 1e12, true},
        {"/time/seconds", 1e12 + 1, false},
        {"/time/seconds", -1, false},
        {"/time/seconds", "3", false},
        {"/time/seconds", nullptr, true},
        {"/time", "soon", false},
        {"/energy/watch", "a live reading", false},  // beside "unwatched"
        {"/energy/joules", "1", false},
        {"/energy/joules", 2.5, true},
        {"/leaves_out", Json::array({"shots"}), false},
        {"/leaves_out", Json::array({"time", "amount", "energy", "cancel", "decoder", "charged", "mitigation"}), true},
        {"/leaves_out", Json::object(), false},
        {"/memory_bytes", -1, false},
        {"/memory_bytes", 1.5, false},
        {"/memory_bytes", 1024.0, true},
        {"/work", nullptr, false},
    };
    for (const auto& c : cases) {
        Json price = local_price();
        // Assigning through a JSON pointer replaces a member that exists and adds one that does
        // not: "/time" swaps the whole object for a string, while "/energy/watch" adds a second
        // member beside "unwatched".
        price[Json::json_pointer(c.pointer)] = c.value;
        EXPECT_EQ(price_form_holds(price, true), c.holds) << c.pointer << " " << c.value;
    }
    // "watch" is accepted once "unwatched" is gone, so the refusal in the table comes from having
    // both.
    Json watched = local_price();
    watched["energy"].erase("unwatched");
    watched["energy"]["watch"] = "a live reading";
    EXPECT_TRUE(price_form_holds(watched, true));
    Json no_energy = local_price();
    no_energy.erase("energy");
    EXPECT_FALSE(price_form_holds(no_energy, true));
    EXPECT_FALSE(price_form_holds(Json::array(), true));
}

TEST(PriceForm, ProviderPriceNeedsNullWork) {
    Json price = provider_price(Json{{"free", true}});
    EXPECT_TRUE(price_form_holds(price, false));
    // An absent member is not the same as a null one: the price passed with "work" null and fails
    // once the member is erased.
    price.erase("work");
    EXPECT_FALSE(price_form_holds(price, false));
}

}  // namespace price_tests
