// Route ordering: the edge cases one by one, and route_order against a brute-force sort by
// keys built independently from how each seeded route was made.
#include "planner/order.hpp"

#include <algorithm>
#include <optional>
#include <tuple>

#include <gtest/gtest.h>

#include "core/splitmix.hpp"

namespace order_tests {

using vop::planner::compare_money;
using vop::planner::compare_routes;
using vop::planner::Json;
using vop::planner::route_order;

// Memory is fixed at 0 and the other fields have defaults, so two routes differ only in what a
// test names. Tests that need a field missing or changed edit the returned record.
Json priced_route(const char* name, Json money, Json seconds, const char* kind = "local", const char* cls = "exact") {
    return Json{{"route", name},
                {"kind", kind},
                {"class", cls},
                {"price", {{"money", std::move(money)}, {"time", {{"seconds", std::move(seconds)}}}, {"memory_bytes", 0}}}};
}

// The amount is text, because a price counts only as a plain decimal string.
Json amount(const char* text) { return Json{{"free", false}, {"amount", text}, {"currency", "USD"}}; }

TEST(RouteOrder, ClassRanks) {
    // Whatever is not a known class shares the last rank, 6: a wrong capital, a number in place of
    // text, and a null pointer for a missing class.
    const struct {
        Json cls;
        int rank;
    } cases[] = {{"bit-exact", 0}, {"exact", 1}, {"single", 2},    {"bounded", 3},   {"estimate", 4},
                 {"heuristic", 5}, {"measured", 6}, {"simulated", 6}, {"unknown", 6}, {"Exact", 6}, {3, 6}};
    for (const auto& c : cases) EXPECT_EQ(vop::planner::method_class_rank(&c.cls), c.rank) << c.cls;
    EXPECT_EQ(vop::planner::method_class_rank(nullptr), 6);
}

TEST(RouteOrder, ClassBeforePriceOnlyInRouteOrder) {
    const Json exact = priced_route("a", Json{{"free", true}}, 1.0, "local", "exact");
    const Json bit_exact = priced_route("b", amount("5"), 1.0, "local", "bit-exact");
    // route_order puts class first, so bit-exact at 5 USD beats a free exact route. compare_routes
    // leaves class out, and there the free one wins.
    EXPECT_EQ(route_order(bit_exact, exact), -1);
    EXPECT_EQ(compare_routes(exact, bit_exact), -1);
    Json no_class = exact;
    // A missing class ranks 6 like measured, and all else is equal, so the two tie.
    no_class.erase("class");
    const Json measured = priced_route("a", Json{{"free", true}}, 1.0, "local", "measured");
    const Json heuristic = priced_route("z", amount("9"), 9.0, "local", "heuristic");
    EXPECT_EQ(route_order(measured, no_class), 0);
    EXPECT_EQ(route_order(heuristic, measured), -1);
}

TEST(RouteOrder, PriceLevels) {
    // Free beats any amount, even though this record also states 100. The name z would sort it
    // last, so the money must decide.
    const Json free = priced_route("z", Json{{"free", true}, {"amount", "100"}}, 1.0);
    const Json zero = priced_route("a", amount("0"), 1.0);
    // An exponent is not accepted as a plain decimal, so this route ranks with the unpriced ones,
    // after an amount of 0.
    const Json exponent = priced_route("a", amount("1e3"), 1.0);
    Json no_price = zero;
    no_price.erase("price");
    EXPECT_EQ(compare_routes(free, zero), -1);
    EXPECT_EQ(compare_routes(zero, exponent), -1);
    EXPECT_EQ(compare_routes(zero, no_price), -1);
    // As plain text "10" would sort before "9.99"; the amounts must be compared by value.
    EXPECT_EQ(compare_routes(priced_route("a", amount("10"), 0.0), priced_route("b", amount("9.99"), 0.0)), 1);
    EXPECT_EQ(compare_routes(priced_route("a", amount("0.05"), 0.0), priced_route("b", amount("0.5"), 0.0)), -1);
    // 1.50 and 1.5 tie on price; the faster one comes first.
    EXPECT_EQ(compare_routes(priced_route("a", amount("1.50"), 2.0), priced_route("b", amount("1.5"), 1.0)), 1);
    Json euros = priced_route("a", amount("2"), 1.0);
    // Currencies are neither converted nor compared: 2 EUR comes before 3 USD because 2 is less
    // than 3.
    euros["price"]["money"]["currency"] = "EUR";
    EXPECT_EQ(compare_routes(euros, priced_route("b", amount("3"), 1.0)), -1);
}

TEST(RouteOrder, TimesInWholeMilliseconds) {
    const Json free{{"free", true}};
    EXPECT_EQ(compare_routes(priced_route("a", free, 0.0004), priced_route("a", free, 0)), 0);
    EXPECT_EQ(compare_routes(priced_route("a", free, 0.0005), priced_route("b", free, 0)), 1);
    EXPECT_EQ(compare_routes(priced_route("a", free, nullptr), priced_route("b", free, 1e6)), 1);
    Json without = priced_route("a", free, 0);
    // A missing time is treated like a null one: it comes after even a million seconds, and the
    // two tie with each other.
    without["price"].erase("time");
    EXPECT_EQ(compare_routes(without, priced_route("b", free, 1e6)), 1);
    EXPECT_EQ(compare_routes(without, priced_route("a", free, nullptr)), 0);
}

TEST(RouteOrder, LocalityMemoryName) {
    const Json free{{"free", true}};
    // In each pair the names would give the opposite order, so the result must come from locality
    // here and from memory below.
    EXPECT_EQ(compare_routes(priced_route("z", free, 1.0, "local"), priced_route("a", free, 1.0, "provider")), -1);
    Json big = priced_route("a", free, 1.0);
    big["price"]["memory_bytes"] = 2048;
    EXPECT_EQ(compare_routes(big, priced_route("b", free, 1.0)), 1);
    // Names are compared as text: a prefix comes before the longer name, but length alone does not
    // decide, since "b" comes after "ab".
    EXPECT_EQ(compare_routes(priced_route("method:ab", free, 1.0), priced_route("method:abc", free, 1.0)), -1);
    EXPECT_EQ(compare_routes(priced_route("method:b", free, 1.0), priced_route("method:ab", free, 1.0)), 1);
}

TEST(RouteOrder, CompareMoney) {
    const struct {
        const char* a;
        const char* b;
        int expected;
    } cases[] = {{"007.50", "7.5", 0}, {"0", "0.0", 0},   {"1.5", "1.55", -1}, {"10", "9.99", 1},
                 {"100", "99", 1},     {"0.05", "0.5", -1}, {"2", "2.000", 0},  {"12", "12.01", -1}};
    for (const auto& c : cases) {
        EXPECT_EQ(compare_money(c.a, c.b), c.expected) << c.a << " " << c.b;
        // Swapping the arguments must flip the sign; a comparison without this symmetry would not
        // be a valid order for sorting.
        EXPECT_EQ(compare_money(c.b, c.a), -c.expected) << c.b << " " << c.a;
    }
}

// A seeded route and the keys it was built from, in order of preference.
struct SeededRoute {
    Json record;
    // A tuple compares from left to right: class rank, money level, thousandths, untimed flag,
    // milliseconds, not-local flag, memory, name. This has to match the order of the levels in
    // route_order.
    std::tuple<int, int, std::uint64_t, int, std::uint64_t, int, std::uint64_t, std::string> keys;
};

// The state is taken by reference and moves on with each draw, so successive calls give different
// routes.
SeededRoute seeded_route(std::uint64_t& state) {
    auto pick = [&](std::uint64_t n) { return vop::splitmix64_next(state) % n; };
    static const char* classes[] = {"bit-exact", "exact", "single", "bounded", "estimate", "heuristic", "measured"};
    const int cls = static_cast<int>(pick(7));
    Json price = Json::object();
    // Money: free, an amount in thousandths written with stray zeros, or unpriced.
    int level = static_cast<int>(pick(3));
    // Either 0 to 19 thousandths, or the same count times 250, up to 4750. The small range makes
    // equal prices common.
    std::uint64_t thousandths = pick(20) * (pick(2) == 0 ? 1 : 250);
    if (level == 0) {
        price["money"] = {{"free", true}};
    } else if (level == 1) {
        std::string text = std::string(pick(3), '0') + std::to_string(thousandths / 1000);
        const std::uint64_t part = thousandths % 1000;
        // A whole amount gets a fraction only half the time, so 2 may be written as "2" or as
        // "2.000", and both must compare equal.
        if (part != 0 || pick(2) == 0) {
            // Adding 1000 and dropping the first digit keeps leading zeros: 5 becomes 1005 and
            // then "005", where plain "5" would mean 500 thousandths.
            std::string fraction = std::to_string(1000 + part).substr(1) + std::string(pick(3), '0');
            text += "." + fraction;
        }
        price["money"] = {{"free", false}, {"amount", text}, {"currency", pick(2) == 0 ? "USD" : "EUR"}};
    } else {
        // Neither text is accepted as a plain decimal, so both stand for unpriced and must tie
        // with each other.
        price["money"] = {{"free", false}, {"amount", pick(2) == 0 ? "1e3" : ".5"}};
        thousandths = 0;
    }
    // Time: whole milliseconds, sometimes with a stray tenth of one, or none.
    const bool timed = pick(4) != 0;
    const std::uint64_t millis = pick(6);
    if (timed) {
        // The stray 0.0001 s is a tenth of a millisecond and rounds away: 3.1 ms still has the key
        // 3.
        price["time"] = {{"seconds", static_cast<double>(millis) / 1000.0 + (pick(2) == 0 ? 0.0001 : 0.0)}};
    } else {
        price["time"] = {{"seconds", nullptr}};
    }
    const bool local = pick(2) == 0;
    const std::uint64_t memory = pick(3) * 1024;
    price["memory_bytes"] = memory;
    // Only three names and three memory sizes are drawn, so late keys get to decide.
    const std::string name = "method:" + std::string(1, static_cast<char>('a' + pick(3)));
    Json record{{"route", name}, {"kind", local ? "local" : "provider"}, {"class", classes[cls]}, {"price", price}};
    // The class index is already its rank, 0 to 6. Thousandths and milliseconds are set to 0 where
    // they do not apply, so leftover draws cannot split routes that should tie.
    return {record,
            {cls == 6 ? 6 : cls, level, level == 1 ? thousandths : 0, timed ? 0 : 1, timed ? millis : 0, local ? 0 : 1,
             memory, name}};
}

TEST(RouteOrder, AgreesWithBruteForceSort) {
    std::uint64_t state = 0x58;
    for (int list = 0; list < 1000; ++list) {
        std::vector<SeededRoute> routes;
        const std::uint64_t size = 2 + vop::splitmix64_next(state) % 12;
        for (std::uint64_t i = 0; i < size; ++i) routes.push_back(seeded_route(state));

        // Brute force: repeatedly take the first least element by the keys.
        std::vector<std::size_t> remaining(routes.size());
        for (std::size_t i = 0; i < remaining.size(); ++i) remaining[i] = i;
        std::vector<std::size_t> expected;
        while (!remaining.empty()) {
            std::size_t best = 0;
            for (std::size_t j = 1; j < remaining.size(); ++j) {
                // Strictly less keeps the earliest of equal routes, which is what a stable sort
                // does; with "less or equal" the two lists would differ on ties.
                if (routes[remaining[j]].keys < routes[remaining[best]].keys) best = j;
            }
            expected.push_back(remaining[best]);
            // erase keeps the others in their original order, which the rule for ties relies on.
            remaining.erase(remaining.begin() + static_cast<std::ptrdiff_t>(best));
        }

        std::vector<std::size_t> sorted(routes.size());
        for (std::size_t i = 0; i < sorted.size(); ++i) sorted[i] = i;
        // The sort must be stable, since routes with equal keys are expected in the order they
        // were made.
        std::stable_sort(sorted.begin(), sorted.end(), [&](std::size_t a, std::size_t b) {
            return route_order(routes[a].record, routes[b].record) < 0;
        });
        // Indices are compared, not records, so even two swapped equal routes would fail. ASSERT
        // stops at the first list that differs.
        ASSERT_EQ(sorted, expected) << "list " << list;
    }
}

}  // namespace order_tests
