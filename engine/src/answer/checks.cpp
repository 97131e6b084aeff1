// The static checks of a read answer: kinds, states, cycles, lists, the root and its order,
// and the numbers a Text states that no engine call gave.
#include "answer/mod.hpp"

#include <algorithm>
#include <limits>
#include <queue>
#include <set>

#include "answer/number_forms.hpp"
#include "json/json_write.hpp"

namespace vop::answer {

namespace {

std::string joined_names(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& name : names) {
        if (!out.empty()) out += ", ";
        out += name;
    }
    return out;
}

bool contains_name(const std::vector<std::string>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

std::string catalogue_names(std::span<const CatalogueEntry> entries, std::string_view prefix) {
    std::string out;
    for (const CatalogueEntry& entry : entries) {
        if (!out.empty()) out += ", ";
        out += prefix;
        out += entry.name;
    }
    return out;
}

StatementInfo info_of(const Declaration& declaration) {
    StatementInfo info;
    if (const ProgramBlock* program = declaration.program()) {
        info.kind = StatementKind::program;
        info.reads = program->reads;
        return info;
    }
    const AnswerExpr& expr = *declaration.expr();
    if (expr.form == ExprForm::view) {
        info.kind = StatementKind::view;
        if (const CatalogueEntry* entry = find_view(expr.name)) {
            info.entry = entry;
            info.view = std::string(entry->name);
            if (entry->params.front().kind == ArgKind::call) info.call = std::string(entry->params.front().call);
        }
    } else if (expr.form == ExprForm::call) {
        info.kind = StatementKind::call;
        if (const CatalogueEntry* entry = find_call(expr.name)) {
            info.entry = entry;
            info.call = std::string(entry->name);
        }
    }
    return info;
}

// What tells an outcome's name from a figure beyond the number itself: siblings that are all
// bit strings of one length (`["00", "11"]`, the keys of `{"00": …, "11": …}`), and the bit
// widths of the answer's programs.
struct ClaimContext {
    bool outcome_siblings = false;
    const std::set<std::size_t>* bit_widths = nullptr;
};

bool claims_ascii_letter(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }

std::u32string claims_lower_word(std::u32string_view text, std::size_t at, std::size_t end) {
    std::u32string word(text.substr(at, end - at));
    for (char32_t& c : word) c = c >= U'A' && c <= U'Z' ? c - U'A' + U'a' : c;
    return word;
}

// The ASCII word that ends right before `at`, skipping spaces and a joining "is", "was", "=",
// ":" or "of" ("the string is 101", "read: 1000").
std::u32string claims_word_before(std::u32string_view text, std::size_t at) {
    for (int joins = 0; joins < 2; ++joins) {
        std::size_t end = at;
        while (end > 0 && (text[end - 1] == U' ' || text[end - 1] == U':' || text[end - 1] == U'=')) --end;
        std::size_t begin = end;
        while (begin > 0 && claims_ascii_letter(text[begin - 1])) --begin;
        std::u32string word = claims_lower_word(text, begin, end);
        if (joins == 0 && (word == U"is" || word == U"was" || word == U"of")) {
            at = begin;
            continue;
        }
        return word;
    }
    return {};
}

// The ASCII word that starts right after `at`, past spaces.
std::u32string claims_word_after(std::u32string_view text, std::size_t at) {
    while (at < text.size() && text[at] == U' ') ++at;
    std::size_t end = at;
    while (end < text.size() && claims_ascii_letter(text[end])) ++end;
    return claims_lower_word(text, at, end);
}

bool claims_names_outcome(const std::u32string& word) {
    for (std::u32string_view w : {U"outcome", U"outcomes", U"read", U"reads", U"string", U"strings", U"bitstring",
                                  U"bitstrings", U"register", U"state", U"states", U"result", U"results"}) {
        if (word == w) return true;
    }
    return false;
}

// A count of shots follows: "5 shots", "five of the shots", "3 samples".
bool claims_shots_after(std::u32string_view text, std::size_t at) {
    const std::u32string word = claims_word_after(text, at);
    for (std::u32string_view w : {U"shots", U"shot", U"samples", U"sample"}) {
        if (word == w) return true;
    }
    if (word != U"of") return false;
    std::size_t k = at;
    while (k < text.size() && text[k] == U' ') ++k;
    k += 2;
    std::u32string next = claims_word_after(text, k);
    if (next == U"the") {
        while (k < text.size() && text[k] == U' ') ++k;
        next = claims_word_after(text, k + 3);
    }
    return next == U"shots" || next == U"samples" || next == U"runs";
}

bool claims_counts(const std::u32string& word) {
    for (std::u32string_view w : {U"times", U"time", U"shots", U"shot", U"counts", U"samples", U"runs", U"of", U"out",
                                  U"percent"}) {
        if (word == w) return true;
    }
    return false;
}

// Only joining words and marks between two bit strings: "00 and 11", "01, 10 or 11", "00/11".
bool claims_joined(std::u32string_view between) {
    std::u32string plain;
    for (char32_t c : between) {
        if (c != U' ' && c != U',' && c != U'/') plain.push_back(c);
    }
    return plain.empty() || plain == U"and" || plain == U"or" || plain == U"vs" || plain == U"versus";
}

// The first number a text claims as a figure, as the text writes it ("0.48", "50%", "1000",
// "−0.98", "1,337", "½", "half"), or nothing. A single digit written alone, a number run into a
// word ("3rd", "2x") or inside a name ("H2", "q[0]") is no figure. A bit string is an outcome's
// name when a ket holds it, it starts with 0, a word names it ("the outcome 11", "the register
// read 1000", "the string is 101"), its siblings are all bit strings of its length, it is as
// long as a program's bits, or "and"/"or" joins it to another such name; never when a count
// follows it ("10 times", "1000 of the shots"), and never only because some other outcome has
// its length.
std::vector<std::string> claimed_numbers_in(std::u32string_view text, const ClaimContext& context, bool first_only) {
    std::vector<WrittenNumber> numbers;
    for (std::size_t i = 0; auto n = next_written_number(text, i);) numbers.push_back(*n);
    enum class Reading : std::uint8_t { figure, outcome, count, no_claim };
    std::vector<Reading> readings(numbers.size(), Reading::figure);
    for (std::size_t k = 0; k < numbers.size(); ++k) {
        const WrittenNumber& n = numbers[k];
        const char32_t after = n.end < text.size() ? text[n.end] : U' ';
        if (!n.word && !n.percent && (claims_ascii_letter(after) || after == U']')) {
            readings[k] = Reading::no_claim;
            continue;
        }
        // A language's version is no figure: "OpenQASM 3.0", "QASM 2".
        const std::u32string before_word = claims_word_before(text, n.start);
        if (before_word == U"openqasm" || before_word == U"qasm") {
            readings[k] = Reading::no_claim;
            continue;
        }
        const bool claim = n.fraction || n.percent || n.scaled || n.integer_digits >= 2 || n.word_ten_or_more ||
                           claims_shots_after(text, n.end);
        if (!claim) {
            readings[k] = Reading::no_claim;
            continue;
        }
        if (!n.ascii_binary) continue;
        const char32_t before = n.start == 0 ? U' ' : text[n.start - 1];
        const bool ket = before == U'|' || before == U'\u27e8' || after == U'\u27e9' || after == U'|';
        if (ket) {
            readings[k] = Reading::outcome;
        } else if (claims_counts(claims_word_after(text, n.end))) {
            readings[k] = Reading::count;
        } else if (n.leading_zero || context.outcome_siblings || claims_names_outcome(claims_word_before(text, n.start)) ||
                   (context.bit_widths != nullptr && context.bit_widths->contains(n.end - n.start))) {
            readings[k] = Reading::outcome;
        }
    }
    // Names joined to an outcome's name of the same length are outcomes too, both ways.
    for (bool changed = true; changed;) {
        changed = false;
        for (std::size_t k = 0; k + 1 < numbers.size(); ++k) {
            const WrittenNumber& a = numbers[k];
            const WrittenNumber& b = numbers[k + 1];
            if (!a.ascii_binary || !b.ascii_binary || a.end - a.start != b.end - b.start) continue;
            if (!claims_joined(text.substr(a.end, b.start - a.end))) continue;
            for (auto [from, to] : {std::pair{k, k + 1}, std::pair{k + 1, k}}) {
                if (readings[from] == Reading::outcome && readings[to] == Reading::figure) {
                    readings[to] = Reading::outcome;
                    changed = true;
                }
            }
        }
    }
    std::vector<std::string> claimed;
    for (std::size_t k = 0; k < numbers.size(); ++k) {
        if (readings[k] == Reading::figure || readings[k] == Reading::count) {
            claimed.push_back(chars_to_string(text.substr(numbers[k].start, numbers[k].end - numbers[k].start)));
            if (first_only) break;
        }
    }
    return claimed;
}

std::optional<std::string> first_claimed_number(std::u32string_view text, const ClaimContext& context) {
    auto claimed = claimed_numbers_in(text, context, true);
    if (claimed.empty()) return std::nullopt;
    return std::move(claimed.front());
}

// Whether every item is a whole bit string, all of one length of two or more.
bool claims_all_bit_strings(const std::vector<std::string_view>& texts) {
    if (texts.size() < 2) return false;
    const std::size_t length = texts.front().size();
    if (length < 2) return false;
    for (std::string_view t : texts) {
        if (t.size() != length || t.find_first_not_of("01") != std::string_view::npos) return false;
    }
    return true;
}

struct StatedClaim {
    std::string number;
    std::uint32_t column = 1;
};

// The first figure written anywhere in what a Text shows: its strings, its numbers (as the JSON
// writer writes them) and its keys, in lists and objects and in the value statements it names,
// however deep. `column` is where the Text's own line shows it: the literal, or the name that
// leads to it.
struct ClaimScan {
    const std::vector<AnswerStatement>& statements;
    const NamePlaces& index;
    std::set<std::string, std::less<>> visited;

    const std::set<std::size_t>* bit_widths = nullptr;

    std::optional<StatedClaim> in_text(const std::string& text, std::uint32_t column, bool siblings = false) const {
        const LineCursor chars = line_cursor(text);
        if (auto number = first_claimed_number(chars.chars, ClaimContext{siblings, bit_widths})) {
            return StatedClaim{*number, column};
        }
        return std::nullopt;
    }

    std::optional<StatedClaim> in(const AnswerExpr& expr, std::optional<std::uint32_t> through, bool siblings = false) {
        const std::uint32_t column = through ? *through : expr.column;
        switch (expr.form) {
        case ExprForm::value:
            if (expr.value.is_string()) return in_text(expr.value.get_ref<const std::string&>(), column, siblings);
            if (expr.value.is_number()) return in_text(compact_json_text(expr.value), column);
            return std::nullopt;
        case ExprForm::list: {
            std::vector<std::string_view> texts;
            for (const AnswerExpr& item : expr.args) {
                if (item.form == ExprForm::value && item.value.is_string()) texts.push_back(item.value.get_ref<const std::string&>());
            }
            const bool outcomes = texts.size() == expr.args.size() && claims_all_bit_strings(texts);
            // Words of one sentence, shown side by side: read as the sentence they make, so
            // ["00", "came", "11", "times"] states 11 as a count.
            if (!outcomes && texts.size() >= 2 && texts.size() == expr.args.size()) {
                std::string sentence;
                for (std::string_view text : texts) {
                    if (!sentence.empty()) sentence += ' ';
                    sentence += text;
                }
                return in_text(sentence, column);
            }
            for (const AnswerExpr& item : expr.args) {
                if (auto claim = in(item, through, outcomes)) return claim;
            }
            return std::nullopt;
        }
        case ExprForm::object: {
            std::vector<std::string_view> keys;
            for (const ExprMember& member : expr.members) keys.push_back(member.key);
            const bool outcomes = claims_all_bit_strings(keys);
            for (const ExprMember& member : expr.members) {
                if (auto claim = in_text(member.key, column, outcomes)) return claim;
                if (auto claim = in(member.value, through)) return claim;
            }
            return std::nullopt;
        }
        case ExprForm::ref: {
            if (!visited.insert(expr.name).second) return std::nullopt;
            auto at = index.find(expr.name);
            if (at == index.end()) return std::nullopt;
            const AnswerStatement& named = statements[at->second];
            const AnswerExpr* body = named.expr();
            if (named.kind != StatementKind::value || body == nullptr) return std::nullopt;
            return in(*body, column);
        }
        case ExprForm::view:
        case ExprForm::call: return std::nullopt;
        }
        return std::nullopt;
    }
};

struct CheckRun {
    const ParsedAnswer& parsed;
    bool complete;
    NamePlaces index;
    StatementTable table;
    // The names each statement uses and lists, in the order met, each once.
    struct UsedNames {
        std::vector<std::string> names;
        std::vector<std::string> listed;
    };
    std::vector<UsedNames> checks;
    std::vector<StatementState> states;
    std::vector<AnswerDiagnostic> diagnostics;
    // Statement i's names and then its listed names, each as the place it names (`absent` for
    // a name no statement declares), side by side with `checks[i].names` and `.listed`:
    // places[first[i] .. listed_from[i]) and places[listed_from[i] .. first[i + 1]).
    static constexpr std::size_t absent = static_cast<std::size_t>(-1);
    std::vector<std::size_t> places, first, listed_from;
    // Where statement i's listed places end once the left-out ones are pruned.
    std::vector<std::size_t> listed_end{};

    const Declaration& decl(std::size_t i) const { return parsed.declarations[i]; }

    std::optional<std::size_t> find_index(std::string_view name) const {
        auto found = index.find(name);
        if (found == index.end()) return std::nullopt;
        return found->second;
    }

    AnswerDiagnostic note(std::size_t i, std::string code, std::string message, std::uint32_t column = 1) const {
        return AnswerDiagnostic{std::move(message), decl(i).name, std::move(code), decl(i).line, column};
    }

    // A statement's arguments against the catalogue: its first state and diagnostics, and the
    // names it uses and lists kept for the walks that follow.
    void check_statement(std::size_t i) {
        ArgumentCheck check;
        check_statement_args(i, check);
        first_states(i, check);
        checks[i].names = std::move(check.names);
        checks[i].listed = std::move(check.listed);
    }

    void check_statement_args(std::size_t i, ArgumentCheck& check) {
        const Declaration& d = decl(i);
        const StatementRef ref{d.name, d.line};
        if (const ProgramBlock* program = d.program()) {
            if (!program->reads) check.problem = note(i, "J106", "");
            return;
        }
        const AnswerExpr& expr = *d.expr();
        // The entry `info_of` found for it.
        const CatalogueEntry* entry = table.infos[i].entry;
        if (expr.form == ExprForm::view) {
            if (entry != nullptr) {
                check_arguments(*entry, shown_name(*entry), expr.args, ref, expr.column, table, check);
            } else {
                check.problem = note(i, "J101",
                                     "no view " + expr.name + ": the views are " + catalogue_names(answer_views(), ""),
                                     expr.column);
            }
        } else if (expr.form == ExprForm::call) {
            if (entry != nullptr) {
                check_arguments(*entry, shown_name(*entry), expr.args, ref, expr.column, table, check);
            } else {
                check.problem = note(
                    i, "J102", "no engine call @" + expr.name + ": the calls are " + catalogue_names(answer_calls(), "@"),
                    expr.column);
            }
        } else if (expr.form == ExprForm::ref) {
            check.problem = note(i, "J104",
                                 "a statement is a view, an engine call or a value, not another statement's name (" +
                                     expr.name + ")",
                                 expr.column);
        } else {
            // A list or object holds other statements' values: listed, so a cycle through
            // them is seen and a name left out is said, while the value stands without it.
            referenced_names(expr, check.listed);
        }
    }

    void first_states(std::size_t i, ArgumentCheck& check) {
        for (AnswerDiagnostic& d : check.diagnostics) diagnostics.push_back(std::move(d));
        if (check.problem) {
            states[i] = StatementState::dropped;
            if (!check.problem->message.empty()) diagnostics.push_back(std::move(*check.problem));
            return;
        }
        std::vector<std::string> unknown;
        for (const std::string& name : check.unknown) {
            if (contains_name(check.names, name)) unknown.push_back(name);
        }
        if (unknown.empty()) {
            states[i] = StatementState::ready;
        } else if (complete) {
            diagnostics.push_back(
                note(i, "J106", decl(i).name + " names " + joined_names(unknown) + ", which no statement declares"));
            states[i] = StatementState::dropped;
        } else {
            states[i] = StatementState::pending;
        }
    }

    // Every name looked up once, into `places`.
    void find_places() {
        const std::size_t n = checks.size();
        first.assign(n + 1, 0);
        listed_from.assign(n, 0);
        for (std::size_t i = 0; i < n; ++i) first[i + 1] = first[i] + checks[i].names.size() + checks[i].listed.size();
        places.resize(first[n]);
        for (std::size_t i = 0; i < n; ++i) {
            std::size_t at = first[i];
            for (const std::string& name : checks[i].names) places[at++] = find_index(name).value_or(absent);
            listed_from[i] = at;
            for (const std::string& name : checks[i].listed) places[at++] = find_index(name).value_or(absent);
        }
    }

    // Which statements reach themselves through the names they use and list: the strongly
    // connected components (Tarjan's, without recursion), each statement walked once.
    std::vector<bool> on_cycles() const {
        const std::size_t n = checks.size();
        constexpr std::size_t unseen = static_cast<std::size_t>(-1);
        std::vector<std::size_t> order(n, unseen), low(n, 0);
        std::vector<bool> held(n, false), cyclic(n, false);
        std::vector<std::size_t> held_stack;
        std::vector<std::pair<std::size_t, std::size_t>> walk;  // (statement, next edge)
        std::size_t counter = 0;
        for (std::size_t root = 0; root < n; ++root) {
            if (order[root] != unseen) continue;
            walk.push_back({root, first[root]});
            order[root] = low[root] = counter++;
            held_stack.push_back(root);
            held[root] = true;
            while (!walk.empty()) {
                auto& [v, edge] = walk.back();
                if (edge < first[v + 1]) {
                    const std::size_t w = places[edge++];
                    if (w == absent) continue;
                    if (w == v) cyclic[v] = true;
                    if (order[w] == unseen) {
                        order[w] = low[w] = counter++;
                        held_stack.push_back(w);
                        held[w] = true;
                        walk.push_back({w, first[w]});
                    } else if (held[w]) {
                        low[v] = std::min(low[v], order[w]);
                    }
                    continue;
                }
                const std::size_t done = v;
                walk.pop_back();
                if (!walk.empty()) low[walk.back().first] = std::min(low[walk.back().first], low[done]);
                if (low[done] != order[done]) continue;
                std::size_t size = 0;
                std::size_t top = held_stack.size();
                for (;;) {
                    const std::size_t w = held_stack[--top];
                    held[w] = false;
                    ++size;
                    if (w == done) break;
                }
                if (size > 1) {
                    for (std::size_t k = top; k < held_stack.size(); ++k) cyclic[held_stack[k]] = true;
                }
                held_stack.resize(top);
            }
        }
        return cyclic;
    }

    // Drops and waits carried to the statements that name them. The result is that of passes
    // in line order repeated until nothing changes, each statement's message naming what was
    // left out when its pass came to it; a drop is dated (pass, place) and the dates are
    // settled smallest first, so every statement is settled once.
    void carry_drops() {
        const std::size_t n = states.size();
        // Nothing dropped and nothing waiting: nothing to carry, as in most answers.
        if (std::all_of(states.begin(), states.end(), [](StatementState s) { return s == StatementState::ready; })) return;
        // The users of each statement, by place, in the same flat form.
        std::vector<std::size_t> user_first(n + 1, 0);
        for (std::size_t i = 0; i < n; ++i) {
            for (std::size_t e = first[i]; e < listed_from[i]; ++e) {
                if (places[e] != absent) user_first[places[e] + 1] += 1;
            }
        }
        for (std::size_t i = 0; i < n; ++i) user_first[i + 1] += user_first[i];
        std::vector<std::size_t> users(user_first[n]);
        {
            std::vector<std::size_t> fill(user_first.begin(), user_first.end() - 1);
            for (std::size_t i = 0; i < n; ++i) {
                for (std::size_t e = first[i]; e < listed_from[i]; ++e) {
                    if (places[e] != absent) users[fill[places[e]]++] = i;
                }
            }
        }
        using Date = std::pair<std::uint64_t, std::uint64_t>;  // (pass + 1, place); 0 for the first drops
        constexpr Date never{static_cast<std::uint64_t>(-1), 0};
        std::vector<Date> date(n, never);
        std::vector<bool> settled(n, false);
        std::priority_queue<std::pair<Date, std::size_t>, std::vector<std::pair<Date, std::size_t>>, std::greater<>> queue;
        for (std::size_t i = 0; i < n; ++i) {
            if (states[i] != StatementState::dropped) continue;
            date[i] = Date{0, n};
            queue.push({date[i], i});
        }
        std::vector<std::size_t> newly;
        while (!queue.empty()) {
            const auto [when, at] = queue.top();
            queue.pop();
            if (settled[at] || when != date[at]) continue;
            settled[at] = true;
            if (states[at] != StatementState::dropped) newly.push_back(at);
            // The first drops are seen by the first pass; a later one by its own pass when it
            // comes before the user, else by the next.
            const std::uint64_t pass = when.first == 0 ? 1 : when.first;
            for (std::size_t u = user_first[at]; u < user_first[at + 1]; ++u) {
                const std::size_t user = users[u];
                if (settled[user]) continue;
                const Date seen{when.first != 0 && when.second >= user ? pass + 1 : pass, user};
                if (seen < date[user]) {
                    date[user] = seen;
                    queue.push({seen, user});
                }
            }
        }
        for (std::size_t i : newly) {
            std::vector<std::string> gone;
            for (std::size_t k = 0; k < checks[i].names.size(); ++k) {
                const std::size_t at = places[first[i] + k];
                if (at != absent && date[at] < date[i]) gone.push_back(checks[i].names[k]);
            }
            diagnostics.push_back(note(i, "J106", decl(i).name + " names " + joined_names(gone) + ", which is left out"));
            states[i] = StatementState::dropped;
        }
        // A wait travels to every standing user; a dropped one holds all its users dropped.
        std::vector<std::size_t> waiting;
        for (std::size_t i = 0; i < n; ++i) {
            if (states[i] == StatementState::pending) waiting.push_back(i);
        }
        while (!waiting.empty()) {
            const std::size_t at = waiting.back();
            waiting.pop_back();
            for (std::size_t u = user_first[at]; u < user_first[at + 1]; ++u) {
                const std::size_t user = users[u];
                if (states[user] != StatementState::ready) continue;
                states[user] = StatementState::pending;
                waiting.push_back(user);
            }
        }
    }

    void prune_list(std::size_t i) {
        std::vector<std::string>& listed = checks[i].listed;
        std::vector<std::string> removed;
        std::size_t left = 0;
        for (std::size_t k = 0; k < listed.size(); ++k) {
            const std::size_t at = places[listed_from[i] + k];
            const bool gone = at != absent ? states[at] == StatementState::dropped : complete;
            if (gone) {
                removed.push_back(std::move(listed[k]));
            } else {
                if (left != k) listed[left] = std::move(listed[k]);
                places[listed_from[i] + left] = at;
                ++left;
            }
        }
        listed.resize(left);
        listed_end[i] = listed_from[i] + left;
        if (!removed.empty() && states[i] != StatementState::dropped) {
            diagnostics.push_back(note(i, "J106", decl(i).name + " lists " + joined_names(removed) + ", which " +
                                                      (removed.size() == 1 ? "is" : "are") + " left out: drawn without"));
        }
    }
};

// The drawing order under an Answer view. An Answer met again no deeper than before adds
// nothing new, so each is unfolded at most once a depth.
struct OrderWalk {
    const CheckRun& run;
    const NamePlaces& places;
    const std::vector<StatementInfo>& infos;
    std::vector<std::string>& order;
    std::set<std::string, std::less<>> drawn;
    std::map<std::string, std::uint32_t, std::less<>> unfolded;  // an Answer's shallowest depth so far

    void at(std::string_view name, std::uint32_t depth) {
        if (depth >= 17) return;
        auto seen = unfolded.find(name);
        if (seen != unfolded.end() && seen->second <= depth) return;
        unfolded.insert_or_assign(std::string(name), depth);
        auto index = places.find(name);
        if (index == places.end()) return;
        for (const std::string& n : run.checks[index->second].listed) {
            auto child = places.find(n);
            const bool nested = child != places.end() && infos[child->second].view == std::string_view("Answer");
            if (nested) {
                at(n, depth + 1);
            } else {
                add_once(order, drawn, n);
            }
        }
    }
};

// Past the cap the diagnostics are counted, and one line at the end says how many more.
void cap_diagnostics(std::vector<AnswerDiagnostic>& diagnostics, const ParsedAnswer& parsed) {
    std::uint64_t more = parsed.diagnostics_left_out;
    std::uint64_t line = more != 0 ? parsed.first_left_out_line : std::numeric_limits<std::uint64_t>::max();
    if (diagnostics.size() > max_answer_diagnostics) {
        more += diagnostics.size() - max_answer_diagnostics;
        line = std::min(line, diagnostics[max_answer_diagnostics].line);
        diagnostics.resize(max_answer_diagnostics);
    }
    if (more == 0) return;
    if (!diagnostics.empty()) line = std::max(line, diagnostics.back().line);
    diagnostics.push_back(AnswerDiagnostic{std::to_string(more) + " more diagnostic" + (more == 1 ? " is" : "s are") +
                                               " not listed: an answer lists at most " +
                                               std::to_string(max_answer_diagnostics) +
                                               "; mend these and check again",
                                           std::nullopt, "J100", line, 1});
}

}  // namespace

const AnswerStatement* CheckedAnswer::find(std::string_view name) const {
    if (index.size() == statements.size()) {
        auto found = index.find(name);
        if (found == index.end()) return nullptr;
        if (found->second < statements.size() && statements[found->second].name == name) return &statements[found->second];
    }
    for (const AnswerStatement& s : statements) {
        if (s.name == name) return &s;
    }
    return nullptr;
}

CheckedAnswer check_answer(const ParsedAnswer& parsed, bool complete) {
    ParsedAnswer copy = parsed;
    return check_answer(std::move(copy), complete);
}

CheckedAnswer check_answer(ParsedAnswer&& parsed, bool complete) {
    settle_declarations(parsed);
    const std::size_t n = parsed.declarations.size();
    CheckRun run{parsed, complete, std::move(parsed.declared), {}, {}, {}, {}, {}, {}, {}};
    if (run.index.size() != n) {
        run.index.clear();
        for (std::size_t i = 0; i < n; ++i) run.index[parsed.declarations[i].name] = i;
    }
    run.table.index = &run.index;
    run.table.infos.reserve(n);
    for (std::size_t i = 0; i < n; ++i) run.table.infos.push_back(info_of(parsed.declarations[i]));
    run.checks.resize(n);
    run.states.assign(n, StatementState::ready);
    run.diagnostics = std::move(parsed.diagnostics);
    for (std::size_t i = 0; i < n; ++i) run.check_statement(i);
    run.find_places();
    const std::vector<bool> cyclic = run.on_cycles();
    for (std::size_t i = 0; i < n; ++i) {
        if (cyclic[i] && run.states[i] != StatementState::dropped) {
            run.diagnostics.push_back(run.note(i, "J109", parsed.declarations[i].name + " names itself through the statements it uses"));
            run.states[i] = StatementState::dropped;
        }
    }
    run.carry_drops();
    run.listed_end.resize(n);
    for (std::size_t i = 0; i < n; ++i) run.prune_list(i);

    CheckedAnswer out;
    // The drawing order is walked before the statements take their lists as their deps.
    const auto root_place = run.index.find("root");
    const bool live_root = root_place != run.index.end() &&
                           run.table.infos[root_place->second].view == std::string_view("Answer") &&
                           run.states[root_place->second] != StatementState::dropped;
    if (live_root) OrderWalk{run, run.index, run.table.infos, out.order, {}, {}}.at("root", 0);
    out.statements.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        Declaration& d = parsed.declarations[i];
        StatementInfo& info = run.table.infos[i];
        CheckRun::UsedNames& used = run.checks[i];
        AnswerStatement s;
        s.name = d.name;
        s.body = std::move(d.body);
        s.line = d.line;
        // Its names, then the listed ones it does not name.
        if (used.names.empty()) {
            s.deps = std::move(used.listed);
        } else {
            s.deps = std::move(used.names);
            const auto named = static_cast<std::ptrdiff_t>(s.deps.size());
            s.deps.reserve(s.deps.size() + used.listed.size());  // `held` views the names in place
            std::set<std::string_view> held;
            if (named >= 8) held.insert(s.deps.begin(), s.deps.end());
            for (const std::string& name : used.listed) {
                const bool named_too = named >= 8 ? held.contains(name)
                                                  : std::find(s.deps.begin(), s.deps.begin() + named, name) !=
                                                        s.deps.begin() + named;
                if (!named_too) s.deps.push_back(name);
            }
        }
        s.view = std::move(info.view);
        s.call = std::move(info.call);
        s.status = run.states[i];
        s.kind = info.kind;
        out.statements.push_back(std::move(s));
    }
    out.index = std::move(run.index);

    const AnswerStatement* root = out.find("root");
    if (live_root) {
        out.root = "root";
    } else if (root != nullptr && root->status != StatementState::dropped) {
        run.diagnostics.push_back(AnswerDiagnostic{"root is the answer's layout: root = Answer([...])", "root", "J104",
                                                   root->line, 1});
    }
    if (live_root) {
        if (complete) {
            std::vector<bool> reached(n, false);
            std::vector<std::size_t> stack{static_cast<std::size_t>(root - out.statements.data())};
            reached[stack.back()] = true;
            // Through its deps: the places of its names and of the listed names it kept.
            while (!stack.empty()) {
                const std::size_t at = stack.back();
                stack.pop_back();
                for (std::size_t e = run.first[at]; e < run.listed_end[at]; ++e) {
                    const std::size_t dep = run.places[e];
                    if (dep == CheckRun::absent || reached[dep]) continue;
                    reached[dep] = true;
                    stack.push_back(dep);
                }
            }
            for (std::size_t i = 0; i < n; ++i) {
                const AnswerStatement& s = out.statements[i];
                if (!reached[i] && s.status != StatementState::dropped) {
                    run.diagnostics.push_back(AnswerDiagnostic{"the root does not reach " + s.name + ": it is not drawn",
                                                               s.name, "J112", s.line, 1});
                }
            }
        }
    } else {
        for (const AnswerStatement& s : out.statements) {
            if (s.kind == StatementKind::view && s.status != StatementState::dropped &&
                s.view.value_or("") != "Answer") {
                out.order.push_back(s.name);
            }
        }
        if (complete && root == nullptr && !parsed.bytes_capped) {
            run.diagnostics.push_back(AnswerDiagnostic{
                "no root = Answer([...]): the views are drawn in the order they are written", std::nullopt, "J107", 1, 1});
        }
    }

    std::set<std::size_t> bit_widths;
    for (const AnswerStatement& s : out.statements) {
        if (const ProgramBlock* program = s.program(); program != nullptr && program->reads && program->bits >= 2) {
            bit_widths.insert(program->bits);
        }
    }
    for (AnswerStatement& s : out.statements) {
        if (s.view.value_or("") != "Text" || s.expr()->args.empty()) continue;
        ClaimScan scan{out.statements, out.index, {s.name}, &bit_widths};
        if (auto claim = scan.in(s.expr()->args.front(), std::nullopt)) {
            AnswerDiagnostic flag{"the text states " + claim->number + ", which no engine call gave: let a view show it",
                                  s.name, "J111", s.line, claim->column};
            // The statement keeps its own flag, which no cap on the list can put out of reach.
            s.claim = flag;
            run.diagnostics.push_back(std::move(flag));
        }
    }

    std::stable_sort(run.diagnostics.begin(), run.diagnostics.end(),
                     [](const AnswerDiagnostic& a, const AnswerDiagnostic& b) { return a.line < b.line; });
    cap_diagnostics(run.diagnostics, parsed);
    out.diagnostics = std::move(run.diagnostics);
    out.body = std::move(parsed.body);
    out.receipt = std::move(parsed.receipt);
    out.complete = complete;
    return out;
}

std::vector<std::string> claimed_numbers(std::u32string_view text) { return claimed_numbers_in(text, ClaimContext{}, false); }

}  // namespace vop::answer
