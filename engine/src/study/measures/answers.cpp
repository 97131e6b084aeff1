/*
 * Reduces a participant's choices, predictions, probe attempts and ownership sheets to small JSON
 * summaries. Each measure reads its own list from the record and shares no state with the others,
 * so they can run in any order. Selection and probe scoring leave rows they cannot use out of the
 * counts, so such a row does not count as a wrong answer. Averages and fitted lines are null when
 * there are too few rows for them.
 */
#include "study/measures/answers.hpp"

#include <cmath>
#include <map>
#include <optional>
#include <string>

#include "study/measures/rows.hpp"
#include "study/probes.hpp"
#include "study/sums.hpp"
#include "taste/converge/round3.hpp"

namespace vop::study {
namespace {

using taste::round3;

// Accepts integers from zero up; 3.0 and "3" are both refused. Two branches are needed because the
// JSON library stores signed and unsigned integers as different kinds.
std::optional<std::uint64_t> count_member(const Json& row, const char* name) {
    const auto it = row.find(name);
    if (it == row.end()) return std::nullopt;
    if (it->is_number_unsigned()) return it->get<std::uint64_t>();
    if (it->is_number_integer() && it->get<std::int64_t>() >= 0) return static_cast<std::uint64_t>(it->get<std::int64_t>());
    return std::nullopt;
}

}  // namespace

// Returns a reference either into the record, which must outlive it, or to one static null, so
// callers get something valid to test without a copy.
const Json& record_list(const Json& record, const char* name) {
    static const Json none;
    if (!record.is_object()) return none;
    const auto it = record.find(name);
    return it != record.end() && it->is_array() ? *it : none;
}

// rate is the share of rows where the pick was the best one, and chance is what uniform random
// picking would reach. One row with k 4 and a best pick and one with k 2 and another pick give
// rate 1/2 = 0.5 and chance (0.25 + 0.5) / 2 = 0.375.
Json selection_measure(const Json& record) {
    std::uint64_t rows = 0, best_taken = 0;
    // Sums start at -0.0 because adding to it leaves any first term unchanged, even -0.0.
    double inverse_sum = -0.0;
    const Json& list = record_list(record, "choices");
    if (list.is_array()) {
        for (const Json& row : list) {
            if (!row.is_object()) continue;
            const auto k = count_member(row, "k");
            const auto picked = count_member(row, "picked");
            const auto best = count_member(row, "best");
            // picked and best are positions counted from zero, so both must lie below k, and fewer
            // than two candidates is no choice. The emptiness tests come first because the
            // comparisons read the values.
            if (!k || !picked || !best || *k < 2 || *picked >= *k || *best >= *k) continue;
            ++rows;
            best_taken += *picked == *best ? 1 : 0;
            inverse_sum += 1.0 / static_cast<double>(*k);
        }
    }
    Json out = Json::object();
    out["choices"] = rows;
    out["best_taken"] = best_taken;
    out["rate"] = rows == 0 ? Json(nullptr) : round3(static_cast<double>(best_taken) / static_cast<double>(rows));
    out["chance"] = rows == 0 ? Json(nullptr) : round3(inverse_sum / static_cast<double>(rows));
    return out;
}

Json calibration_measure(const Json& record) {
    const std::vector<ShareRow> rows = read_share_rows(record_list(record, "predictions"));
    const std::size_t t = rows.size();
    std::uint64_t top_right = 0;
    double off = -0.0, sx = -0.0, sy = -0.0;
    for (const ShareRow& r : rows) {
        top_right += r.right ? 1 : 0;
        off += std::fabs(r.share - r.got);
        sx += r.share;
        sy += r.got;
    }
    Json slope(nullptr), intercept(nullptr);
    // Fits a least-squares line of what was got against the share predicted. Shares 0.2, 0.4, 0.6
    // with results 0.3, 0.4, 0.5 give sxx 0.08 and sxy 0.04, so slope 0.5 and intercept 0.4 - 0.5
    // * 0.4 = 0.2.
    if (t >= 3) {
        const double mx = sx / static_cast<double>(t), my = sy / static_cast<double>(t);
        double sxx = -0.0, sxy = -0.0;
        for (const ShareRow& r : rows) {
            sxx += (r.share - mx) * (r.share - mx);
            sxy += (r.share - mx) * (r.got - my);
        }
        // When all shares are practically equal there is no spread to fit, and the division would
        // blow up; both figures then stay null.
        if (sxx > 1e-12) {
            const double b = sxy / sxx;
            slope = round3(b);
            intercept = round3(my - b * mx);
        }
    }
    Json out = Json::object();
    out["predictions"] = static_cast<std::uint64_t>(t);
    out["top_right"] = top_right;
    out["mean_off"] = t == 0 ? Json(nullptr) : round3(off / static_cast<double>(t));
    out["slope"] = std::move(slope);
    out["intercept"] = std::move(intercept);
    return out;
}

Json unassisted_measure(const Json& record) {
    std::vector<double> scores;
    std::map<std::string, std::vector<double>> by_probe;
    const Json& list = record_list(record, "probes");
    if (list.is_array()) {
        for (const Json& attempt : list) {
            if (!attempt.is_object()) continue;
            const auto probe = attempt.find("probe");
            const auto source = attempt.find("source");
            if (probe == attempt.end() || !probe->is_string() || source == attempt.end() || !source->is_string()) continue;
            // The score is computed again from the attempt's source; a score written in the record
            // is not read. An attempt that cannot be scored is skipped, while an answer without a
            // numeric score counts as 0.
            auto scored = score_probe(probe->get<std::string>(), source->get<std::string>());
            if (!scored) continue;
            const auto s = scored->find("score");
            const double score = s != scored->end() && s->is_number() ? s->get<double>() : 0.0;
            scores.push_back(score);
            by_probe[probe->get<std::string>()].push_back(score);
        }
    }
    const std::size_t n = scores.size();
    Json trend(nullptr);
    if (n >= 3) {
        const double mean = mean_in_order(scores);
        // The trend is the least-squares slope of score against attempt number, with c the middle
        // index. Scores 0, 0.5, 1 give num 1 and den 2, so 0.5 per attempt. With at least three
        // attempts den cannot be zero.
        const double c = static_cast<double>(n - 1) / 2.0;
        double num = -0.0, den = -0.0;
        for (std::size_t i = 0; i < n; ++i) {
            const double d = static_cast<double>(i) - c;
            num += d * (scores[i] - mean);
            den += d * d;
        }
        trend = round3(num / den);
    }
    Json per = Json::object();
    for (const auto& [name, list_of] : by_probe) per[name] = round3(mean_in_order(list_of));
    Json out = Json::object();
    out["probes"] = static_cast<std::uint64_t>(n);
    out["mean"] = n == 0 ? Json(nullptr) : round3(mean_in_order(scores));
    out["trend"] = std::move(trend);
    out["by_probe"] = std::move(per);
    return out;
}

Json ownership_measure(const Json& record) {
    const std::vector<std::vector<double>> rows = read_item_rows(record_list(record, "ownership"));
    std::vector<double> row_means;
    // Each sheet is averaged first, so every sheet weighs the same in the mean however many items
    // it has. "latest" is the last row in list order; no time is compared.
    for (const auto& row : rows) row_means.push_back(mean_in_order(row));
    Json out = Json::object();
    out["answers"] = static_cast<std::uint64_t>(rows.size());
    out["mean"] = rows.empty() ? Json(nullptr) : round3(mean_in_order(row_means));
    out["latest"] = rows.empty() ? Json(nullptr) : round3(row_means.back());
    return out;
}

}  // namespace vop::study
