/*
 * Ranks two route records by reading their JSON members leniently: a member that is missing or of
 * the wrong type becomes a fixed fallback and never an error. route_order settles the class rank
 * first and hands ties to compare_routes, which tries one criterion after another and stops at the
 * first that differs. The order of those tests is therefore the ranking policy itself.
 */
#include "planner/order.hpp"

#include <cmath>
#include <optional>
#include <string>

#include "planner/contract.hpp"
#include "targets/json_values.hpp"

namespace vop::planner {

namespace {

Ordering ordering_of(auto a, auto b) { return a < b ? -1 : (b < a ? 1 : 0); }

// 0 free, 1 priced (with its amount), 2 unpriced.
struct PriceKey {
    // Starts as unpriced, so an amount that is missing, not a string or turned down by
    // decimal_amount ranks after every priced route.
    int level = 2;
    std::string amount;
};

PriceKey price_key(const Json& route) {
    const Json* money = targets::json_member(targets::json_member(&route, "price"), "money");
    const Json* free = targets::json_member(money, "free");
    // A true "free" wins over any amount stated beside it.
    if (free != nullptr && free->is_boolean() && free->get<bool>()) return {0, {}};
    const Json* amount = targets::json_member(money, "amount");
    if (amount != nullptr && amount->is_string()) {
        if (auto text = decimal_amount(&amount->get_ref<const std::string&>())) return {1, std::move(*text)};
    }
    return {};
}

std::optional<double> route_millis(const Json& route) {
    const Json* seconds = targets::json_member(targets::json_member(targets::json_member(&route, "price"), "time"), "seconds");
    if (seconds == nullptr || !seconds->is_number()) return std::nullopt;
    // Rounds to the nearest millisecond, so times that differ by less can tie: 0.0016 s and 0.0021
    // s both give 2, and the later criteria decide.
    return std::floor(seconds->get<double>() * 1000.0 + 0.5);
}

// A missing or null figure counts as 0 and so sorts ahead of any positive one.
double route_memory(const Json& route) {
    const Json* memory = targets::json_member(targets::json_member(&route, "price"), "memory_bytes");
    return memory != nullptr && memory->is_number() ? memory->get<double>() : 0.0;
}

// The view points into the route's own string, so the route must outlive it.
std::string_view text_member(const Json& route, const char* name) {
    const Json* value = targets::json_member(&route, name);
    return value != nullptr && value->is_string() ? std::string_view(value->get_ref<const std::string&>())
                                                  : std::string_view();
}

}  // namespace

int method_class_rank(const Json* class_text) {
    static constexpr std::string_view ranks[] = {"bit-exact", "exact", "single", "bounded", "estimate", "heuristic"};
    if (class_text == nullptr || !class_text->is_string()) return 6;
    for (int i = 0; i < 6; ++i) {
        if (class_text->get_ref<const std::string&>() == ranks[i]) return i;
    }
    return 6;
}

Ordering compare_money(std::string_view a, std::string_view b) {
    // Strips zeros that carry no value: "007.50" becomes "7" and "5", and "0.5" an empty whole
    // part and "5".
    auto split = [](std::string_view text) {
        const std::size_t point = text.find('.');
        std::string_view whole = text.substr(0, point);
        std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
        while (!whole.empty() && whole.front() == '0') whole.remove_prefix(1);
        while (!fraction.empty() && fraction.back() == '0') fraction.remove_suffix(1);
        return std::pair{whole, fraction};
    };
    const auto [wa, fa] = split(a);
    const auto [wb, fb] = split(b);
    // Without leading zeros the longer whole part is the larger, so "10" beats "9" although it
    // sorts earlier as text.
    if (wa.size() != wb.size()) return ordering_of(wa.size(), wb.size());
    if (Ordering whole = ordering_of(wa, wb); whole != 0) return whole;
    // Fractions line up at the point, so text order is value order: "05" comes before "5", and "5"
    // before "51".
    return ordering_of(fa, fb);
}

Ordering compare_routes(const Json& a, const Json& b) {
    const PriceKey pa = price_key(a);
    const PriceKey pb = price_key(b);
    if (pa.level != pb.level) return ordering_of(pa.level, pb.level);
    if (pa.level == 1) {
        if (Ordering money = compare_money(pa.amount, pb.amount); money != 0) return money;
    }
    const auto ta = route_millis(a);
    const auto tb = route_millis(b);
    // A route that states its time comes before one that does not.
    if (ta.has_value() != tb.has_value()) return ta ? -1 : 1;
    if (ta && *ta != *tb) return ordering_of(*ta, *tb);
    const bool la = text_member(a, "kind") == "local";
    const bool lb = text_member(b, "kind") == "local";
    if (la != lb) return la ? -1 : 1;
    if (Ordering memory = ordering_of(route_memory(a), route_memory(b)); memory != 0) return memory;
    return ordering_of(text_member(a, "route"), text_member(b, "route"));
}

Ordering route_order(const Json& a, const Json& b) {
    const int ra = method_class_rank(targets::json_member(&a, "class"));
    const int rb = method_class_rank(targets::json_member(&b, "class"));
    if (ra != rb) return ordering_of(ra, rb);
    return compare_routes(a, b);
}

}  // namespace vop::planner
