/*
 * Turns a sealed protocol and a set of participant records into one JSON report. The protocol is
 * opened first, the size of the work is checked next, and only then are the records taken into
 * groups, from which the condition summaries, the comparisons with the control and the reliability
 * figure are computed. The statistics are repeatable because sums run in a fixed order, random
 * draws come from one seeded stream and sorting uses a total order on doubles.
 */
#include "study/analysis.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/splitmix.hpp"
#include "study/groups.hpp"
#include "study/member.hpp"
#include "study/seals.hpp"
#include "study/sums.hpp"
#include "taste/converge/round3.hpp"

namespace vop::study {
namespace {

using taste::round3;

// Divides by n - 1, so it needs at least two values. For 1, 2, 3 the squares sum to 2 and the
// variance is 1.
double sample_variance(const std::vector<double>& xs) {
    const double mean = sum_in_order(xs) / static_cast<double>(xs.size());
    double squares = -0.0;
    for (double x : xs) squares += (x - mean) * (x - mean);
    return squares / static_cast<double>(xs.size() - 1);
}

// The IEEE 754 total order: negative NaNs first, -0 before +0, positive NaNs last.
bool total_order_less(double x, double y) {
    auto key = [](double v) {
        std::int64_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        // A negative double has its lower 63 bits flipped, so a larger magnitude sorts lower. -0
        // becomes -1 and +0 stays 0, which puts them next to each other in that order.
        return bits < 0 ? bits ^ std::numeric_limits<std::int64_t>::max() : bits;
    };
    return key(x) < key(y);
}

Json primary_comparison(const Group* control, const Group* compared, const std::string& primary,
                        std::uint64_t resamples, std::uint64_t seed, double level) {
    const std::vector<double> a = group_measure_values(control, primary);
    const std::vector<double> b = group_measure_values(compared, primary);
    Json out = Json::object();
    // The means would divide by zero and the draws take a remainder by zero, so an empty group
    // gets nulls and a reason instead of an interval.
    if (a.empty() || b.empty()) {
        out["difference"] = nullptr;
        out["low"] = nullptr;
        out["high"] = nullptr;
        out["why"] = "a group has no participant with this measure";
        return out;
    }
    const Interval interval = resample_interval(a, b, resamples, seed, level);
    out["difference"] = round3(interval.difference);
    out["low"] = round3(interval.low);
    out["high"] = round3(interval.high);
    // Judged on the bounds before rounding, so a bound may be written as 0 and still exclude zero.
    // A NaN bound makes its comparison false.
    out["excludes_zero"] = interval.low > 0.0 || interval.high < 0.0;
    return out;
}

// The pointer refers into the map and holds only as long as the groups do.
const Group* group_named(const Groups& groups, const std::string& name) {
    const auto it = groups.find(name);
    return it == groups.end() ? nullptr : &it->second;
}

}  // namespace

// Needs at least one resample, since resamples - 1 is unsigned. With 1000 resamples, 0.025 gives
// 24.975 and position 25, and 0.975 gives 974.025 and position 974.
std::uint64_t quantile_index(double p, std::uint64_t resamples) {
    const double at = std::round(p * static_cast<double>(resamples - 1));
    return std::min<std::uint64_t>(resamples - 1, static_cast<std::uint64_t>(at));
}

// Both groups must be non-empty. The difference is b minus a, so a positive one means that the
// condition lies above the control.
Interval resample_interval(const std::vector<double>& a, const std::vector<double>& b, std::uint64_t resamples,
                           std::uint64_t seed, double level) {
    const std::uint64_t na = a.size(), nb = b.size();
    Interval out;
    out.difference = sum_in_order(b) / static_cast<double>(nb) - sum_in_order(a) / static_cast<double>(na);
    std::vector<double> values(resamples);
    std::uint64_t state = seed;
    for (std::uint64_t r = 0; r < resamples; ++r) {
        // -0.0 is the neutral start of a floating-point sum: starting from +0.0 would turn a sum
        // of negative zeros into +0.0.
        double sum_a = -0.0, sum_b = -0.0;
        // Each round draws na values and then nb values from the same stream, so swapping these
        // loops would change the interval.
        for (std::uint64_t i = 0; i < na; ++i) sum_a += a[splitmix64_next(state) % na];
        for (std::uint64_t i = 0; i < nb; ++i) sum_b += b[splitmix64_next(state) % nb];
        values[r] = sum_b / static_cast<double>(nb) - sum_a / static_cast<double>(na);
    }
    // With a NaN among the values the plain < is no valid ordering for std::sort; the total order
    // gives NaNs a fixed place.
    std::sort(values.begin(), values.end(), total_order_less);
    // The part outside the level is split evenly: a level of 0.95 leaves 0.025 on each side.
    const double h = (1.0 - level) * 0.5;
    out.low = values[quantile_index(h, resamples)];
    out.high = values[quantile_index(1.0 - h, resamples)];
    return out;
}

// Rows are respondents and columns are items, and each row must be at least as long as the first.
// Rows (1, 2), (2, 3), (3, 4) have item variances 1 + 1 and totals 3, 5, 7 with variance 4, which
// gives (1 - 2/4) * 2 / 1 = 1.
double cronbach_alpha(const std::vector<std::vector<double>>& rows) {
    const std::size_t n = rows.size();
    if (n < 2) return std::nan("");
    const std::size_t k = rows.front().size();
    double item_variances = -0.0;
    for (std::size_t j = 0; j < k; ++j) {
        std::vector<double> column;
        for (const auto& row : rows) column.push_back(row[j]);
        item_variances += sample_variance(column);
    }
    std::vector<double> totals;
    for (const auto& row : rows) totals.push_back(sum_in_order(row));
    const double total_variance = sample_variance(totals);
    // Written as a negation so that a NaN variance is caught together with a tiny one.
    if (!(total_variance > 1e-12)) return std::nan("");
    return (1.0 - item_variances / total_variance) * static_cast<double>(k) / static_cast<double>(k - 1);
}

// A missing level on the way down, or versions that are no array, counts as 0 and not as an error.
std::uint64_t cohort_record_versions(const Json& element) {
    const Json* record = study_member(element, "record");
    const Json* history = record ? study_member(*record, "history") : nullptr;
    const Json* versions = history ? study_member(*history, "versions") : nullptr;
    return versions != nullptr && versions->is_array() ? versions->size() : 0;
}

Result<Json> analyse_cohort(const Json& sealed, std::vector<Json> records, const StopAsked& stop_asked) {
    auto opened = open_sealed_protocol(sealed);
    if (!opened) return fail(opened.error());
    const Json& protocol = opened->protocol;
    // Counted now because the records are moved into the intake below.
    const std::uint64_t given = records.size();
    // The work is stated from the records before any is measured: a history's versions cost it.
    std::uint64_t versions = 0;
    for (const Json& element : records) versions += cohort_record_versions(element);
    if (versions > max_cohort_versions) {
        return fail("the records' histories hold " + std::to_string(versions) + " versions between them, and one cohort "
                    "call measures at most " + std::to_string(max_cohort_versions) +
                    " (some minutes of work): give the records in several calls");
    }
    Intake intake = take_in_records(protocol, opened->digest, std::move(records), stop_asked);

    const std::string primary = protocol["primary"].get<std::string>();
    const std::string control = protocol["control"].get<std::string>();
    const Json& settings = protocol["analysis"];
    const std::uint64_t resamples = settings["resamples"].get<std::uint64_t>();
    const std::uint64_t seed = settings["seed"].get<std::uint64_t>();
    const double level = settings["level"].get<double>();

    Json conditions = Json::array();
    for (const Json& condition : protocol["conditions"]) {
        const std::string name = condition["name"].get<std::string>();
        Json summary = summarize_condition(name, intake.groups, stop_asked);
        // The control is summarised like the others but not compared with itself.
        if (name != control) {
            summary["primary"] = primary_comparison(group_named(intake.groups, control),
                                                    group_named(intake.groups, name), primary, resamples, seed, level);
        }
        conditions.push_back(std::move(summary));
    }
    const std::vector<std::vector<double>> rows = ownership_answer_items(intake.groups);

    Json analysis = Json::object();
    analysis["resamples"] = resamples;
    analysis["seed"] = seed;
    // JSON has no number for infinity or NaN, so such a level is written as null.
    analysis["level"] = std::isfinite(level) ? Json(level) : Json(nullptr);
    analysis["method"] = "the difference of means, each group's participants resampled with replacement";
    Json out = Json::object();
    out["study"] = protocol["study"];
    out["protocol"] = opened->digest;
    out["hypotheses"] = protocol["hypotheses"];
    out["primary"] = primary;
    out["control"] = control;
    out["analysis"] = std::move(analysis);
    out["records"] = given;
    out["versions"] = versions;  // the work the call was admitted for
    out["included"] = intake.included;
    out["refused"] = std::move(intake.refused);
    out["conditions"] = std::move(conditions);
    out["ownership_alpha"] = round3(cronbach_alpha(rows));
    out["ownership_answers"] = static_cast<std::uint64_t>(rows.size());
    // The intake and the summaries receive stop_asked too, but no stop is reported from them
    // above. This last check turns it into an error, so the report is not returned after a stop.
    if (stop_now(stop_asked)) return fail(stopped_message);
    return out;
}

}  // namespace vop::study
