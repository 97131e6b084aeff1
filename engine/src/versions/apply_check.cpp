/*
 * Numbers and applies the changes between two texts, and checks a whole history by recomputing
 * what its versions claim. Counting and applying cut lines and diff in the same way, so a change
 * number means the same in both. check_history walks the versions in order, gathering problems
 * instead of stopping at the first, and tests names, parents, digests, seals and reviews. A review
 * is checked by replaying its accepted changes on the parent and comparing the result with the
 * stored source.
 */
#include "versions/apply_check.hpp"

#include <algorithm>
#include <unordered_map>

#include "core/line_diff.hpp"
#include "versions/make.hpp"

namespace vop::versions {

std::size_t count_changes(std::string_view base, std::string_view proposed) {
    return diff_runs(split_lines(base), split_lines(proposed)).size();
}

namespace {

// The changes of `runs` (the diff of a to b) taken where selected, the base kept elsewhere.
Result<std::string> apply_runs(const std::vector<std::string_view>& a, const std::vector<std::string_view>& b, const std::vector<DiffRun>& runs,
                               const std::vector<std::uint64_t>& selected, std::size_t size) {
    // One flag per change, so the order of the selected numbers and any repeats make no
    // difference.
    std::vector<bool> take(runs.size(), false);
    for (std::uint64_t n : selected) {
        if (n >= runs.size()) {
            return fail("change " + std::to_string(n) + ": the proposal makes " + std::to_string(runs.size()) +
                        " change" + (runs.size() == 1 ? "" : "s"));
        }
        take[n] = true;
    }
    std::string out;
    out.reserve(size);
    // Each line followed by its own line end, so a text's carriage returns survive; a text's
    // last line that others now follow gets a line feed.
    std::string_view pending;
    bool first = true;
    auto put = [&](const std::vector<std::string_view>& lines, std::size_t i) {
        // A line's break is written only once another line follows it, so the break after the
        // final line put is never added here.
        if (!first) out.append(pending.empty() ? std::string_view("\n") : pending);
        out.append(lines[i]);
        pending = line_break_after(lines, i);
        first = false;
    };
    std::size_t next = 0;
    for (std::size_t c = 0; c < runs.size(); ++c) {
        const DiffRun& run = runs[c];
        for (; next < run.old_begin; ++next) put(a, next);
        if (take[c]) {
            for (std::size_t j = run.new_begin; j < run.new_end; ++j) put(b, j);
        } else {
            for (std::size_t i = run.old_begin; i < run.old_end; ++i) put(a, i);
        }
        // Moves past the replaced base lines whether or not the change was taken; for a pure
        // insertion old_begin equals old_end, so no base line is skipped.
        next = run.old_end;
    }
    for (; next < a.size(); ++next) put(a, next);
    return out;
}

}  // namespace

Result<std::string> apply_changes(std::string_view base, std::string_view proposed,
                                  const std::vector<std::uint64_t>& selected) {
    const auto a = split_lines(base);
    const auto b = split_lines(proposed);
    // The larger size is only a reservation hint; the result may grow beyond it.
    return apply_runs(a, b, diff_runs(a, b), selected, std::max(base.size(), proposed.size()));
}

namespace {

bool kind_fits(How how, std::size_t n, std::size_t k, const std::vector<std::size_t>& parents) {
    switch (how) {
        // A start has no parents and can stand only at position 0.
        case How::start: return n == 0 && k == 0;
        case How::edit:
        case How::proposal: return n == 1;
        // The count is tested first, so the two parents are compared only when both exist.
        case How::merge: return n == 2 && parents[0] != parents[1];
    }
    return false;
}

// The pieces of a text between line feeds alone: how lines were cut when a carriage return
// alone did not yet end one, kept only to check reviews recorded then.
std::vector<std::string_view> apply_check_feed_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t at = text.find('\n'); at != std::string_view::npos; at = text.find('\n', start)) {
        lines.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    // The rest is added even when empty, so "a\n" gives "a" and "", and an empty text gives one
    // empty line.
    lines.push_back(text.substr(start));
    return lines;
}

// True for "a\rb" and for a text ending in a carriage return, false for "a\r\nb".
bool lone_carriage_return(std::string_view text) {
    for (std::size_t at = text.find('\r'); at != std::string_view::npos; at = text.find('\r', at + 1))
        if (at + 1 == text.size() || text[at + 1] != '\n') return true;
    return false;
}

// Whether the review's offered count and accepted changes, cut into lines by `split`, give the source.
template <typename Split>
bool review_gives_source(const Version& v, const Version& parent, const Split& split) {
    // The caller has to make sure that the version has a review.
    const Review& r = *v.review;
    // One diff of the pair serves both the count and the applying.
    const auto a = split(parent.source);
    const auto b = split(r.proposed);
    const auto runs = diff_runs(a, b);
    if (runs.size() != r.offered) return false;
    auto applied = apply_runs(a, b, runs, r.accepted, std::max(parent.source.size(), r.proposed.size()));
    // An accepted number out of range makes the applying fail, which counts as not giving the
    // source.
    return applied && *applied == v.source;
}

void check_review(const Version& v, const Version& parent, std::vector<std::string>& problems) {
    const Review& r = *v.review;
    bool holds = review_gives_source(v, parent, [](std::string_view t) { return split_lines(t); });
    // The older cut is tried only if the current one fails and one of the texts has a lone
    // carriage return.
    if (!holds && (lone_carriage_return(parent.source) || lone_carriage_return(r.proposed)))
        holds = review_gives_source(v, parent, apply_check_feed_lines);
    if (!holds) problems.push_back(v.id + ": its review does not give its source");
    const bool crossed = std::any_of(r.accepted.begin(), r.accepted.end(), [&](std::uint64_t n) {
        return std::find(r.blocked.begin(), r.blocked.end(), n) != r.blocked.end();
    });
    const bool beyond =
        std::any_of(r.blocked.begin(), r.blocked.end(), [&](std::uint64_t n) { return n >= r.offered; });
    if (crossed || beyond) problems.push_back(v.id + ": its review accepts a change the rules blocked");
}

}  // namespace

HistoryCheck check_history(const std::vector<Version>& history, const std::optional<std::string>& signer) {
    HistoryCheck check;
    // Without a given signer, version 0 sets it if its seal holds. If that gives none either,
    // signers are listed but not compared.
    std::optional<std::string> expected = signer;
    check.versions = history.size();
    std::unordered_map<std::string_view, std::size_t> earlier;
    for (std::size_t k = 0; k < history.size(); ++k) {
        const Version& v = history[k];
        if (v.id != version_id(k)) {
            check.problems.push_back("version " + std::to_string(k) + " is named " + v.id + ", not v" + std::to_string(k));
        }
        std::vector<std::size_t> parents;
        bool missing = false;
        for (const std::string& p : v.parents) {
            // A version enters the map only at the end of its own turn, so it cannot pass as its
            // own parent.
            auto found = earlier.find(p);
            if (found == earlier.end()) {
                missing = true;
                break;
            }
            parents.push_back(found->second);
        }
        if (missing) {
            check.problems.push_back(v.id + ": a parent is not an earlier version");
            // The name is still recorded so that its children can be checked, but the remaining
            // tests need every parent and are skipped.
            earlier[v.id] = k;
            continue;
        }
        const std::size_t n = parents.size();
        if (!kind_fits(v.how, n, k, parents)) {
            check.problems.push_back(v.id + ": a " + std::string(how_display_name(v.how)) + " with " +
                                     std::to_string(n) + " parent" + (n == 1 ? "" : "s"));
        }
        std::vector<std::string> digests;
        // Uses the parents' stored digests, so a wrong digest is reported at the version that
        // carries it.
        for (std::size_t p : parents) digests.push_back(history[p].digest);
        if (version_digest(digests, v.source, v.by, v.how, v.note, v.review, v.at) != v.digest) {
            check.problems.push_back(v.id + ": its digest does not recompute");
        }
        if (v.seal) {
            ++check.sealed;
            // An empty answer means the seal holds. A seal that does not hold still counts as
            // sealed, but its signer is neither listed nor taken as the expected one.
            if (!verify_receipt(seal_request(v.digest), Json::object(), *v.seal).empty()) {
                check.problems.push_back(v.id + ": its seal does not hold");
            } else if (auto by = seal_signer(*v.seal)) {
                if (std::find(check.signers.begin(), check.signers.end(), *by) == check.signers.end()) {
                    check.signers.push_back(*by);
                }
                if (!expected && k == 0) expected = *by;
                if (expected && *by != *expected) {
                    check.problems.push_back(v.id + " is sealed by " + *by + ", not by this history's signer");
                }
            }
        }
        if (v.review && n == 1) {
            check_review(v, history[parents[0]], check.problems);
        } else if (v.review.has_value() != (v.how == How::proposal)) {
            check.problems.push_back(v.id + ": only a proposal has a review");
        }
        earlier[v.id] = k;
    }
    return check;
}

Json history_check_json(const HistoryCheck& check) {
    Json out = Json::object();
    out["ok"] = check.ok();
    out["versions"] = check.versions;
    out["sealed"] = check.sealed;
    out["problems"] = check.problems;
    out["signers"] = check.signers;
    return out;
}

}  // namespace vop::versions
