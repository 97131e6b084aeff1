/*
 * Works out, for each line of the versions up to a chosen one, which version and hand get the
 * credit. attribute_prefix walks the history from position 0 and appends one credit list per
 * version, so a version can copy from its parents' lists only because parents sit earlier. Kept
 * lines copy a parent's credit, a person's changed lines are matched to old ones by shared words,
 * and the rest belong to the version itself. When a version fails, the lists made before it stay,
 * so their count is the failing position.
 */
#include "versions/attribute.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <unordered_map>

#include "core/line_diff.hpp"
#include "core/unicode_props.hpp"
#include "core/utf8.hpp"

namespace vop::versions {
namespace {

// The dot counts as part of a word so that a number such as 0.5 stays one word instead of
// splitting into 0 and 5.
bool word_character(char32_t c) { return c == U'_' || c == U'.' || unicode_alphabetic(c) || unicode_numeric(c); }

// The distinct words of a line, sorted.
std::vector<std::string_view> word_set(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t start = 0;
    std::size_t pos = 0;
    bool in_word = false;
    while (pos < line.size()) {
        char32_t c = 0;
        const std::size_t length = utf8_decode(line, pos, c);
        // Bytes that do not decode give length 0; stepping by one keeps the loop moving, and such
        // a byte ends the current word.
        const std::size_t step = length == 0 ? 1 : length;
        const bool letter = length != 0 && word_character(c);
        if (letter && !in_word) {
            start = pos;
            in_word = true;
        } else if (!letter && in_word) {
            words.push_back(line.substr(start, pos - start));
            in_word = false;
        }
        pos += step;
    }
    if (in_word) words.push_back(line.substr(start));
    std::sort(words.begin(), words.end());
    words.erase(std::unique(words.begin(), words.end()), words.end());
    return words;
}

// Walks two sorted lists without repeats and asks that the shared words be at least half of the
// union. `rz(0.5) q[0];` and `rz(0.7) q[0];` have four words each and share three, so the union is
// 5 and 6 >= 5 holds.
bool similar(const std::vector<std::string_view>& a, const std::vector<std::string_view>& b) {
    if (a.empty() || b.empty()) return false;
    std::size_t shared = 0;
    for (std::size_t i = 0, j = 0; i < a.size() && j < b.size();) {
        if (a[i] == b[j]) {
            ++shared, ++i, ++j;
        } else if (a[i] < b[j]) {
            ++i;
        } else {
            ++j;
        }
    }
    return 2 * shared >= a.size() + b.size() - shared;
}

// The value is cast across unchanged, so AuthorKind must keep the numbering of the first values of
// Hand.
Hand own_hand(AuthorKind kind) { return static_cast<Hand>(kind); }

// The credit of a person's rework of a line with the given credit.
LineCredit reworked(const LineCredit& old, std::size_t i) {
    // An earlier rework's `from` is carried on: a line written in version 1, edited in 3 and again
    // in 5 ends with version 5 and from 1.
    const std::size_t first = old.from ? *old.from : old.version;
    if (old.hand == Hand::assistant || old.hand == Hand::assistant_then_person) {
        return {i, first, Hand::assistant_then_person};
    }
    if (old.hand == Hand::agent || old.hand == Hand::agent_then_person) return {i, first, Hand::agent_then_person};
    return {i, std::nullopt, Hand::person};
}

}  // namespace

// The hand's value is the index, so the names must stay in the order of the enum.
std::string_view hand_name(Hand hand) {
    static constexpr std::array<std::string_view, hand_count> names{
        "person", "assistant", "agent", "engine", "origin", "assistant_then_person", "agent_then_person"};
    return names[static_cast<std::size_t>(hand)];
}

namespace {

// Credits versions 0 .. target into `credits`; the message of the first that does not attribute.
std::string attribute_prefix(const std::vector<Version>& history, std::size_t target,
                             std::vector<std::vector<LineCredit>>& credits) {
    std::unordered_map<std::string_view, std::size_t> by_id;
    // A repeated id keeps its last position. The keys are views into `history`, which must not
    // change during the walk.
    for (std::size_t i = 0; i < history.size(); ++i) by_id[history[i].id] = i;
    std::unordered_map<std::string_view, std::size_t> by_source;
    by_source.reserve(target + 1);
    credits.reserve(std::min(target, history.size()) + 1);
    for (std::size_t i = 0; i <= target && i < history.size(); ++i) {
        const Version& v = history[i];
        // An edit whose whole text appeared before copies the credits of the latest version with
        // that text; its parents are not looked up and no diff is made. Other kinds of step go
        // through their parents even when the text is old.
        if (v.how == How::edit) {
            if (auto same = by_source.find(v.source); same != by_source.end()) {
                credits.push_back(credits[same->second]);
                by_source[v.source] = i;
                continue;
            }
        }
        std::vector<std::size_t> parents;
        for (const std::string& p : v.parents) {
            auto found = by_id.find(p);
            if (found == by_id.end() || found->second >= i) return v.id + ": a parent is not an earlier version";
            parents.push_back(found->second);
        }
        const auto lines = split_lines(v.source);
        std::vector<LineCredit> mine(lines.size());
        std::vector<bool> credited(lines.size(), false);
        std::vector<std::vector<std::string_view>> parent_lines;
        std::vector<KeptPair> first_kept;
        for (std::size_t p : parents) {
            parent_lines.push_back(split_lines(history[p].source));
            auto kept = diff_lines(parent_lines.back(), lines);
            for (const auto& [old_line, new_line] : kept) {
                // With several parents, the first one that keeps a line gives the credit and later
                // ones cannot overwrite it.
                if (!credited[new_line]) {
                    mine[new_line] = credits[p][old_line];
                    credited[new_line] = true;
                }
            }
            if (parents.size() == 1) first_kept = std::move(kept);
        }
        const Hand hand = own_hand(v.by.kind);
        if (parents.size() == 1) {
            const auto& old_lines = parent_lines[0];
            const auto& old_credits = credits[parents[0]];
            for (const DiffRun& run : runs_between(std::move(first_kept), old_lines.size(), lines.size())) {
                std::vector<std::vector<std::string_view>> old_words(run.old_end - run.old_begin);
                std::vector<bool> worded(old_words.size(), false);
                std::size_t cursor = run.old_begin;
                for (std::size_t j = run.new_begin; j < run.new_end; ++j) {
                    std::optional<std::size_t> match;
                    if (v.by.kind == AuthorKind::person) {
                        const auto words = word_set(lines[j]);
                        for (std::size_t o = cursor; o < run.old_end && !words.empty(); ++o) {
                            const std::size_t slot = o - run.old_begin;
                            if (!worded[slot]) {
                                old_words[slot] = word_set(old_lines[o]);
                                worded[slot] = true;
                            }
                            if (similar(words, old_words[slot])) {
                                match = o;
                                cursor = o + 1;
                                break;
                            }
                        }
                    }
                    mine[j] = match ? reworked(old_credits[*match], i) : LineCredit{i, std::nullopt, hand};
                    credited[j] = true;
                }
            }
        }
        // Covers a version with no parents, and the lines of a merge that none of its parents
        // kept.
        for (std::size_t j = 0; j < mine.size(); ++j) {
            if (!credited[j]) mine[j] = LineCredit{i, std::nullopt, hand};
        }
        credits.push_back(std::move(mine));
        by_source[v.source] = i;
    }
    return {};
}

}  // namespace

// Unlike attribute_all_lines, this gives up the lists already made when a version up to `target`
// fails.
Result<std::vector<std::vector<LineCredit>>> attribute_lines(const std::vector<Version>& history, std::size_t target) {
    std::vector<std::vector<LineCredit>> credits;
    std::string fault = attribute_prefix(history, target, credits);
    if (!fault.empty()) return fail(std::move(fault));
    return credits;
}

LineCredits attribute_all_lines(const std::vector<Version>& history) {
    LineCredits out;
    // Without this return, size() - 1 would wrap round to the largest value.
    if (history.empty()) return out;
    out.fault = attribute_prefix(history, history.size() - 1, out.credits);
    return out;
}

}  // namespace vop::versions
