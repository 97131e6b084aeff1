/*
 * Measures how far apart two sets of outcome counts lie, and checks a shadow run's plan and report
 * against the job they belong to. compare_counts walks both sets once and adds up the distance
 * figures, taking from sampling_split_difference how much chance alone would part them.
 * shadow_holds checks the plan first, then whether the run took place, then the reported counts,
 * and finally recomputes the distance to match it with the report. Nothing is stored or changed;
 * input that does not fit yields false or an empty optional.
 */
#include "planner/distance.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "json/json_equal.hpp"
#include "planner/price.hpp"
#include "planner/routes.hpp"
#include "planner/shadow.hpp"
#include "targets/accuracy_class.hpp"
#include "targets/json_values.hpp"

namespace vop::planner {

namespace {

using u128 = unsigned __int128;

// Up to this value a double holds each whole number exactly, so a count within it survives a
// reader that keeps numbers as doubles.
constexpr std::uint64_t kMostCount = (std::uint64_t{1} << 53) - 1;

// Negative numbers, floats such as 3.0 and values that are not numbers all read as 0. Where 0 must
// be told from unreadable, call is_unsigned_integer first.
std::uint64_t unsigned_count_of(const Json& value) {
    if (value.is_number_unsigned()) return value.get<std::uint64_t>();
    if (value.is_number_integer() && value.get<std::int64_t>() >= 0) return static_cast<std::uint64_t>(value.get<std::int64_t>());
    return 0;
}

bool is_unsigned_integer(const Json& value) {
    return value.is_number_unsigned() || (value.is_number_integer() && value.get<std::int64_t>() >= 0);
}

// Below float_from the figure stays an exact integer, above it becomes the nearest double. The
// limit must not exceed 2^64, or the integer cast would drop high bits.
Json exact_figure(u128 value, u128 float_from) {
    if (value < float_from) return Json(static_cast<std::uint64_t>(value));
    return Json(static_cast<double>(value));
}

// JSON has no infinity or NaN, so those become null.
Json finite_number(double value) { return std::isfinite(value) ? Json(value) : Json(nullptr); }

// Takes 3.0 as well as 3, unlike is_unsigned_integer, which wants an integer type.
bool whole_not_negative(const Json* value) {
    if (value == nullptr || !value->is_number()) return false;
    const double figure = value->get<double>();
    return std::isfinite(figure) && figure >= 0 && std::floor(figure) == figure;
}

bool is_text_value(const Json* value, std::string_view text) {
    return value != nullptr && value->is_string() && value->get_ref<const std::string&>() == text;
}

}  // namespace

// The mean absolute difference between heads and tails in n fair tosses: (2k+1) * C(2k,k) / 4^k,
// with k = (n - 1) / 2 rounded down. An even n gives the same as the odd number before it: 3 and 4
// both have k = 1 and give 1.5.
double sampling_split_difference(std::uint64_t n) {
    if (n == 0) return 0.0;
    const std::uint64_t k = (n - 1) / 2;
    if (n <= 8192) {
        double v = 1.0;
        // Each pass takes two factors of the product, 3/2 and 5/4 when j is 0, which gives 1.875
        // for k = 2. Multiplying and dividing in turn keeps the running value small, where
        // separate products would overflow.
        for (std::uint64_t j = 0; 2 * j + 2 <= k; ++j) {
            const double a = static_cast<double>(j);
            v = v * (4 * a + 3);
            v = v / (4 * a + 2);
            v = v * (4 * a + 5);
            v = v / (4 * a + 4);
        }
        // An odd k leaves one factor over: for k = 3 the loop stops at 1.875 and this multiplies
        // by 7/6, giving 2.1875.
        if (k % 2 == 1) {
            const double big_j = static_cast<double>(k / 2);
            v = (4 * big_j + 3) * v / (4 * big_j + 2);
        }
        return v;
    }
    // For large n the central binomial is taken from its asymptotic series, at a fixed cost
    // instead of thousands of steps. Here k is at least 4096, so the divisions by k hold.
    const double kd = static_cast<double>(k);
    const double series = ((1 + 1 / (-8 * kd)) + 1 / (128 * kd * kd)) + 5 / (1024 * kd * kd * kd);
    return (2 * kd + 1) * series / std::sqrt(kd * std::numbers::pi);
}

std::optional<Json> compare_counts(const Json& provider, const Json& shadow, std::uint64_t shots) {
    // Zero shots would make the denominator zero.
    if (!provider.is_object() || !shadow.is_object() || shots == 0) return std::nullopt;
    // Both lists in byte order, walked side by side: each outcome once, in ascending order.
    auto sorted_counts = [](const Json& list) {
        std::vector<std::pair<std::string_view, std::uint64_t>> counts;
        counts.reserve(list.size());
        for (auto it = list.begin(); it != list.end(); ++it) counts.emplace_back(it.key(), unsigned_count_of(it.value()));
        // ordered_json keeps the order of insertion, so without this sort the walk below would
        // miss matching outcomes. The keys are views into the two arguments, which outlive the
        // lists.
        std::sort(counts.begin(), counts.end());
        return counts;
    };
    const auto a_counts = sorted_counts(provider);
    const auto b_counts = sorted_counts(shadow);
    std::size_t ia = 0;
    std::size_t ib = 0;
    u128 total = 0;
    u128 difference = 0;
    double hellinger = 0.0;
    double expected = 0.0;
    // With 10 shots, {"00": 6, "11": 4} against {"00": 5, "01": 5} takes "00" from both, then "01"
    // from the shadow alone, then "11" from the provider alone. The differences 1 + 5 + 4 make 10
    // of 20, a total variation of 0.5; the fidelity is sqrt(30) squared over 100, so 0.3.
    while (ia < a_counts.size() || ib < b_counts.size()) {
        std::uint64_t a = 0;
        std::uint64_t b = 0;
        // On equal keys both flags are true and both sides advance. On a key found on one side
        // only, the other count stays 0.
        const bool take_a = ib == b_counts.size() || (ia < a_counts.size() && a_counts[ia].first <= b_counts[ib].first);
        const bool take_b = ia == a_counts.size() || (ib < b_counts.size() && b_counts[ib].first <= a_counts[ia].first);
        if (take_a) a = a_counts[ia++].second;
        if (take_b) b = b_counts[ib++].second;
        // Two 64-bit counts can sum past 64 bits, so the sum is kept wider and capped only for the
        // sampling term.
        const u128 n = u128{a} + b;
        total += n;
        difference += a > b ? a - b : b - a;
        hellinger += std::sqrt(static_cast<double>(b) * static_cast<double>(a));
        const std::uint64_t most = ~std::uint64_t{0};
        expected += sampling_split_difference(n > most ? most : static_cast<std::uint64_t>(n));
    }
    const u128 twice_shots = u128{shots} * 2;
    // The counts may sum to less than twice the shots, when some are omitted, but more than that
    // cannot come from these shots.
    if (total > twice_shots) return std::nullopt;
    const double shots_d = static_cast<double>(shots);
    Json record = Json::object();
    record["computed"] = true;
    record["numerator"] = exact_figure(difference, u128{1} << 53);
    record["denominator"] = exact_figure(twice_shots, u128{1} << 53);
    record["total_variation"] = finite_number(static_cast<double>(difference) / static_cast<double>(twice_shots));
    record["hellinger_fidelity"] = finite_number(hellinger * hellinger / (shots_d * shots_d));
    // Halved and divided by the shots like the total variation itself, then capped at 1, the most
    // a total variation can reach.
    record["sampling_tvd_bound"] = finite_number(std::min(0.5 * expected / shots_d, 1.0));
    return record;
}

bool distance_record_matches(const Json& report, const Json& record) {
    const Json* distance = targets::json_member(&report, "distance");
    for (const char* name : {"numerator", "denominator", "total_variation", "hellinger_fidelity", "sampling_tvd_bound"}) {
        const Json* mine = targets::json_member(distance, name);
        const Json* theirs = targets::json_member(&record, name);
        const bool mine_number = mine != nullptr && mine->is_number();
        const bool theirs_number = theirs != nullptr && theirs->is_number();
        // A figure that is null on one side and absent on the other agrees; a number against
        // anything else does not.
        if (mine_number != theirs_number) return false;
        // Compared with no tolerance, so changing the order of arithmetic in compare_counts can
        // make reports written earlier fail here.
        if (mine_number && mine->get<double>() != theirs->get<double>()) return false;
    }
    return true;
}

std::optional<double> route_seconds(const Json& routes, std::string_view route) {
    if (!routes.is_array()) return std::nullopt;
    for (const Json& record : routes) {
        if (!is_text_value(targets::json_member(&record, "route"), route)) continue;
        const Json* seconds = targets::json_member(targets::json_member(targets::json_member(&record, "price"), "time"), "seconds");
        if (seconds != nullptr && seconds->is_number()) return seconds->get<double>();
        // The first record of that route decides, even when it has no usable time; later ones are
        // not looked at.
        return std::nullopt;
    }
    return std::nullopt;
}

bool has_exactly_members(const Json& value, std::initializer_list<const char*> names) {
    // Equal size plus every name present rules out extra members, as long as the names given are
    // distinct.
    if (!value.is_object() || value.size() != names.size()) return false;
    for (const char* name : names) {
        if (!value.contains(name)) return false;
    }
    return true;
}

bool counts_form_holds(const Json& report, double omitted, const Json& provider_counts) {
    const Json* counts = targets::json_member(&report, "counts");
    if (counts == nullptr || !counts->is_object()) return false;
    // The provider's first outcome sets the width for all keys, so both sides measure the same
    // number of bits. Only without provider counts does the report's own first key set it.
    std::size_t width = 0;
    if (provider_counts.is_object() && !provider_counts.empty()) {
        width = provider_counts.begin().key().size();
    } else if (!counts->empty()) {
        width = counts->begin().key().size();
    }
    for (auto it = counts->begin(); it != counts->end(); ++it) {
        if (it.key().size() != width) return false;
        for (char c : it.key()) {
            if (c != '0' && c != '1') return false;
        }
    }
    // With shots omitted the list may be partial, so the number of distinct outcomes is compared
    // with its length only when nothing is left out.
    if (omitted != 0) return true;
    const Json* distinct = targets::json_member(&report, "distinct_outcomes");
    return distinct != nullptr && distinct->is_number() && distinct->get<double>() == static_cast<double>(counts->size());
}

bool shadow_holds(const Json& request, bool sets_deadline, double deadline_seconds, const Json& planner,
                  const Json& result) {
    const Json* plan = targets::json_member(&planner, "shadow");
    // The test for "route" must come first: on a const document, operator[] with a missing key is
    // undefined behaviour.
    if (plan == nullptr || !plan->is_object() || !plan->contains("route")) return false;
    const Json& p = *plan;
    const Json* found = targets::json_member(&result, "shadow");
    const Json report = found != nullptr ? *found : Json(nullptr);
    const bool routed = p["route"].is_string();
    std::string method;
    // A plan without a route must say why with one of three codes and a text; "tried" may be
    // absent but must otherwise be an array.
    if (!routed) {
        if (!p["route"].is_null()) return false;
        const Json* code = targets::json_member(&p, "code");
        if (!(is_text_value(code, "none") || is_text_value(code, "budget") || is_text_value(code, "memory"))) return false;
        const Json* why = targets::json_member(&p, "why");
        if (why == nullptr || !why->is_string()) return false;
        const Json* tried = targets::json_member(&p, "tried");
        if (tried != nullptr && !tried->is_array()) return false;
    } else {
        const std::string& route = p["route"].get_ref<const std::string&>();
        // The prefix is 7 characters long, so a bare "method:" with no name after it fails.
        if (route.size() <= 7 || !route.starts_with("method:")) return false;
        method = route.substr(7);
        double budget = 300.0;
        if (sets_deadline) {
            const Json* choice = targets::json_member(&planner, "choice");
            const Json* routes = targets::json_member(&planner, "routes");
            std::optional<double> provider_seconds;
            if (choice != nullptr && choice->is_string() && routes != nullptr) {
                provider_seconds = route_seconds(*routes, choice->get_ref<const std::string&>());
            }
            // The shadow gets what the provider leaves of the deadline: 100 seconds less 30 gives
            // 70, and less 120 gives 0. If the provider's time is not known, the whole deadline
            // counts.
            budget = provider_seconds ? std::max(0.0, deadline_seconds - *provider_seconds) : deadline_seconds;
        }
        const Json* cls = targets::json_member(&p, "class");
        static constexpr const char* classes[] = {"exact", "single", "bounded", "estimate", "bit-exact", "heuristic"};
        if (!std::any_of(std::begin(classes), std::end(classes), [&](const char* c) { return is_text_value(cls, c); })) {
            return false;
        }
        const Json* routes = targets::json_member(&planner, "routes");
        const Json* listed = nullptr;
        if (routes != nullptr && routes->is_array()) {
            for (const Json& record : *routes) {
                if (targets::json_member(&record, "route") != nullptr && record["route"] == p["route"]) {
                    listed = &record;
                    break;
                }
            }
        }
        // The plan must repeat the class of the first listed route with its name; cls cannot be
        // null here, as the class check above would have failed.
        if (listed == nullptr || !listed->contains("class") || (*listed)["class"] != *cls) return false;
        const Json* budget_seconds = targets::json_member(&p, "budget_seconds");
        if (budget_seconds == nullptr || !budget_seconds->is_number() || budget_seconds->get<double>() != budget) return false;
        const Json* price = targets::json_member(&p, "price");
        if (price == nullptr || !price->is_object() || !price_form_holds(*price, true)) return false;
        const Json* seconds = targets::json_member(targets::json_member(price, "time"), "seconds");
        if (seconds == nullptr || !seconds->is_number() || seconds->get<double>() > budget) return false;
        const Json* shadow_request_member = targets::json_member(&p, "request");
        // Beyond refusing extra members, this makes the operator[] reads of r below valid.
        if (shadow_request_member == nullptr ||
            !has_exactly_members(*shadow_request_member, {"qasm", "shots", "seed", "method"})) {
            return false;
        }
        const Json& r = *shadow_request_member;
        const Json* job_qasm = targets::json_member(&request, "qasm");
        if (!r["qasm"].is_string() || job_qasm == nullptr || r["qasm"] != *job_qasm) return false;
        const Json* shots = targets::json_member(&result, "shots");
        if (shots == nullptr || !json_values_equal(r["shots"], *shots)) return false;
        // The integer test matters: an unreadable seed would read as 0 and could pass for a true
        // seed of 0.
        if (!is_unsigned_integer(r["seed"]) || unsigned_count_of(r["seed"]) != shadow_seed(request)) return false;
        if (!is_text_value(&r["method"], method)) return false;
    }
    const Json* ran = targets::json_member(&report, "ran");
    if (ran == nullptr || !ran->is_boolean()) return false;
    if (!ran->get<bool>()) {
        const Json* code = targets::json_member(&report, "code");
        const Json* why = targets::json_member(&report, "why");
        if (code == nullptr || !code->is_string() || why == nullptr || !why->is_string()) return false;
        // A run that did not happen ends the check here. A planned route can only have "failed",
        // while a plan without one must repeat its own code.
        return routed ? *code == "failed" : *code == p["code"];
    }
    if (!routed) return false;
    const Json* result_shots = targets::json_member(&result, "shots");
    std::uint64_t shots = 0;
    bool whole = false;
    if (result_shots != nullptr && result_shots->is_number()) {
        const double figure = result_shots->get<double>();
        whole = std::isfinite(figure) && figure >= 0 && std::floor(figure) == figure;
        if (result_shots->is_number_unsigned()) {
            shots = result_shots->get<std::uint64_t>();
        } else if (figure >= 18446744073709551616.0) {
            shots = ~std::uint64_t{0};
        } else if (figure > 0) {
            shots = static_cast<std::uint64_t>(figure);
        }
    }
    const Json* counts = targets::json_member(&report, "counts");
    const Json* omitted = targets::json_member(&report, "omitted_shots");
    // The counts verdict is kept rather than returned, and acted on after the class checks.
    bool counts_agree = counts != nullptr && counts->is_object() && whole_not_negative(omitted) && whole;
    if (counts_agree) {
        u128 sum = 0;
        for (auto it = counts->begin(); it != counts->end() && counts_agree; ++it) {
            if (!is_unsigned_integer(it.value())) {
                counts_agree = false;
                break;
            }
            const std::uint64_t count = unsigned_count_of(it.value());
            // An outcome that never came up must not be listed, so a count of 0 fails too.
            if (count == 0 || count > kMostCount) counts_agree = false;
            sum += count;
        }
        const Json provider_counts = result.contains("counts") ? result["counts"] : Json(nullptr);
        // Listed and omitted shots must account for each shot: 900 listed and 124 omitted fit
        // 1024. The early false in counts_agree keeps omitted from being read when it is null.
        counts_agree = counts_agree && sum + static_cast<u128>(omitted->get<double>()) == u128{shots} &&
                       whole_not_negative(targets::json_member(&report, "distinct_outcomes")) &&
                       counts_form_holds(report, omitted->get<double>(), provider_counts);
    }
    const Json* result_omitted = targets::json_member(&result, "omitted_shots");
    // Both sides must state an omission of exactly 0; a missing member does not count as 0.
    const bool none_missing = result_omitted != nullptr && result_omitted->is_number() &&
                              result_omitted->get<double>() == 0 && omitted != nullptr && omitted->is_number() &&
                              omitted->get<double>() == 0;
    const Json* distance = targets::json_member(&report, "distance");
    const Json* computed = targets::json_member(distance, "computed");
    bool distance_agrees = false;
    if (computed != nullptr && *computed == true) {
        if (whole && none_missing && counts != nullptr) {
            const Json provider_counts = result.contains("counts") ? result["counts"] : Json(nullptr);
            if (auto record = compare_counts(provider_counts, *counts, shots)) {
                distance_agrees = distance_record_matches(report, *record);
            }
        }
    } else if (computed != nullptr && *computed == false) {
        // Leaving the distance out takes a reason in text and shots missing on some side; when
        // both sides are complete it must be computed.
        const Json* why = targets::json_member(distance, "why");
        distance_agrees = why != nullptr && why->is_string() && !none_missing;
    }
    const Json* report_class = targets::json_member(targets::json_member(&report, "accuracy"), "class");
    if (report_class == nullptr || !report_class->is_string()) return false;
    // When there is no record for the method, only the test against the planned class below
    // applies.
    if (const auto record = method_record(method)) {
        const auto& offered = record->accuracy_classes;
        if (std::find(offered.begin(), offered.end(), report_class->get<std::string>()) == offered.end()) return false;
    }
    if (!targets::class_satisfies(p["class"].get<std::string>(), report_class->get<std::string>())) return false;
    if (!counts_agree || !distance_agrees) return false;
    const Json* report_route = targets::json_member(&report, "route");
    if (!is_text_value(report_route, p["route"].get<std::string>())) return false;
    const Json* report_request = targets::json_member(&report, "request");
    // Route, request and shots must repeat the plan and the result, which ties the figures checked
    // above to this job.
    if (report_request == nullptr || !json_values_equal(*report_request, p["request"])) return false;
    const Json* report_shots = targets::json_member(&report, "shots");
    return report_shots != nullptr && result_shots != nullptr && json_values_equal(*report_shots, *result_shots);
}

}  // namespace vop::planner
