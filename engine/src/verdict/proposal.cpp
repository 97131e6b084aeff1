/*
 * Judges a proposed text change by change against the locks and returns the findings as Json. The
 * line diff is cut into runs, and breaches gather on the matching Change records in two passes:
 * one over the text, for held lines, region, qubit declarations and avoided texts, then one over
 * the parsed program's operations, made only when a gate rule is present. Runs and changes share
 * one index and stay in text order, which the held-context lookup and the search for an
 * operation's change rely on. At the end the breaches are moved into the answer, where a change
 * without any is listed as allowed.
 */
#include "verdict/proposal.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/line_diff.hpp"
#include "core/unicode_props.hpp"
#include "core/utf8.hpp"
#include "qasm/elab.hpp"
#include "qasm/library.hpp"
#include "verdict/held_context.hpp"
#include "verdict/held_uses.hpp"

namespace vop::verdict {
namespace {

struct Change {
    Hunk hunk;           // its removed and added lines, and its 1-based line
    std::size_t b0 = 0;  // the proposal lines it adds, [b0, b1), 0-based
    std::size_t b1 = 0;
    // Stays empty when no lock is broken, which is what puts the change's index in the answer's
    // allowed list.
    Json breaches = Json::array();
};

Json breach(const char* rule, std::string why) {
    Json out = Json::object();
    out["rule"] = rule;
    out["why"] = std::move(why);
    return out;
}

// Compares the whole object, so an item is dropped only when both its rule and its reason are
// already there.
void proposal_add_once(Json& breaches, Json item) {
    if (std::find(breaches.begin(), breaches.end(), item) == breaches.end()) breaches.push_back(std::move(item));
}

// The runs of the line diff, with the lines they remove and add.
std::vector<Change> changes_of(std::string_view base, std::string_view proposal, std::vector<DiffRun>& runs) {
    const std::vector<std::string_view> a = split_lines(base);
    const std::vector<std::string_view> b = split_lines(proposal);
    std::vector<Change> changes;
    runs = diff_runs(a, b);
    // One change per run in the same order, so index k names the same edit in both lists.
    for (const DiffRun& run : runs) changes.push_back(Change{hunk_of(run, a, b), run.new_begin, run.new_end});
    return changes;
}

// The region holding the change, if any: for an insertion one with first < L <= last, else the
// region of its first held removed line. Regions are in text order and never overlap.
const LockRegion* holding_region(const std::vector<LockRegion>& regions, const Change& change) {
    const std::uint64_t L = change.hunk.line;
    const std::uint64_t removed = change.hunk.removed.size();
    // Finds the first region that ends at or after line L; the ones before it end too early to
    // hold the change.
    auto it = std::lower_bound(regions.begin(), regions.end(), L,
                               [](const LockRegion& r, std::uint64_t line) { return r.last < line; });
    if (it == regions.end()) return nullptr;
    if (removed == 0) return it->first < L ? &*it : nullptr;
    const std::uint64_t E = L + removed - 1;
    return it->first <= E ? &*it : nullptr;
}

ChangedLines changed_lines(const Change& change) {
    const std::uint64_t L = change.hunk.line;
    // Both spans are 1-based and inclusive. An insertion gives an old span that ends at L - 1,
    // before it starts, and a pure removal gives a new span that ends at b0, one before its start,
    // so an empty side shows as end before start.
    return ChangedLines{L, L + change.hunk.removed.size() - 1, change.b0 + 1, change.b1};
}

bool breaks_region(const std::pair<std::uint64_t, std::uint64_t>& region, const Change& change) {
    const auto [a, b] = region;
    const std::uint64_t L = change.hunk.line;
    const std::uint64_t removed = change.hunk.removed.size();
    if (removed == 0) return L < a || L > b + 1;
    return L < a || L + removed - 1 > b;
}

bool declares_qubits(const std::string& line) {
    const std::string_view rest = trim_start(line);
    // The bracket or space after the keyword keeps a longer word that merely begins with it, such
    // as qubits, from matching.
    return rest.starts_with("qubit[") || rest.starts_with("qubit ") || rest.starts_with("qreg ");
}

// Binary search, so the list has to be in ascending order.
bool contains(const std::vector<std::string>& sorted, std::string_view name) {
    return std::binary_search(sorted.begin(), sorted.end(), name);
}

}  // namespace

std::string joined_names(const std::vector<std::string>& names) {
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i) out += (i ? ", " : "") + names[i];
    return out;
}

std::string normalise_white_space(std::string_view text) {
    std::string out;
    bool gap = false;
    for (std::size_t pos = 0; pos < text.size();) {
        char32_t code = 0;
        std::size_t width = utf8_decode(text, pos, code);
        const bool space = width != 0 && unicode_white_space(code);
        // A byte that does not decode is copied as it is, one byte at a time, so the loop still
        // moves on.
        if (width == 0) width = 1;
        if (space) {
            // White space is only remembered here and written when more text follows. Leading
            // space is dropped because out is still empty, and trailing space because nothing
            // comes after it: "  a \t b " becomes "a b".
            gap = !out.empty();
        } else {
            if (gap) out += ' ';
            gap = false;
            out.append(text.substr(pos, width));
        }
        pos += width;
    }
    return out;
}

Json check_proposal(std::string_view base, std::string_view proposal, const Locks& locks,
                    const qasm::ProgramInputs& inputs) {
    std::vector<DiffRun> runs;
    std::vector<Change> changes = changes_of(base, proposal, runs);
    const std::vector<LockRegion> regions = lock_regions(base);
    // The two texts indexed once, for what the held lines rest on, only when lines are held.
    const editor::EditorIndex base_index = regions.empty() ? editor::EditorIndex{} : editor::editor_index(base);
    const editor::EditorIndex proposal_index = regions.empty() ? editor::EditorIndex{} : editor::editor_index(proposal);
    const HeldUses uses(base_index, proposal_index, regions);
    const HeldContext context(base_index, proposal_index, regions, runs);

    std::vector<std::string> avoided_texts;
    for (const std::string& entry : locks.avoid_text) {
        std::string normal = normalise_white_space(entry);
        // An empty entry would be found in every added line, so entries made only of white space
        // are left out.
        if (!normal.empty()) avoided_texts.push_back(std::move(normal));
    }

    for (std::size_t k = 0; k < changes.size(); ++k) {
        Change& change = changes[k];
        // The three held tests form one chain, so a change gets at most one held breach, with the
        // most direct reason first. The tests after the chain run regardless and can add their
        // own.
        if (const LockRegion* held = holding_region(regions, change)) {
            change.breaches.push_back(breach("held", "lines " + std::to_string(held->first) + " to " +
                                                         std::to_string(held->last) +
                                                         " are held (// @lock \u2026 // @unlock)"));
        } else if (auto why = uses.breach_why(changed_lines(change))) {
            // Outside the held lines, but it changes what a name they use means.
            change.breaches.push_back(breach("held", std::move(*why)));
        } else if (auto around = context.breach_why(k)) {
            // Outside them, but it comments them out or changes the blocks they run in.
            change.breaches.push_back(breach("held", std::move(*around)));
        }
        if (locks.region && breaks_region(*locks.region, change)) {
            change.breaches.push_back(breach("region", "it changes the program outside lines " +
                                                           std::to_string(locks.region->first) + " to " +
                                                           std::to_string(locks.region->second) +
                                                           ", the region asked for"));
        }
        if (locks.qubits) {
            const Hunk& h = change.hunk;
            // Removed lines count as well as added ones, so deleting a declaration breaks the lock
            // just as rewriting it does.
            const bool removes = std::any_of(h.removed.begin(), h.removed.end(), declares_qubits);
            if (removes || std::any_of(h.added.begin(), h.added.end(), declares_qubits)) {
                change.breaches.push_back(breach("qubits", "the qubit declarations are held"));
            }
        }
        if (!avoided_texts.empty()) {
            std::vector<std::string> added;
            added.reserve(change.hunk.added.size());
            // Added lines get the same white space treatment as the entries, so spacing does not
            // hide a match. Each entry is sought within single lines and gives one breach per
            // change, however many lines contain it.
            for (const std::string& line : change.hunk.added) added.push_back(normalise_white_space(line));
            for (const std::string& entry : avoided_texts) {
                const bool found = std::any_of(added.begin(), added.end(), [&](const std::string& line) {
                    return line.find(entry) != std::string::npos;
                });
                if (found) change.breaches.push_back(breach("avoid", "it adds `" + entry + "`, which is to be avoided"));
            }
        }
    }

    // Remains null both when no gate rule asked for a read and when the read succeeded.
    Json unread = nullptr;
    const std::optional<std::vector<std::string>> allowed =
        locks.gates ? std::optional(gate_name_set(*locks.gates)) : std::nullopt;
    const std::vector<std::string> avoided = gate_name_set(locks.avoid_gates);
    if (allowed || !avoided.empty()) {
        auto program = qasm::qasm_read_with_inputs(proposal, inputs);
        if (!program) {
            // With no program to inspect, no change can be cleared of the gate rules, so every one
            // is marked and none ends up allowed. If there are no changes, the answer can still be
            // ok while unread carries the message.
            for (Change& change : changes) {
                change.breaches.push_back(breach("reads", "the proposal does not read, so its gates cannot be checked: " +
                                                              program.error()));
            }
            unread = program.error();
        } else if (!changes.empty()) {
            // Bounds the index by the shorter list, since each operation is looked up in both.
            const std::size_t steps = std::min(program->ops.size(), program->op_lines.size());
            for (std::size_t i = 0; i < steps; ++i) {
                const std::uint64_t line = program->op_lines[i];
                // The first change whose added span holds the 1-based line: b0 < line <= b1.
                auto owner = std::lower_bound(changes.begin(), changes.end(), line,
                                              [](const Change& c, std::uint64_t l) { return c.b1 < l; });
                if (owner == changes.end() || !(owner->b0 < line)) continue;
                const std::string name(qasm::gate_kind_qasm_name(program->ops[i].kind));
                // Avoided gates are tested first, so a gate that is both avoided and unlisted is
                // reported once, as avoided.
                if (contains(avoided, name)) {
                    proposal_add_once(owner->breaches, breach("avoid", "it adds `" + name + "`, which is to be avoided"));
                } else if (allowed && !contains(*allowed, name)) {
                    proposal_add_once(owner->breaches,
                             breach("gates", "it adds `" + name + "`, and only " + joined_names(*allowed) + " may be used"));
                }
            }
        }
    }

    Json answer = Json::object();
    Json listed = Json::array();
    Json free = Json::array();
    bool ok = true;
    for (std::size_t i = 0; i < changes.size(); ++i) {
        Json item = Json::object();
        item["index"] = i;
        item["line"] = changes[i].hunk.line;
        // Has to be read before the breaches are moved into the item below.
        if (changes[i].breaches.empty()) {
            free.push_back(i);
        } else {
            ok = false;
        }
        item["breaches"] = std::move(changes[i].breaches);
        listed.push_back(std::move(item));
    }
    Json held = Json::array();
    for (const LockRegion& region : regions) held.push_back(Json::array({region.first, region.last}));
    answer["ok"] = ok;
    answer["changes"] = std::move(listed);
    answer["allowed"] = std::move(free);
    answer["held"] = std::move(held);
    answer["unread"] = std::move(unread);
    return answer;
}

}  // namespace vop::verdict
