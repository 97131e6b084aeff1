/*
 * Measures how near each person version lies to the assistant proposals among its ancestors, then
 * judges whether the gap is closing. The main loop walks the history once, taking ancestors
 * through the id index, proposal counts from a cache and gate shares from the authorship book. The
 * rows it builds feed two trend lines, and these with the latest version's share settle the
 * verdict and its sentence. The index, the cache and the book are all built over the same version
 * list, and positions in that list are how the first two refer to versions.
 */
#include "taste/converge/history.hpp"

#include <cmath>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "core/double_text.hpp"
#include "qasm/elab.hpp"
#include "taste/converge/design_distance.hpp"
#include "versions/authorship.hpp"
#include "versions/make.hpp"

namespace vop::taste {
namespace {

using versions::AuthorKind;
using versions::Hand;
using versions::Version;

using IdIndex = std::unordered_map<std::string_view, std::size_t>;

// The last holder of each id: a parent id leads there.
IdIndex last_holders(const std::vector<Version>& all) {
    // The keys are views of the id strings inside `all`, so the index must not outlive that list
    // or see it changed.
    IdIndex by_id;
    for (std::size_t i = 0; i < all.size(); ++i) by_id[all[i].id] = i;
    return by_id;
}

// Every version reached from `start` through parent ids; an id held twice leads to its last
// holder, an unknown id is passed over, and each version is visited once.
std::vector<std::size_t> ancestors_of(const std::vector<Version>& all, const IdIndex& by_id, std::size_t start) {
    std::vector<std::size_t> found;
    // The start is marked seen at once, so a cycle of parent ids ends and never lists the start as
    // its own ancestor.
    std::unordered_set<std::size_t> seen{start};
    std::vector<std::size_t> stack{start};
    while (!stack.empty()) {
        const std::size_t v = stack.back();
        stack.pop_back();
        for (const std::string& parent : all[v].parents) {
            const auto it = by_id.find(parent);
            if (it == by_id.end() || !seen.insert(it->second).second) continue;
            found.push_back(it->second);
            stack.push_back(it->second);
        }
    }
    return found;
}

// Each assistant version's proposal, read and counted the first time a person version asks.
class Proposals {
public:
    // Only references are kept, so the list and the inputs must outlive this object.
    Proposals(const std::vector<Version>& all, const qasm::ProgramInputs& inputs)
        : all_(all), inputs_(inputs), counts_(all.size()), read_(all.size(), false) {}

    // Null when the proposal does not read.
    const DesignCounts* of(std::size_t i) {
        // Marked before the read is tried, so a proposal that fails is remembered as failed and
        // not read again for the next descendant.
        if (!read_[i]) {
            read_[i] = true;
            const Version& v = all_[i];
            // A reviewed version is measured by the text the review holds as proposed, not by the
            // version's own source.
            const std::string& text = v.review ? v.review->proposed : v.source;
            if (auto p = qasm::qasm_read_with_inputs(text, inputs_)) counts_[i] = design_counts(p->ops);
        }
        // The pointer stays good for the cache's lifetime: `counts_` gets its full size in the
        // constructor and is never resized, and a filled entry is not written again.
        return counts_[i] ? &*counts_[i] : nullptr;
    }

private:
    const std::vector<Version>& all_;
    const qasm::ProgramInputs& inputs_;
    std::vector<std::optional<DesignCounts>> counts_;
    std::vector<bool> read_;
};

// Gates an assistant made and a person then changed still count as the model's: 3 of the first
// kind and 1 of the second among 8 give 0.5. A program with no gates has share 0.
Result<double> model_share(const versions::AuthorshipBook& book, std::string_view id) {
    auto authorship = book.summarize(id);
    if (!authorship) return fail(authorship.error());
    const auto& gates = authorship->gates;
    const std::uint64_t model = gates[static_cast<std::size_t>(Hand::assistant)] +
                                gates[static_cast<std::size_t>(Hand::assistant_then_person)];
    if (authorship->total_gates == 0) return 0.0;
    return static_cast<double>(model) / static_cast<double>(authorship->total_gates);
}

// Least-squares slope of the values against their positions 0, 1, 2 and so on; nothing for fewer
// than three. For 0.6, 0.5, 0.4 the means are 1 and 0.5, top is -0.2 and bottom is 2, so the slope
// is -0.1 per step.
std::optional<double> slope_of(const std::vector<double>& y) {
    const std::size_t k = y.size();
    if (k < 3) return std::nullopt;
    const double xbar = static_cast<double>(k - 1) * 0.5;
    double sum = 0.0;
    for (double v : y) sum += v;
    const double ybar = sum / static_cast<double>(k);
    double top = 0.0;
    double bottom = 0.0;
    for (std::size_t i = 0; i < k; ++i) {
        const double dx = static_cast<double>(i) - xbar;
        top += dx * (y[i] - ybar);
        bottom += dx * dx;
    }
    return top / bottom;
}

Json class_member(const std::vector<double>& distances) {
    Json out = Json::object();
    out["versions"] = distances.size();
    if (distances.empty()) {
        // Null marks a class with no versions; a 0 would read as versions identical to a proposal.
        out["distance"] = nullptr;
    } else {
        double sum = 0.0;
        for (double d : distances) sum += d;
        out["distance"] = round3(sum / static_cast<double>(distances.size()));
    }
    return out;
}

Json optional_round3(const std::optional<double>& v) { return v ? round3(*v) : Json(nullptr); }

}  // namespace

Result<Json> converge_history(const versions::History& history, const qasm::ProgramInputs& inputs,
                              const StopAsked& stop_asked) {
    const std::vector<Version>& all = history.versions;
    if (all.size() > max_converge_versions) {
        return fail("the history holds " + std::to_string(all.size()) + " versions; convergence is measured over at most " +
                    std::to_string(max_converge_versions) + ", so give the latest part of it");
    }
    const IdIndex by_id = last_holders(all);
    Proposals proposals(all, inputs);
    const versions::AuthorshipBook book(all, inputs);
    Json series = Json::array();
    std::vector<double> organic;
    std::vector<double> assisted;
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (stop_now(stop_asked)) return fail(stopped_message);
        const Version& v = all[i];
        if (v.by.kind != AuthorKind::person) continue;
        std::vector<const DesignCounts*> kept;
        for (std::size_t a : ancestors_of(all, by_id, i)) {
            if (all[a].by.kind != AuthorKind::assistant) continue;
            // Proposals that do not read drop out here, and a version left with none gives no row.
            if (const DesignCounts* c = proposals.of(a)) kept.push_back(c);
        }
        if (kept.empty()) continue;
        auto own = qasm::qasm_read_with_inputs(v.source, inputs);
        // A person version that does not read is passed over, while a failed attribution further
        // down ends the whole call.
        if (!own) continue;
        const DesignCounts mine = design_counts(own->ops);
        double nearest = 0.0;
        for (std::size_t k = 0; k < kept.size(); ++k) {
            const double d = counts_distance(mine, *kept[k]);
            if (k == 0 || d < nearest) nearest = d;
        }
        auto share = model_share(book, v.id);
        if (!share) return fail(share.error());
        // The phrase may stand anywhere in the note, but its case must match.
        const bool is_organic = v.note && v.note->find("organic exploration") != std::string::npos;
        (is_organic ? organic : assisted).push_back(nearest);
        Json row = Json::object();
        row["version"] = v.id;
        row["at"] = v.at;
        row["distance"] = round3(nearest);
        row["share"] = round3(*share);
        row["organic"] = is_organic;
        series.push_back(std::move(row));
    }

    std::vector<double> d;
    std::vector<double> s;
    // With 9 rows this starts at row 3, so rows 3 to 8 count; with six or fewer, all do.
    const std::size_t first = series.size() > 6 ? series.size() - 6 : 0;
    for (std::size_t i = first; i < series.size(); ++i) {
        // The trends use the rounded values the rows show, and a value that is not a number is
        // left out of its own list only.
        if (series[i]["distance"].is_number()) d.push_back(series[i]["distance"].get<double>());
        if (series[i]["share"].is_number()) s.push_back(series[i]["share"].get<double>());
    }
    const std::optional<double> distance_trend = slope_of(d);
    const std::optional<double> share_trend = slope_of(s);

    std::optional<double> latest_share;
    // A failed attribution here only leaves the share null; it does not fail the call as it does
    // in the loop.
    if (auto latest = versions::latest_version(all)) {
        if (auto share = model_share(book, latest->id)) latest_share = *share;
    }

    // The distance must fall by more than 0.05 a row on average; a slope of exactly -0.05 is not
    // moving.
    const bool moving = distance_trend && *distance_trend < -0.05;
    bool converging = false;
    std::string why;
    // The share is tested first, so a program at least half the model's converges whatever its
    // trend says.
    if (latest_share && *latest_share >= 0.5) {
        converging = true;
        why = double_fixed_text(*latest_share * 100.0, 0) + "% of the program's gates are a model's";
    } else if (moving) {
        // Closing in is not enough alone: the model's share must also be rising, or the last
        // distance already be under 0.25. Reading d.back() is sound because a distance trend
        // exists only with three values or more.
        converging = (share_trend && *share_trend > 0.0) || d.back() < 0.25;
        // The trend is negative in this branch, so it is negated to read as a step closer. The
        // sentence is given even when the verdict stays false.
        why = "the last " + std::to_string(d.size()) + " versions came " + double_fixed_text(-*distance_trend, 2) +
              " closer to the model's proposals each";
    } else {
        why = series.empty() ? "no version of yours follows a model's proposal yet"
                             : "holding its own: not moving toward the model's proposals";
    }

    Json out = Json::object();
    // Moved out only now, because the sentence above still asks whether `series` is empty.
    out["series"] = std::move(series);
    out["share"] = optional_round3(latest_share);
    out["distance_trend"] = optional_round3(distance_trend);
    out["share_trend"] = optional_round3(share_trend);
    out["converging"] = converging;
    out["why"] = why;
    out["organic"] = class_member(organic);
    out["assisted"] = class_member(assisted);
    return out;
}

}  // namespace vop::taste
