/*
 * Derives JSON and line reports from a history without changing it. log_entries covers all
 * versions in one pass and builds its lookups first, while blame_lines and attest_version resolve
 * one id to a position and take the credit for lines and gates from the authorship code. The
 * lookups hold views into the history's ids and last only for the call. An unknown id asked for is
 * a failure, but a parent id that is not in the history is passed over.
 */
#include "versions/reports.hpp"

#include <unordered_map>
#include <unordered_set>

#include "core/line_diff.hpp"
#include "versions/authorship.hpp"
#include "versions/make.hpp"

namespace vop::versions {

Json log_entries(const std::vector<Version>& history) {
    std::unordered_set<std::string_view> heads;
    for (std::size_t h : history_heads(history)) heads.insert(history[h].id);
    // The first version of each id, as find_version answers, without a search per version.
    std::unordered_map<std::string_view, std::size_t> first_of;
    // emplace leaves a key that is already there, so the earlier position wins; assigning through
    // operator[] would keep the later one.
    for (std::size_t i = 0; i < history.size(); ++i) first_of.emplace(history[i].id, i);
    Json out = Json::array();
    for (const Version& v : history) {
        // Stays empty for a version with no parents or whose first parent is not found, so its
        // source is compared with empty text. A merge is measured against its first parent alone.
        std::string_view base;
        if (!v.parents.empty()) {
            if (auto p = first_of.find(v.parents[0]); p != first_of.end()) base = history[p->second].source;
        }
        std::uint64_t added = 0;
        std::uint64_t removed = 0;
        const auto a = split_lines(base);
        const auto b = split_lines(v.source);
        for (const DiffRun& run : diff_runs(a, b)) {
            added += run.new_end - run.new_begin;
            removed += run.old_end - run.old_begin;
        }
        Json entry = Json::object();
        entry["id"] = v.id;
        entry["parents"] = v.parents;
        entry["by"] = by_json(v.by);
        entry["how"] = how_name(v.how);
        entry["at"] = v.at;
        entry["added"] = added;
        entry["removed"] = removed;
        entry["head"] = heads.contains(v.id);
        entry["sealed"] = v.seal.has_value();
        // Who sealed it, so a stranger's seal shows in the log.
        if (v.seal) {
            auto signer = seal_signer(*v.seal);
            // Null means there is a seal that names no usable key; an unsealed version has no
            // "signer" at all.
            entry["signer"] = signer ? Json(*signer) : Json(nullptr);
        }
        if (v.note) entry["note"] = *v.note;
        if (v.review) {
            Json review = Json::object();
            review["offered"] = v.review->offered;
            review["accepted"] = v.review->accepted.size();
            review["blocked"] = v.review->blocked.size();
            entry["review"] = std::move(review);
        }
        out.push_back(std::move(entry));
    }
    return out;
}

Result<std::vector<BlameLine>> blame_lines(const std::vector<Version>& history, std::string_view id) {
    auto found = find_version(history, id);
    if (!found) return fail(std::string(id) + ": no such version");
    auto credits = attribute_lines(history, *found);
    if (!credits) return fail(credits.error());
    std::vector<BlameLine> lines;
    for (const LineCredit& c : credits->at(*found)) {
        // Credits refer to versions by position; turning them into ids here lets the lines be used
        // without the history.
        BlameLine line{history[c.version].id, std::nullopt, c.hand};
        if (c.from) line.from = history[*c.from].id;
        lines.push_back(std::move(line));
    }
    return lines;
}

Json blame_line_json(const BlameLine& line) {
    Json out = Json::object();
    out["version"] = line.version;
    out["hand"] = hand_name(line.hand);
    if (line.from) out["from"] = *line.from;
    return out;
}

Result<Json> attest_version(const std::vector<Version>& history, std::string_view id,
                            const qasm::ProgramInputs& inputs) {
    auto found = find_version(history, id);
    if (!found) return fail(std::string(id) + ": no such version");
    auto summary = summarize_authorship(history, id, inputs);
    if (!summary) return fail(summary.error());
    std::unordered_map<std::string_view, std::size_t> by_id;
    for (std::size_t i = 0; i < history.size(); ++i) by_id[history[i].id] = i;
    // Marked when a version is queued, not when it is taken out, so a shared ancestor is counted
    // once and the walk ends even if parent links form a loop. For v3 merging v1 and v2, both made
    // from v0, the count is 4, the version itself included.
    std::vector<bool> reached(history.size(), false);
    std::vector<std::size_t> todo{*found};
    reached[*found] = true;
    std::uint64_t count = 0;
    while (!todo.empty()) {
        const std::size_t at = todo.back();
        todo.pop_back();
        ++count;
        for (const std::string& p : history[at].parents) {
            auto next = by_id.find(p);
            if (next == by_id.end() || reached[next->second]) continue;
            reached[next->second] = true;
            todo.push_back(next->second);
        }
    }
    Json out = Json::object();
    // "head" carries the digest, which binds the ancestry, while "version" carries the id, which
    // is only a name within this history.
    out["head"] = history[*found].digest;
    out["version"] = std::string(id);
    out["versions"] = count;
    out["gates"] = hand_counts_json(summary->gates);
    out["lines"] = hand_counts_json(summary->lines);
    out["of"] = totals_json(*summary);
    out["contributors"] = contributors_json(summary->contributors);
    // Without inputs the key is left out, not written as an empty object.
    if (!inputs.empty()) {
        Json values = Json::object();
        for (const auto& [name, value] : inputs) values[name] = value;
        out["inputs"] = std::move(values);
    }
    return out;
}

}  // namespace vop::versions
