/*
 * Ranks a discovery's entries and writes its archive as JSON. archive_json collects the cell
 * holders once, derives the best entry and the front from them, and joins that summary to the full
 * archive from archive_value. The holders are pointers into the archive's entries, so the archive
 * must outlive them and its entry list must not change while they are in use.
 */
#include "discover/archive.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

#include "discover/evaluate.hpp"
#include "json/json_write.hpp"

namespace vop::discover {

namespace {

Json axes_json(std::pair<std::uint64_t, std::uint64_t> axes) { return Json::array({axes.first, axes.second}); }

Json optional_text(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

Json stats_json(const Stats& stats) {
    Json out = Json::object();
    out["evaluations"] = stats.evaluations;
    out["verified"] = stats.verified;
    out["kept"] = stats.kept;
    out["improvements"] = stats.improvements;
    out["duplicates"] = stats.duplicates;
    out["seconds"] = cost_json(stats.seconds);
    // Left out when not measured; read_stats accepts the missing member.
    if (stats.joules) out["joules"] = cost_json(*stats.joules);
    return out;
}

// The IEEE 754 total order of doubles, as a signed integer key.
std::int64_t total_order_key(double x) {
    auto bits = std::bit_cast<std::int64_t>(x);
    // The shift spreads the sign bit over a mask that flips the 63 lower bits of negative numbers
    // only. Larger magnitudes then sort lower, so -2.0 comes before -1.0, and -0.0 gets key -1,
    // just below +0.0 with key 0.
    return bits ^ static_cast<std::int64_t>(static_cast<std::uint64_t>(bits >> 63) >> 1);
}

}  // namespace

bool total_order_less(double a, double b) { return total_order_key(a) < total_order_key(b); }

// Keys compare as text, so "10,2" comes before "9,1" in the cells map.
std::string cell_key(std::pair<std::uint64_t, std::uint64_t> axes) {
    return std::to_string(axes.first) + "," + std::to_string(axes.second);
}

std::vector<const Entry*> cell_holders(const Archive& archive) {
    std::vector<const Entry*> out;
    out.reserve(archive.cells.size());
    for (const auto& [key, index] : archive.cells) {
        if (index < archive.entries.size()) out.push_back(&archive.entries[index]);
    }
    return out;
}

std::vector<const Entry*> archive_front(const std::vector<const Entry*>& holders) {
    std::vector<const Entry*> front;
    for (const Entry* h : holders) {
        bool dominated = false;
        for (const Entry* g : holders) {
            // Equal axes do not dominate each other, so both holders stay. Among (3,5), (4,4) and
            // (4,6), the last is dropped because 3 <= 4 and 5 <= 6.
            if (g->axes.first <= h->axes.first && g->axes.second <= h->axes.second && g->axes != h->axes) {
                dominated = true;
                break;
            }
        }
        if (!dominated) front.push_back(h);
    }
    std::stable_sort(front.begin(), front.end(), [](const Entry* a, const Entry* b) { return a->axes < b->axes; });
    return front;
}

const Entry* archive_best(const std::vector<const Entry*>& holders) {
    const Entry* best = nullptr;
    for (const Entry* h : holders) {
        // The total order also ranks NaN, so the result is defined for any cost; a positive NaN
        // sorts above infinity and loses to every number.
        if (best == nullptr || total_order_less(h->cost, best->cost)) best = h;
    }
    return best;
}

// The short form for the summary: it carries no source, time or seal, and writes an absent parent
// or note as null.
Json entry_summary(const Entry& entry) {
    Json out = Json::object();
    out["id"] = entry.id;
    out["cost"] = cost_json(entry.cost);
    out["axes"] = axes_json(entry.axes);
    out["strength"] = entry.strength;
    out["proposer"] = entry.proposer;
    out["parent"] = optional_text(entry.parent);
    out["note"] = optional_text(entry.note);
    return out;
}

// The stored form, with the member names that read_entry expects. Absent optional members are left
// out here.
Json entry_json(const Entry& entry) {
    Json out = Json::object();
    out["id"] = entry.id;
    if (entry.parent) out["parent"] = *entry.parent;
    out["proposer"] = entry.proposer;
    if (entry.note) out["note"] = *entry.note;
    out["source"] = entry.source;
    out["cost"] = cost_json(entry.cost);
    out["axes"] = axes_json(entry.axes);
    out["strength"] = entry.strength;
    out["at"] = entry.at;
    if (entry.sealed) out["sealed"] = *entry.sealed;
    return out;
}

Json archive_value(const Archive& archive) {
    Json out = Json::object();
    out["spec"] = archive.spec;
    Json entries = Json::array();
    entries.get_ref<Json::array_t&>().reserve(archive.entries.size());
    for (const Entry& e : archive.entries) entries.push_back(entry_json(e));
    out["entries"] = std::move(entries);
    Json cells = Json::object();
    // Each cell stores an index into the entries array, so the entries must be written in their
    // present order.
    for (const auto& [key, index] : archive.cells) cells[key] = index;
    out["cells"] = std::move(cells);
    Json seen = Json::array();
    for (const std::string& d : archive.seen) seen.push_back(d);
    out["seen"] = std::move(seen);
    out["stats"] = stats_json(archive.stats);
    return out;
}

std::string archive_json(const PreparedSpec& prepared, const Archive& archive, const Json& extra) {
    const Spec& spec = prepared.spec;
    const auto holders = cell_holders(archive);
    Json summary = Json::object();
    summary["spec"] = spec.name;
    summary["task"] = spec.task == Task::prepares ? "prepares" : "equivalent";
    summary["axes"] = Json::array({spec.axes.first, spec.axes.second});
    summary["stats"] = stats_json(archive.stats);
    Json per = nullptr;
    // The ratio stays null without an energy figure or an improvement, which also avoids dividing
    // by zero: 120 joules over 4 improvements give 30. A quotient that is not finite has no JSON
    // number.
    if (archive.stats.joules && archive.stats.improvements > 0) {
        const double q = *archive.stats.joules / static_cast<double>(archive.stats.improvements);
        if (std::isfinite(q)) per = q;
    }
    summary["joules_per_improvement"] = per;
    // The first entry serves as the reference, so the order of entries carries meaning.
    summary["reference"] = archive.entries.empty() ? Json(nullptr) : entry_summary(archive.entries.front());
    if (const Entry* best = archive_best(holders)) {
        Json b = Json::object();
        b["id"] = best->id;
        b["cost"] = cost_json(best->cost);
        b["axes"] = axes_json(best->axes);
        b["strength"] = best->strength;
        b["proposer"] = best->proposer;
        b["source"] = best->source;
        summary["best"] = std::move(b);
    } else {
        summary["best"] = nullptr;
    }
    Json front = Json::array();
    for (const Entry* e : archive_front(holders)) front.push_back(entry_summary(*e));
    summary["front"] = std::move(front);
    Json cells = Json::array();
    for (const Entry* e : holders) cells.push_back(entry_summary(*e));
    summary["cells"] = std::move(cells);

    Json doc = Json::object();
    doc["archive"] = archive_value(archive);
    doc["summary"] = std::move(summary);
    if (extra.is_object()) {
        // Written last, so a member of extra named "archive" or "summary" replaces the one built
        // above. An extra that is not an object adds nothing.
        for (auto it = extra.begin(); it != extra.end(); ++it) doc[it.key()] = it.value();
    }
    return compact_json_text(doc);
}

}  // namespace vop::discover
