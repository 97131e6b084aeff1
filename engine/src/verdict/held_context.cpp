#include "verdict/held_context.hpp"

#include <algorithm>
#include <cctype>
#include <set>
#include <unordered_map>

#include "verdict/proposal.hpp"

namespace vop::verdict {
namespace {

using editor::EditorIndex;
using editor::EditorToken;
using editor::EditorTokenClass;

constexpr std::int64_t none = -2;   // no counterpart
constexpr std::int64_t empty = -1;  // the stack holds nothing

bool is_code(const EditorToken& t) {
    return t.cls != EditorTokenClass::LineComment && t.cls != EditorTokenClass::BlockComment;
}

// A `{` and the start of the statement it opens; nodes of one text share their parents.
struct Opener {
    std::uint64_t head = 0;
    std::uint64_t brace = 0;
    std::int64_t parent = empty;
};

struct Scanned {
    std::vector<Opener> nodes;
    std::vector<std::int64_t> tops;  // the stack before each queried position, in query order
};

// One walk over the text's code tokens; `queries` ascending.
Scanned scan(const EditorIndex& index, const std::vector<std::uint64_t>& queries) {
    Scanned out;
    std::int64_t top = empty;
    std::optional<std::uint64_t> head;
    std::size_t q = 0;
    const std::string_view text = index.text;
    for (const EditorToken& t : index.lex.tokens) {
        while (q < queries.size() && queries[q] <= t.start) {
            out.tops.push_back(top);
            ++q;
        }
        if (!is_code(t)) continue;
        const std::string_view word = text.substr(t.start, t.end - t.start);
        if (!head) head = t.start;
        if (t.cls != EditorTokenClass::Punctuation) continue;
        if (word == "{") {
            out.nodes.push_back({*head, t.start, top});
            top = static_cast<std::int64_t>(out.nodes.size()) - 1;
            head.reset();
        } else if (word == "}") {
            if (top != empty) top = out.nodes[static_cast<std::size_t>(top)].parent;
            head.reset();
        } else if (word == ";") {
            head.reset();
        }
    }
    while (q++ < queries.size()) out.tops.push_back(top);
    return out;
}

// The first code token starting in [from, to), as an index into the tokens.
std::optional<std::size_t> first_code(const EditorIndex& index, std::uint64_t from, std::uint64_t to) {
    const auto& tokens = index.lex.tokens;
    auto it = std::lower_bound(tokens.begin(), tokens.end(), from,
                               [](const EditorToken& t, std::uint64_t at) { return t.start < at; });
    for (; it != tokens.end() && it->start < to; ++it)
        if (is_code(*it)) return static_cast<std::size_t>(it - tokens.begin());
    return std::nullopt;
}

// The token that covers a position without starting there, if any.
const EditorToken* covering(const EditorIndex& index, std::uint64_t at) {
    const auto& tokens = index.lex.tokens;
    auto it = std::upper_bound(tokens.begin(), tokens.end(), at,
                               [](std::uint64_t pos, const EditorToken& t) { return pos < t.start; });
    if (it == tokens.begin()) return nullptr;
    --it;
    return it->start < at && at < it->end ? &*it : nullptr;
}

std::uint64_t text_end_of_line(const EditorIndex& index, std::size_t line) {
    return line + 1 < index.line_starts.size() ? index.line_starts[line + 1] : index.text.size();
}

std::string quoted_head(const EditorIndex& index, const Opener& o) {
    std::string head = normalise_white_space(std::string_view(index.text).substr(o.head, o.brace + 1 - o.head));
    if (head.size() > 60) {
        std::size_t cut = 57;
        while (cut > 0 && (static_cast<unsigned char>(head[cut]) & 0xC0) == 0x80) --cut;
        head = head.substr(0, cut) + "\u2026";
    }
    return "`" + head + "`";
}

// The two texts' lines matched by the diff, and the change that removes or adds each other line.
struct LineMap {
    std::vector<std::int64_t> old_to_new, new_to_old;
    std::vector<std::int64_t> removed_by, added_by;
};

LineMap line_map(std::size_t old_lines, std::size_t new_lines, const std::vector<DiffRun>& runs) {
    LineMap m{std::vector<std::int64_t>(old_lines, -1), std::vector<std::int64_t>(new_lines, -1),
              std::vector<std::int64_t>(old_lines, -1), std::vector<std::int64_t>(new_lines, -1)};
    std::size_t a = 0, b = 0;
    const auto keep = [&](std::size_t to_a) {
        for (; a < to_a && a < old_lines && b < new_lines; ++a, ++b) {
            m.old_to_new[a] = static_cast<std::int64_t>(b);
            m.new_to_old[b] = static_cast<std::int64_t>(a);
        }
    };
    for (std::size_t k = 0; k < runs.size(); ++k) {
        keep(runs[k].old_begin);
        for (std::size_t i = runs[k].old_begin; i < runs[k].old_end && i < old_lines; ++i) m.removed_by[i] = static_cast<std::int64_t>(k);
        for (std::size_t j = runs[k].new_begin; j < runs[k].new_end && j < new_lines; ++j) m.added_by[j] = static_cast<std::int64_t>(k);
        a = runs[k].old_end;
        b = runs[k].new_end;
    }
    keep(old_lines);
    return m;
}

class Comparer {
public:
    Comparer(const EditorIndex& base, const EditorIndex& proposal, const std::vector<DiffRun>& runs)
        : base_(base), proposal_(proposal), map_(line_map(base.line_starts.size(), proposal.line_starts.size(), runs)) {}

    const LineMap& map() const { return map_; }

    // A proposal position where the diff keeps its line, as the base position it stands for.
    std::optional<std::uint64_t> to_base(std::uint64_t at) const {
        const std::size_t y = line0(proposal_, at);
        const std::int64_t x = map_.new_to_old[y];
        if (x < 0) return std::nullopt;
        return base_.line_starts[static_cast<std::size_t>(x)] + (at - proposal_.line_starts[y]);
    }
    std::optional<std::uint64_t> to_proposal(std::uint64_t at) const {
        const std::size_t x = line0(base_, at);
        const std::int64_t y = map_.old_to_new[x];
        if (y < 0) return std::nullopt;
        return proposal_.line_starts[static_cast<std::size_t>(y)] + (at - base_.line_starts[x]);
    }
    static std::size_t line0(const EditorIndex& index, std::uint64_t at) { return editor::editor_line_of(index, at) - 1; }

    // The change that adds one of the proposal's lines in [from, to], or that removes one of the
    // base's.
    std::optional<std::size_t> adding(std::uint64_t from, std::uint64_t to) const {
        return first_of(map_.added_by, line0(proposal_, from), line0(proposal_, to));
    }
    std::optional<std::size_t> removing(std::uint64_t from, std::uint64_t to) const {
        return first_of(map_.removed_by, line0(base_, from), line0(base_, to));
    }

private:
    static std::optional<std::size_t> first_of(const std::vector<std::int64_t>& by, std::size_t first, std::size_t last) {
        for (std::size_t i = first; i <= last && i < by.size(); ++i)
            if (by[i] >= 0) return static_cast<std::size_t>(by[i]);
        return std::nullopt;
    }

    const EditorIndex& base_;
    const EditorIndex& proposal_;
    LineMap map_;
};

// A region the diff keeps whole and in one piece, with its first code token in each text.
struct Watched {
    LockRegion region;
    std::optional<std::size_t> base_code, proposal_code;  // token indexes
};

// The word a block's statement opens with: `for`, `while`, `def`, `if` and so on.
std::string_view head_word(const EditorIndex& index, const Opener& o) {
    const std::string_view text = std::string_view(index.text).substr(o.head, o.brace - o.head);
    std::size_t n = 0;
    while (n < text.size() && (std::isalnum(static_cast<unsigned char>(text[n])) != 0 || text[n] == '_')) ++n;
    return text.substr(0, n);
}

// The statements of one word (`end`, `break`, `continue`) on the lines a change adds (or
// removes), with the change of each.
std::vector<std::pair<std::uint64_t, std::size_t>> held_context_words(const EditorIndex& index,
                                                                      const std::vector<std::int64_t>& by,
                                                                      std::string_view word) {
    std::vector<std::pair<std::uint64_t, std::size_t>> out;
    const std::string_view text = index.text;
    for (const EditorToken& t : index.lex.tokens) {
        if (t.cls != EditorTokenClass::Word || text.substr(t.start, t.end - t.start) != word) continue;
        const std::size_t line = Comparer::line0(index, t.start);
        if (line < by.size() && by[line] >= 0) out.emplace_back(t.start, static_cast<std::size_t>(by[line]));
    }
    return out;
}

using HeldAt = std::vector<std::pair<std::uint64_t, const Watched*>>;
using WordsAt = std::vector<std::pair<std::uint64_t, std::size_t>>;

// The openers around each position of some statements' words and of the held code, from one walk.
class StacksAt {
public:
    StacksAt(const EditorIndex& index, const WordsAt& words, const HeldAt& held) {
        for (const auto& w : words) queries_.push_back(w.first);
        for (const auto& h : held) queries_.push_back(h.first);
        std::sort(queries_.begin(), queries_.end());
        queries_.erase(std::unique(queries_.begin(), queries_.end()), queries_.end());
        scanned_ = scan(index, queries_);
    }
    // The innermost opener around one of the positions, or `empty`.
    std::int64_t top_at(std::uint64_t at) const {
        return scanned_.tops[static_cast<std::size_t>(std::lower_bound(queries_.begin(), queries_.end(), at) - queries_.begin())];
    }
    const Opener& node(std::int64_t n) const { return scanned_.nodes[static_cast<std::size_t>(n)]; }

private:
    std::vector<std::uint64_t> queries_;
    Scanned scanned_;
};

// Every `end` of `ends` that can run before a region's held code in `index`: one earlier in the
// text (a subroutine is declared before it is called, so one that ends comes first too), or one
// in a loop around the held code, which runs it again afterwards. `held` is in text order.
template <typename Blame>
void held_context_check_ends(const EditorIndex& index, const WordsAt& ends, const HeldAt& held, const Blame& blame) {
    if (ends.empty() || held.empty()) return;
    const StacksAt stacks(index, ends, held);
    const auto top_at = [&](std::uint64_t at) { return stacks.top_at(at); };
    const auto parent_of = [&](std::int64_t n) { return stacks.node(n).parent; };
    for (const auto& [at, change] : ends) {
        std::set<std::int64_t> loops;
        for (std::int64_t n = top_at(at); n != empty; n = parent_of(n)) {
            const std::string_view word = head_word(index, stacks.node(n));
            if (word == "for" || word == "while") loops.insert(n);
        }
        const auto later = std::upper_bound(held.begin(), held.end(), at,
                                            [](std::uint64_t pos, const auto& h) { return pos < h.first; });
        const Watched* found = nullptr;
        for (auto h = held.begin(); h != later && found == nullptr && !loops.empty(); ++h)
            for (std::int64_t n = top_at(h->first); n != empty && found == nullptr; n = parent_of(n))
                if (loops.count(n) != 0) found = h->second;
        if (found == nullptr && later != held.end()) found = later->second;
        if (found != nullptr) blame(change, *found);
    }
}

// Every `break` or `continue` of `jumps` (all of one word) whose loop holds a region's held
// code in `index`: a `break` leaves the loop, so the held code runs fewer times wherever it
// stands in the body; a `continue` skips what follows it. A jump's loop is the innermost `for`
// or `while` around it, inside any body that holds it. `held` is in text order.
template <typename Blame>
void held_context_check_jumps(const EditorIndex& index, const WordsAt& jumps, bool skips_what_follows, const HeldAt& held,
                              const Blame& blame) {
    if (jumps.empty() || held.empty()) return;
    const StacksAt stacks(index, jumps, held);
    const auto top_at = [&](std::uint64_t at) { return stacks.top_at(at); };
    const auto node = [&](std::int64_t n) -> const Opener& { return stacks.node(n); };
    for (const auto& [at, change] : jumps) {
        std::int64_t loop = empty;
        for (std::int64_t n = top_at(at); n != empty && loop == empty; n = node(n).parent) {
            const std::string_view word = head_word(index, node(n));
            if (word == "def" || word == "gate" || word == "defcal") break;
            if (word == "for" || word == "while") loop = n;
        }
        if (loop == empty) continue;
        for (const auto& [held_at, watched] : held) {
            if (skips_what_follows && held_at < at) continue;
            bool inside = false;
            for (std::int64_t n = top_at(held_at); n != empty && !inside; n = node(n).parent) inside = n == loop;
            if (!inside) continue;
            blame(change, *watched, node(loop));
            break;
        }
    }
}

}  // namespace

HeldContext::HeldContext(const EditorIndex& base, const EditorIndex& proposal, const std::vector<LockRegion>& regions,
                         const std::vector<DiffRun>& runs) {
    if (regions.empty() || runs.empty()) return;
    const Comparer cmp(base, proposal, runs);
    const LineMap& m = cmp.map();
    const std::size_t first_change = 0;
    const auto blame = [&](std::optional<std::size_t> change, std::string why) {
        whys_.emplace(change.value_or(first_change), std::move(why));
    };

    std::vector<Watched> watched;
    for (const LockRegion& r : regions) {
        const std::size_t first = r.first - 1, last = r.last - 1;
        if (last >= m.old_to_new.size()) continue;
        const std::int64_t y0 = m.old_to_new[first];
        bool whole = y0 >= 0;
        for (std::size_t i = first; whole && i <= last; ++i)
            whole = m.old_to_new[i] == y0 + static_cast<std::int64_t>(i - first);
        if (!whole) continue;  // the held check names the change itself
        const std::size_t y_last = static_cast<std::size_t>(y0) + (last - first);
        Watched w{r, first_code(base, base.line_starts[first], text_end_of_line(base, last)),
                  first_code(proposal, proposal.line_starts[static_cast<std::size_t>(y0)], text_end_of_line(proposal, y_last))};
        if (w.base_code || w.proposal_code) watched.push_back(w);
    }

    const auto held_words = [](std::uint64_t line) { return "held line " + std::to_string(line); };
    const auto region_words = [](const LockRegion& r) {
        return " (lines " + std::to_string(r.first) + " to " + std::to_string(r.last) + " are held)";
    };

    // Ends: an `end` added where it can run before held code stops the program before the held
    // lines; one taken away from there lets them run where the base never did.
    {
        std::vector<std::pair<std::uint64_t, const Watched*>> base_held, proposal_held;
        for (const Watched& w : watched) {
            if (w.base_code) base_held.emplace_back(base.lex.tokens[*w.base_code].start, &w);
            if (w.proposal_code) proposal_held.emplace_back(proposal.lex.tokens[*w.proposal_code].start, &w);
        }
        const auto held_line = [&](const Watched& w) {
            return editor::editor_line_of(base, w.base_code ? base.lex.tokens[*w.base_code].start : base.line_starts[w.region.first - 1]);
        };
        held_context_check_ends(proposal, held_context_words(proposal, m.added_by, "end"), proposal_held,
                                [&](std::size_t change, const Watched& w) {
                                    blame(change, "it can end the program before " + held_words(held_line(w)) + " runs" +
                                                      region_words(w.region));
                                });
        held_context_check_ends(base, held_context_words(base, m.removed_by, "end"), base_held,
                                [&](std::size_t change, const Watched& w) {
                                    blame(change, "it takes away an `end` that stops the program before " +
                                                      held_words(held_line(w)) + region_words(w.region));
                                });
        // Jumps: a `break` or `continue` added to or taken from a loop around held code
        // changes how often it runs.
        for (const char* word : {"break", "continue"}) {
            const bool skips = std::string_view(word) == "continue";
            const auto jump_why = [&](bool added, const EditorIndex& index, const Watched& w, const Opener& loop) {
                return (added ? "it adds a `" + std::string(word) + "` to " : "it takes away a `" + std::string(word) + "` from ") +
                       quoted_head(index, loop) + ", which decides how often " + held_words(held_line(w)) + " runs" +
                       region_words(w.region);
            };
            held_context_check_jumps(proposal, held_context_words(proposal, m.added_by, word), skips, proposal_held,
                                     [&](std::size_t change, const Watched& w, const Opener& loop) {
                                         blame(change, jump_why(true, proposal, w, loop));
                                     });
            held_context_check_jumps(base, held_context_words(base, m.removed_by, word), skips, base_held,
                                     [&](std::size_t change, const Watched& w, const Opener& loop) {
                                         blame(change, jump_why(false, base, w, loop));
                                     });
        }
    }

    // Comments: the first code of the held lines must be the same token in both texts.
    std::vector<const Watched*> both;
    std::vector<std::uint64_t> base_queries, proposal_queries;
    for (const Watched& w : watched) {
        const auto base_at = w.base_code ? std::optional(base.lex.tokens[*w.base_code].start) : std::nullopt;
        const auto proposal_at = w.proposal_code ? std::optional(proposal.lex.tokens[*w.proposal_code].start) : std::nullopt;
        if (base_at && proposal_at && cmp.to_base(*proposal_at) == base_at) {
            both.push_back(&w);
            base_queries.push_back(*base_at);
            proposal_queries.push_back(*proposal_at);
            continue;
        }
        if (base_at && (!proposal_at || cmp.to_base(*proposal_at) > base_at)) {
            // Held code the proposal swallows: in a comment (or a quote) opened before it.
            const std::uint64_t line = editor::editor_line_of(base, *base_at);
            const std::optional<std::uint64_t> there = cmp.to_proposal(*base_at);
            const EditorToken* cover = there ? covering(proposal, *there) : nullptr;
            const bool comment = cover != nullptr && cover->cls == EditorTokenClass::BlockComment;
            blame(cover != nullptr ? cmp.adding(cover->start, cover->start) : std::nullopt,
                  std::string(comment ? "it comments out " : "it swallows into other text ") + held_words(line) +
                      region_words(w.region));
        } else if (proposal_at) {  // always: a watched region has code in one text or the other
            // Held text the base does not run, which the proposal makes code.
            const std::uint64_t line = editor::editor_line_of(proposal, *proposal_at);
            const std::optional<std::uint64_t> there = cmp.to_base(*proposal_at);
            const EditorToken* cover = there ? covering(base, *there) : nullptr;
            const std::uint64_t base_line = there ? editor::editor_line_of(base, *there) : line;
            blame(cover != nullptr ? cmp.removing(cover->start, cover->start) : std::nullopt,
                  "it makes code of " + held_words(base_line) + ", which the base does not run" +
                      region_words(w.region));
        }
    }
    if (both.empty()) return;

    // Blocks: the openers around the held code must be the same in both texts.
    const Scanned b = scan(base, base_queries);
    const Scanned p = scan(proposal, proposal_queries);
    std::unordered_map<std::uint64_t, std::int64_t> base_at_brace;
    for (std::size_t i = 0; i < b.nodes.size(); ++i) base_at_brace.emplace(b.nodes[i].brace, static_cast<std::int64_t>(i));
    // The base opener each proposal opener stands for (its head and brace kept), and whether
    // the openers around it do too.
    std::vector<std::int64_t> counterpart(p.nodes.size(), none), same(p.nodes.size(), none);
    for (std::size_t i = 0; i < p.nodes.size(); ++i) {
        const Opener& o = p.nodes[i];
        const auto brace = cmp.to_base(o.brace);
        const auto head = cmp.to_base(o.head);
        if (!brace || !head || cmp.adding(o.head, o.brace)) continue;
        const auto found = base_at_brace.find(*brace);
        if (found == base_at_brace.end() || b.nodes[static_cast<std::size_t>(found->second)].head != *head) continue;
        counterpart[i] = found->second;
        const std::int64_t parent = o.parent == empty ? empty : same[static_cast<std::size_t>(o.parent)];
        if (parent == b.nodes[static_cast<std::size_t>(found->second)].parent) same[i] = found->second;
    }
    for (std::size_t k = 0; k < both.size(); ++k) {
        const std::int64_t bt = b.tops[k], pt = p.tops[k];
        if (pt == empty ? bt == empty : same[static_cast<std::size_t>(pt)] == bt) continue;
        const LockRegion& r = both[k]->region;
        const std::uint64_t line = editor::editor_line_of(base, base_queries[k]);
        const std::string tail = ", which decides whether, how often and on what it runs" + region_words(r);
        // The innermost opener the proposal adds, else the innermost it takes away.
        std::set<std::int64_t> kept;
        bool named = false;
        for (std::int64_t n = pt; n != empty && !named; n = p.nodes[static_cast<std::size_t>(n)].parent) {
            const Opener& o = p.nodes[static_cast<std::size_t>(n)];
            if (counterpart[static_cast<std::size_t>(n)] == none) {
                blame(cmp.adding(o.head, o.brace), "it puts " + held_words(line) + " inside " + quoted_head(proposal, o) + tail);
                named = true;
            } else {
                kept.insert(counterpart[static_cast<std::size_t>(n)]);
            }
        }
        for (std::int64_t n = bt; n != empty && !named; n = b.nodes[static_cast<std::size_t>(n)].parent) {
            if (kept.count(n) != 0) continue;
            const Opener& o = b.nodes[static_cast<std::size_t>(n)];
            blame(cmp.removing(o.head, o.brace), "it takes " + held_words(line) + " out of " + quoted_head(base, o) + tail);
            named = true;
        }
        if (!named) blame(std::nullopt, "it changes the blocks around " + held_words(line) + tail);
    }
}

std::optional<std::string> HeldContext::breach_why(std::size_t change) const {
    const auto found = whys_.find(change);
    if (found == whys_.end()) return std::nullopt;
    return found->second;
}

}  // namespace vop::verdict
