/*
 * Finds held lines whose meaning rests on what a changed run of lines defines, sizes or writes,
 * and words the reason as one sentence. The constructor does the work that depends on the two
 * texts alone: it gathers definitions, uses, registers and writes from the editor's indexes.
 * breach_why then tests one change against those tables in a fixed order: definitions, includes,
 * register sizes, starting values, writes. The first test that finds something gives the sentence.
 * Lookups are largely binary searches, so uses, writes and regions have to stay sorted.
 */
#include "verdict/held_uses.hpp"

#include <algorithm>
#include <deque>
#include <utility>

#include "editor/index.hpp"
#include "verdict/proposal.hpp"

namespace vop::verdict {
namespace {

using editor::EditorDeclKind;
using editor::EditorScopeKind;
using editor::EditorIndex;
using editor::EditorTokenClass;

// A definition by its bytes, for finding the names its statement uses.
struct Span {
    std::string name;
    // The range is half-open: the byte at `end` is not part of the definition, which last_line_of
    // and the walks over uses count on.
    std::uint64_t start = 0;
    std::uint64_t end = 0;
};

// Kinds whose declaration gives a name its meaning for every later use.
bool defines_meaning(EditorDeclKind kind) {
    // Registers are not in this list: their size, starting value and writes are compared
    // separately in resized_why, initial_why and written_why. Listed here, a register would turn a
    // mere respacing of its declaration into a breach.
    switch (kind) {
    case EditorDeclKind::ClassicalVariable:
    case EditorDeclKind::ConstantVariable:
    case EditorDeclKind::InputVariable:
    case EditorDeclKind::OutputVariable:
    case EditorDeclKind::AliasDeclaration:
    case EditorDeclKind::GateDeclaration:
    case EditorDeclKind::SubroutineDeclaration:
    case EditorDeclKind::ExternDeclaration:
        return true;
    default:
        return false;
    }
}

// A use that means a parameter of its own body: nothing a change elsewhere redefines. A
// register is not one: an alias may take its name (resizing it is the qubits lock's business).
bool local_use(const EditorIndex& index, const editor::EditorReference& r) {
    // An unresolved name stays a use, and the constructor files it among the undefined names that
    // an include may supply.
    if (!r.resolution) return false;
    switch (index.declarations[*r.resolution].kind) {
    case EditorDeclKind::GateAngle:
    case EditorDeclKind::GateQubit:
    case EditorDeclKind::SubroutineParameter:
    case EditorDeclKind::LoopVariable:
        return true;
    default:
        return false;
    }
}

// The view points into index.text, so it must not outlive the index.
std::string_view token_text(const EditorIndex& index, const editor::EditorToken& t) {
    return std::string_view(index.text).substr(t.start, t.end - t.start);
}

std::uint64_t last_line_of(const EditorIndex& index, std::uint64_t start, std::uint64_t end) {
    // With start 10 and end 15, byte 14 is looked up, so an end that falls at the start of the
    // next line does not pull that line in. An empty range uses its start, which also keeps the
    // subtraction from wrapping at 0.
    return editor::editor_line_of(index, end > start ? end - 1 : start);
}

// The text's definitions, includes (empty name) and calibrations, by bytes.
std::vector<Span> definition_spans(const EditorIndex& index) {
    std::vector<Span> spans;
    for (const editor::EditorDeclaration& d : index.declarations)
        if (defines_meaning(d.kind)) spans.push_back({d.name, d.statement_start, std::max(d.statement_end, d.name_end)});
    // Includes and calibrations are not declarations of the index: found from the words.
    std::vector<const editor::EditorToken*> words;
    // With comments dropped, neighbours in `words` are neighbours in the code, so the word after
    // `defcal` is found even when a comment stands between them.
    for (const editor::EditorToken& t : index.lex.tokens)
        if (t.cls != EditorTokenClass::LineComment && t.cls != EditorTokenClass::BlockComment) words.push_back(&t);
    for (std::size_t i = 0; i < words.size(); ++i) {
        const editor::EditorToken& t = *words[i];
        if (t.cls != EditorTokenClass::Word) continue;
        const std::string_view word = token_text(index, t);
        if (word != "include" && word != "defcal") continue;
        std::string name;
        if (word == "defcal" && i + 1 < words.size() && words[i + 1]->cls == EditorTokenClass::Word)
            name = std::string(token_text(index, *words[i + 1]));
        // To the `;` that ends it, or the `}` that closes its block.
        std::uint64_t end = t.end;
        // Braces are counted so that a `;` inside a calibration's block does not end it. In
        // `defcal x q { a; }` the `{` raises the depth to 1, the `;` is passed over, and the `}`
        // brings it back to 0 and stops the scan.
        std::size_t depth = 0;
        for (std::size_t j = i + 1; j < words.size(); ++j) {
            const std::string_view p = words[j]->cls == EditorTokenClass::Punctuation ? token_text(index, *words[j]) : "";
            // This moves on with each word, so a definition that is never closed runs to the last
            // word of the text.
            end = words[j]->end;
            if (p == "{") ++depth;
            if ((p == "}" && depth > 0 && --depth == 0) || (p == ";" && depth == 0)) break;
        }
        // A calibration with no word after it is dropped, because breach_why would take its empty
        // name for an include.
        if (word == "include" || !name.empty()) spans.push_back({name, t.start, end});
    }
    return spans;
}

std::vector<DefinedName> by_lines(const EditorIndex& index, const std::vector<Span>& spans) {
    std::vector<DefinedName> out;
    out.reserve(spans.size());
    for (const Span& s : spans)
        out.push_back({s.name, editor::editor_line_of(index, s.start), last_line_of(index, s.start, s.end)});
    return out;
}

// The order of first appearance is kept, and it decides which name a sentence quotes when several
// would do.
void add_once(std::vector<std::string>& names, const std::string& name) {
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
}

bool meets(const DefinedName& d, std::uint64_t first, std::uint64_t last) {
    return first <= last && d.first <= last && d.last >= first;
}

std::string held_lines(const LockRegion& region) {
    return "lines " + std::to_string(region.first) + " to " + std::to_string(region.last) + " are held";
}

bool held_uses_is_register(const EditorIndex& index, const editor::EditorReference& r) {
    if (!r.resolution) return false;
    const EditorDeclKind kind = index.declarations[*r.resolution].kind;
    return kind == EditorDeclKind::QubitRegister || kind == EditorDeclKind::BitRegister;
}

// Whether a use of a register means other qubits (or bits) when the register's size changes:
// the register whole, a slice of it, or an index counted from its end.
bool held_uses_by_size(const EditorIndex& index, const editor::EditorReference& r) {
    // The first code token after the name decides. Without a `[` there, the register is used
    // whole. Inside the index, a `:` at depth 1 marks a slice, and a `-` counts when nothing
    // stands before it: `q[1:3]` and `q[-1]` give true, while `q[0]` and `q[i-1]` reach the
    // closing bracket and give false.
    const auto& tokens = index.lex.tokens;
    auto it = std::lower_bound(tokens.begin(), tokens.end(), r.end,
                               [](const editor::EditorToken& t, std::uint64_t at) { return t.start < at; });
    const auto code = [](const editor::EditorToken& t) {
        return t.cls != EditorTokenClass::LineComment && t.cls != EditorTokenClass::BlockComment;
    };
    while (it != tokens.end() && !code(*it)) ++it;
    if (it == tokens.end() || token_text(index, *it) != "[") return true;
    std::size_t depth = 0;
    bool first = true;
    for (; it != tokens.end(); ++it) {
        if (!code(*it)) continue;
        const std::string_view p = it->cls == EditorTokenClass::Punctuation ? token_text(index, *it) : "";
        if (p == "[" || p == "(" || p == "{") {
            ++depth;
            continue;
        }
        if ((p == "]" || p == ")" || p == "}") && --depth == 0) return false;
        if (depth == 1 && (p == ":" || (first && p == "-"))) return true;
        first = false;
    }
    return false;
}

// Where the `=` of a declaration's initializer starts, between its name and its end, outside brackets.
std::optional<std::uint64_t> held_uses_initializer(const EditorIndex& index, std::uint64_t from, std::uint64_t to) {
    const auto& tokens = index.lex.tokens;
    auto it = std::lower_bound(tokens.begin(), tokens.end(), from,
                               [](const editor::EditorToken& t, std::uint64_t at) { return t.start < at; });
    // The depth keeps an `=` inside brackets from being taken for the initializer's. A stray
    // closing bracket at depth 0 is ignored, so the unsigned count cannot wrap.
    std::size_t depth = 0;
    for (; it != tokens.end() && it->start < to; ++it) {
        if (it->cls != EditorTokenClass::Punctuation) continue;
        const std::string_view p = token_text(index, *it);
        if (p == "[" || p == "(" || p == "{") ++depth;
        if ((p == "]" || p == ")" || p == "}") && depth > 0) --depth;
        if (p == "=" && depth == 0) return it->start;
    }
    return std::nullopt;
}

// The text's registers by name, with the names their sizes are written with.
std::map<std::string, HeldRegister> held_uses_registers(const EditorIndex& index) {
    std::map<std::string, HeldRegister> out;
    std::vector<const editor::EditorReference*> refs;
    for (const editor::EditorReference& r : index.references) refs.push_back(&r);
    std::stable_sort(refs.begin(), refs.end(), [](const auto* x, const auto* y) { return x->start < y->start; });
    for (const editor::EditorDeclaration& d : index.declarations) {
        if (d.kind != EditorDeclKind::QubitRegister && d.kind != EditorDeclKind::BitRegister) continue;
        const std::uint64_t end = std::max(d.statement_end, d.name_end);
        // A register without a size text gets an empty string, so gaining a size compares as a
        // change. White space is normalised in both texts, so respacing does not.
        HeldRegister reg{{d.name, editor::editor_line_of(index, d.statement_start), last_line_of(index, d.statement_start, end)},
                               d.size_text ? normalise_white_space(*d.size_text) : std::string(), {}, {}};
        // The stored text begins with the `=` itself. A register without an initializer keeps an
        // empty string, so gaining or losing one shows up as a difference like any other edit.
        if (const auto equals = held_uses_initializer(index, d.name_end, end))
            reg.initial = normalise_white_space(std::string_view(index.text).substr(*equals, end - *equals));
        auto it = std::lower_bound(refs.begin(), refs.end(), d.statement_start,
                                   [](const auto* r, std::uint64_t at) { return r->start < at; });
        for (; it != refs.end() && (*it)->start < end; ++it)
            if ((*it)->name != d.name) add_once(reg.size_names, (*it)->name);
        // emplace keeps an entry that is already there, so for a name declared twice the
        // declaration listed first in the index stands.
        out.emplace(d.name, std::move(reg));
    }
    return out;
}

bool held_uses_code(const editor::EditorToken& t) {
    return t.cls != EditorTokenClass::LineComment && t.cls != EditorTokenClass::BlockComment &&
           t.cls != EditorTokenClass::PragmaLine && t.cls != EditorTokenClass::AnnotationLine;
}

// Kinds a statement may write to.
bool writable(const EditorIndex& index, const editor::EditorReference& r) {
    // Callers of BodyLocal depend on this test, because BodyLocal dereferences the resolution
    // without checking it.
    if (!r.resolution) return false;
    const EditorDeclKind kind = index.declarations[*r.resolution].kind;
    return kind == EditorDeclKind::ClassicalVariable || kind == EditorDeclKind::BitRegister ||
           kind == EditorDeclKind::OutputVariable;
}

// `Overwrites` drops the former value, while `Updates` needs it. A held `x = 1` therefore does not
// make its line a reader of `x`, but a held `x += 1` does.
enum class WriteKind : std::uint8_t { None, Overwrites, Updates };

// The code tokens of a text, with what a write needs: each `[`'s matching `]` and each token's
// statement (split at `;`, `{` and `}`), found in one pass each so any text costs linear time.
class CodeTokens {
public:
    explicit CodeTokens(const EditorIndex& index) : index_(index) {
        const auto& tokens = index.lex.tokens;
        std::vector<std::size_t> open;
        for (std::size_t i = 0; i < tokens.size(); ++i) {
            if (!held_uses_code(tokens[i])) continue;
            // The position is taken before the three pushes, which keep code_, statement_ and
            // close_ equally long, so entry `at` of each describes the same token. punctuation(at)
            // reads code_ and has to come after its push.
            const std::size_t at = code_.size();
            code_.push_back(i);
            statement_.push_back(statements_);
            close_.push_back(0);
            const std::string_view p = punctuation(at);
            // Open brackets wait on a stack, so in `a[b[0]]` the first `]` closes the inner `[`. A
            // `[` that is never closed keeps 0, which cannot be a real match because a closing
            // bracket stands after its opening one.
            if (p == "[") open.push_back(at);
            if (p == "]" && !open.empty()) {
                close_[open.back()] = at;
                open.pop_back();
            }
            // The count rises after the token is filed, so a separator belongs to the statement it
            // ends: in `x = 1; y = 2;` the first `;` is in statement 0 and `y` in statement 1. The
            // numbers never fall, which lets statement_text search them.
            if (p == ";" || p == "{" || p == "}") ++statements_;
        }
    }

    // The code position of the reference's token.
    std::optional<std::size_t> at(const editor::EditorReference& r) const {
        auto it = std::lower_bound(code_.begin(), code_.end(), r.start,
                                   [&](std::size_t i, std::uint64_t start) { return index_.lex.tokens[i].start < start; });
        // Nothing is returned when no code token starts exactly where the reference does.
        if (it == code_.end() || index_.lex.tokens[*it].start != r.start) return std::nullopt;
        return static_cast<std::size_t>(it - code_.begin());
    }

    // How the name at code position `at` is written: after `->`, or before an assignment
    // (its index groups between), `=` overwriting and the others updating.
    WriteKind write_kind(std::size_t at) const {
        if (at > 0 && punctuation(at - 1) == "->") return WriteKind::Overwrites;
        // In `c[0] = 1` with `c` at position 0, the `[` at 1 closes at 3, so `next` becomes 4 and
        // finds the `=`. An unclosed `[` stops the loop, and the name counts as not written.
        std::size_t next = at + 1;
        while (next < code_.size() && punctuation(next) == "[" && close_[next] != 0) next = close_[next] + 1;
        if (next >= code_.size()) return WriteKind::None;
        static constexpr std::string_view assignments[] = {"+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", "<<=", ">>=", "**="};
        const std::string_view p = punctuation(next);
        if (p == "=") return WriteKind::Overwrites;
        if (std::find(std::begin(assignments), std::end(assignments), p) != std::end(assignments)) return WriteKind::Updates;
        return WriteKind::None;
    }

    std::size_t statement_of(std::size_t at) const { return statement_[at]; }

    // A statement's code tokens, one space between them.
    std::string statement_text(std::size_t statement) const {
        // Joined this way, `x=1;` and `x = 1 ;` give the same text, so respacing a write does not
        // make it a different one.
        auto it = std::lower_bound(statement_.begin(), statement_.end(), statement);
        std::string out;
        for (; it != statement_.end() && *it == statement; ++it) {
            const editor::EditorToken& t = index_.lex.tokens[code_[static_cast<std::size_t>(it - statement_.begin())]];
            if (!out.empty()) out += ' ';
            out += token_text(index_, t);
        }
        return out;
    }

private:
    std::string_view punctuation(std::size_t at) const {
        const editor::EditorToken& t = index_.lex.tokens[code_[at]];
        return t.cls == EditorTokenClass::Punctuation ? token_text(index_, t) : std::string_view();
    }

    const EditorIndex& index_;
    std::vector<std::size_t> code_;       // token indices of the code tokens
    std::vector<std::size_t> statement_;  // each code token's statement, in order
    std::vector<std::size_t> close_;      // a `[`'s matching `]`, else 0
    std::size_t statements_ = 0;
};

// Whether a declaration is a body's own: inside a gate or subroutine, so that a name written
// there is not the program's variable of that name. Remembered a declaration.
class BodyLocal {
public:
    explicit BodyLocal(const EditorIndex& index) : index_(index), known_(index.declarations.size(), 2) {}

    // The walk climbs from the declaration's scope through its parents until it meets a gate or
    // subroutine, or scope 0. A variable declared in a loop inside a subroutine is thus still
    // found to be local.
    bool operator()(const editor::EditorReference& r) {
        std::uint8_t& known = known_[*r.resolution];
        if (known == 2) {
            known = 0;
            for (std::optional<std::uint64_t> s = index_.declarations[*r.resolution].scope; s; s = index_.scopes[*s].parent) {
                const EditorScopeKind kind = index_.scopes[*s].kind;
                if (kind == EditorScopeKind::GateScope || kind == EditorScopeKind::SubroutineScope) known = 1;
                if (known == 1 || *s == 0) break;
            }
        }
        return known == 1;
    }

private:
    const EditorIndex& index_;
    std::vector<std::uint8_t> known_;  // 2 not yet known
};

// The writes of a text to the names in `read`, in line order, each statement's code numbered
// through `statements`, which both texts share.
std::vector<HeldWrite> held_writes(const EditorIndex& index, const CodeTokens& code, BodyLocal& body_local,
                                   const std::set<std::pair<std::string, bool>>& read,
                                   std::map<std::string, std::size_t>& statements) {
    std::vector<HeldWrite> out;
    std::map<std::size_t, std::size_t> numbered;  // statement of this text -> number
    for (const editor::EditorReference& r : index.references) {
        if (!writable(index, r)) continue;
        const bool local = body_local(r);
        // The pair keeps a subroutine's own `x` apart from the program's `x`: a write to one is
        // not a write to the other.
        if (read.count({r.name, local}) == 0) continue;
        const std::optional<std::size_t> at = code.at(r);
        if (!at || code.write_kind(*at) == WriteKind::None) continue;
        const std::size_t statement = code.statement_of(*at);
        auto found = numbered.find(statement);
        if (found == numbered.end()) {
            // A text seen before gives back its old number, and a new one takes the next. If the
            // base has `x = 1 ;` as 0, the same code in the proposal is 0 again and `x = 2 ;`
            // becomes 1, so written_why can compare numbers instead of texts.
            const std::size_t number = statements.emplace(code.statement_text(statement), statements.size()).first->second;
            found = numbered.emplace(statement, number).first;
        }
        out.push_back({editor::editor_line_of(index, r.start), r.name, local, found->second});
    }
    // written_why searches by line. The sort is stable so that writes on one line keep their
    // order, which counts when two sequences are compared.
    std::stable_sort(out.begin(), out.end(), [](const HeldWrite& a, const HeldWrite& b) { return a.line < b.line; });
    return out;
}

}  // namespace

HeldUses::HeldUses(const EditorIndex& index, const EditorIndex& proposed, const std::vector<LockRegion>& regions) {
    // With nothing held the tables stay empty, and breach_why answers nothing.
    if (regions.empty()) return;
    const std::vector<Span> spans = definition_spans(index);
    base_defined_ = by_lines(index, spans);
    proposal_defined_ = by_lines(proposed, definition_spans(proposed));

    // The uses in text order, those of registers and of a body's own parameters left out.
    std::vector<const editor::EditorReference*> uses;
    for (const editor::EditorReference& r : index.references)
        if (!local_use(index, r)) uses.push_back(&r);
    std::stable_sort(uses.begin(), uses.end(), [](const auto* x, const auto* y) { return x->start < y->start; });

    // Which definitions use which names.
    for (const Span& s : spans) {
        // Includes have no name to rest on. For the rest, a use inside the definition becomes a
        // link from the used name to the definition: when gate `g` calls `h`, used_by_ for `h`
        // holds `g`. A definition's use of its own name adds no link.
        if (s.name.empty()) continue;
        auto it = std::lower_bound(uses.begin(), uses.end(), s.start, [](const auto* r, std::uint64_t at) { return r->start < at; });
        for (; it != uses.end() && (*it)->start < s.end; ++it)
            if ((*it)->name != s.name) used_by_[(*it)->name].insert(s.name);
    }

    // Ordering by line here puts held_ in line order, so first_resting_on reports the earliest
    // held line.
    std::map<std::uint64_t, HeldLine> held;
    std::set<std::string_view> undefined;
    std::set<std::string> sized_names, read_names;
    const CodeTokens code(index);
    BodyLocal body_local(index);
    for (const editor::EditorReference* r : uses) {
        // This comes before the region test and so covers the whole base: a held line may reach an
        // undefined name through a definition that is not held itself.
        if (!r->resolution && undefined.insert(r->name).second) undefined_.push_back(r->name);
        const std::uint64_t line = editor::editor_line_of(index, r->start);
        auto region = std::lower_bound(regions.begin(), regions.end(), line,
                                       [](const LockRegion& g, std::uint64_t at) { return g.last < at; });
        if (region == regions.end() || region->first > line) continue;
        HeldLine& entry = held[line];
        entry.line = line;
        entry.region = *region;
        add_once(entry.names, r->name);
        // One use a register is enough: the first names the breach.
        if (held_uses_is_register(index, *r) && read_names.insert(r->name).second) read_.push_back({line, *region, r->name});
        // The name is recorded when a use depends on the size, not at its first use, so an earlier
        // plain `q[0]` does not hide a later whole `q`.
        if (held_uses_is_register(index, *r) && sized_names.count(r->name) == 0 && held_uses_by_size(index, *r)) {
            sized_names.insert(r->name);
            sized_.push_back({line, *region, r->name});
        }
        // What a held line reads, a plain assignment's target aside: writes before it change that.
        if (writable(index, *r)) {
            const std::optional<std::size_t> at = code.at(*r);
            // An updating assignment counts as a read, and so does a name with no code position.
            if (!at || code.write_kind(*at) != WriteKind::Overwrites) {
                std::vector<RegisterUse>& readers = held_reads_[{r->name, body_local(*r)}];
                // Uses come in text order, so a repeat on this line can only be the last entry,
                // and the list stays sorted for first_reader.
                if (readers.empty() || readers.back().line != line) readers.push_back({line, *region, r->name});
            }
        }
    }
    // A register in sized_ is in read_ as well, so this test also covers what resized_why needs.
    if (!read_.empty()) {
        base_registers_ = held_uses_registers(index);
        proposal_registers_ = held_uses_registers(proposed);
    }
    if (!held_reads_.empty()) {
        std::set<std::pair<std::string, bool>> read;
        for (const auto& [key, readers] : held_reads_) read.insert(key);
        std::map<std::string, std::size_t> statements;
        // Both calls share `read` and `statements`: the names come from the held lines of the
        // base, and equal statements must get equal numbers in both texts.
        base_writes_ = held_writes(index, code, body_local, read, statements);
        const CodeTokens proposed_code(proposed);
        BodyLocal proposed_local(proposed);
        proposal_writes_ = held_writes(proposed, proposed_code, proposed_local, read, statements);
    }
    for (auto& [line, entry] : held) held_.push_back(std::move(entry));
}

std::map<std::string, std::string> HeldUses::resting_on(const std::vector<std::string>& roots) const {
    // A breadth-first walk over used_by_ maps each name it reaches to the root it came from. With
    // root `n`, `g` using `n` and `h` using `g`, all three map to `n`. emplace refuses a name
    // already present, so definitions that use each other in a circle end the walk, and the first
    // root to arrive is kept.
    std::map<std::string, std::string> rests;
    std::deque<std::string> queue;
    for (const std::string& root : roots)
        if (rests.emplace(root, root).second) queue.push_back(root);
    while (!queue.empty()) {
        const std::string name = std::move(queue.front());
        queue.pop_front();
        const auto users = used_by_.find(name);
        if (users == used_by_.end()) continue;
        const std::string root = rests.at(name);
        for (const std::string& user : users->second)
            if (rests.emplace(user, root).second) queue.push_back(user);
    }
    return rests;
}

std::optional<std::pair<const HeldUses::HeldLine*, std::string>> HeldUses::first_resting_on(
    const std::vector<std::string>& roots) const {
    // The pointer handed back leads into held_, so it is valid no longer than this object.
    const std::map<std::string, std::string> rests = resting_on(roots);
    for (const HeldLine& line : held_)
        for (const std::string& name : line.names)
            if (const auto found = rests.find(name); found != rests.end()) return std::make_pair(&line, found->second);
    return std::nullopt;
}

std::optional<std::string> HeldUses::breach_why(const ChangedLines& change) const {
    if (held_.empty()) return std::nullopt;
    std::vector<std::string> roots;
    bool include = false;
    const auto collect = [&](const std::vector<DefinedName>& defined, std::uint64_t first, std::uint64_t last) {
        for (const DefinedName& d : defined) {
            if (!meets(d, first, last)) continue;
            if (d.name.empty()) include = true;
            else add_once(roots, d.name);
        }
    };
    // Removed lines are numbered in the base and added lines in the proposal, so each range is
    // tested against its own table. Looking at both catches a definition taken away as well as one
    // put in.
    collect(base_defined_, change.removed_first, change.removed_last);
    collect(proposal_defined_, change.added_first, change.added_last);
    if (const auto found = first_resting_on(roots)) {
        const auto& [line, root] = *found;
        return "it changes the definition of `" + root + "`, on which held line " + std::to_string(line->line) +
               " rests (" + held_lines(line->region) + ")";
    }
    // The names an include supplies are not known here, so the base's undefined names serve as
    // roots instead, and the sentence says "may".
    if (include) {
        if (const auto found = first_resting_on(undefined_)) {
            const auto& [line, root] = *found;
            return "it changes an include, from which held line " + std::to_string(line->line) + " may take `" + root +
                   "` (" + held_lines(line->region) + ")";
        }
    }
    if (auto resized = resized_why(change, roots)) return resized;
    if (auto initial = initial_why(change)) return initial;
    return written_why(change);
}

const HeldUses::RegisterUse* HeldUses::first_reader(const HeldWrite& write, std::uint64_t line) const {
    // `line` is a base line, like those of the readers. Null means that no held line from there on
    // reads the name, and written_why then leaves the write out.
    const auto readers = held_reads_.find({write.name, write.body_local});
    if (readers == held_reads_.end()) return nullptr;
    auto it = std::lower_bound(readers->second.begin(), readers->second.end(), line,
                               [](const RegisterUse& use, std::uint64_t at) { return use.line < at; });
    return it == readers->second.end() ? nullptr : &*it;
}

std::optional<std::string> HeldUses::written_why(const ChangedLines& change) const {
    if (held_reads_.empty()) return std::nullopt;
    // The change stands before base line `removed_first`: the held lines from there on run after it.
    const std::uint64_t after = change.removed_first;
    struct Found {
        const HeldWrite* write;
        const RegisterUse* reader;
    };
    // The writes are picked by the line numbers of their own text, but their readers by `after`,
    // since held lines are known by their base numbers.
    const auto read_later = [&](const std::vector<HeldWrite>& writes, std::uint64_t first, std::uint64_t last) {
        std::vector<Found> out;
        auto it = std::lower_bound(writes.begin(), writes.end(), first,
                                   [](const HeldWrite& w, std::uint64_t at) { return w.line < at; });
        for (; it != writes.end() && it->line <= last; ++it)
            if (const RegisterUse* reader = first_reader(*it, after)) out.push_back({&*it, reader});
        return out;
    };
    const std::vector<Found> removed = read_later(base_writes_, change.removed_first, change.removed_last);
    const std::vector<Found> added = read_later(proposal_writes_, change.added_first, change.added_last);
    // The same writes in the same order, spaced or commented otherwise, write the same.
    const auto same = [](const Found& a, const Found& b) {
        return a.write->name == b.write->name && a.write->statement == b.write->statement;
    };
    // This form of std::equal compares lengths too, so an extra write is a difference, and two
    // empty lists end here.
    if (std::equal(removed.begin(), removed.end(), added.begin(), added.end(), same)) return std::nullopt;
    const auto held = [](const Found& f) {
        return std::to_string(f.reader->line) + ", which reads it (" + held_lines(f.reader->region) + ")";
    };
    // Added writes are reported first, so turning `x = 1` into `x = 2` is described as a write and
    // not as one taken away.
    for (const Found& f : added)
        if (std::none_of(removed.begin(), removed.end(), [&](const Found& r) { return same(r, f); }))
            return "it writes `" + f.write->name + "` before held line " + held(f);
    for (const Found& f : removed)
        if (std::none_of(added.begin(), added.end(), [&](const Found& a) { return same(a, f); }))
            return "it takes away a write to `" + f.write->name + "` before held line " + held(f);
    // Here each write has a counterpart on the other side, as when `x = 1; y = 2;` becomes `y = 2;
    // x = 1;`. The sentence then names `y`, the first added write.
    const Found& moved = added.empty() ? removed.front() : added.front();
    return "it changes the order of the writes to `" + moved.write->name + "` before held line " + held(moved);
}

std::optional<std::string> HeldUses::initial_why(const ChangedLines& change) const {
    for (const RegisterUse& use : read_) {
        const auto before = base_registers_.find(use.name);
        const auto after = proposal_registers_.find(use.name);
        if (before == base_registers_.end() || after == proposal_registers_.end()) continue;
        // A difference is charged to this change only if the change meets the declaration;
        // otherwise another change's edit would be reported here too.
        const bool touched = meets(before->second.lines, change.removed_first, change.removed_last) ||
                             meets(after->second.lines, change.added_first, change.added_last);
        if (touched && before->second.initial != after->second.initial)
            return "it changes the value `" + use.name + "` starts with, which held line " + std::to_string(use.line) +
                   " reads (" + held_lines(use.region) + ")";
    }
    return std::nullopt;
}

std::optional<std::string> HeldUses::resized_why(const ChangedLines& change, const std::vector<std::string>& roots) const {
    if (sized_.empty()) return std::nullopt;
    // Registers are not in used_by_, so their sizes are followed through size_names. When `const
    // int n = 3;` becomes 4, the declaration `qubit[n] q;` keeps its text and its lines are not
    // touched, but `n` is among the roots, so `q` counts as resized.
    const std::map<std::string, std::string> rests = resting_on(roots);
    const auto resized = [&](const std::string& name) {
        const auto before = base_registers_.find(name);
        if (before == base_registers_.end()) return false;
        const auto after = proposal_registers_.find(name);
        const bool touched = meets(before->second.lines, change.removed_first, change.removed_last) ||
                             (after != proposal_registers_.end() &&
                              meets(after->second.lines, change.added_first, change.added_last));
        // A register whose touched declaration is gone from the proposal counts as resized, and
        // this order of tests keeps `after` from being dereferenced then.
        if (touched && (after == proposal_registers_.end() || after->second.size != before->second.size)) return true;
        // Written with the same text, but with a name whose definition the change alters.
        return std::any_of(before->second.size_names.begin(), before->second.size_names.end(),
                           [&](const std::string& n) { return rests.count(n) != 0; });
    };
    for (const RegisterUse& use : sized_)
        if (resized(use.name))
            return "it changes the size of `" + use.name + "`, and what held line " + std::to_string(use.line) +
                   " acts on depends on it (" + held_lines(use.region) + ")";
    return std::nullopt;
}

}  // namespace vop::verdict
