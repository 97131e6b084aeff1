// The static checks of a read answer: kinds, states, cycles, lists, the root and its order,
// and the numbers a Text states that no engine call gave.
#include "answer/mod.hpp"

#include <algorithm>
#include <set>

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
            info.view = std::string(entry->name);
            if (entry->params.front().kind == ArgKind::call) info.call = std::string(entry->params.front().call);
        }
    } else if (expr.form == ExprForm::call) {
        info.kind = StatementKind::call;
        if (const CatalogueEntry* entry = find_call(expr.name)) info.call = std::string(entry->name);
    }
    return info;
}

bool is_digit32(char32_t c) { return c >= U'0' && c <= U'9'; }
bool is_letter32(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }

// The first number a text claims as a figure ("0.48", "50%", "1000"), or nothing.
std::optional<std::string> first_claimed_number(std::u32string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const bool starts = is_digit32(text[i]) &&
                            (i == 0 || !(is_letter32(text[i - 1]) || is_digit32(text[i - 1]) || text[i - 1] == U'_' ||
                                         text[i - 1] == U'['));
        if (!starts) {
            ++i;
            continue;
        }
        const std::size_t start = i;
        bool point = false;
        while (i < text.size()) {
            if (is_digit32(text[i])) {
                ++i;
            } else if (text[i] == U'.' && i + 1 < text.size() && is_digit32(text[i + 1])) {
                point = true;
                ++i;
            } else {
                break;
            }
        }
        bool percent = false;
        if (i < text.size()) {
            if (is_letter32(text[i]) || text[i] == U']') continue;
            percent = text[i] == U'%';
        }
        if (point || percent || i - start >= 2) {
            return chars_to_string(text.substr(start, i - start)) + (percent ? "%" : "");
        }
    }
    return std::nullopt;
}

// The text a Text view's first argument states: a string written in place, or what a value
// statement it names holds (a number as the JSON writer writes it).
std::optional<std::pair<std::string, std::uint32_t>> stated_text(const AnswerExpr& view,
                                                                 const std::vector<AnswerStatement>& statements) {
    if (view.args.empty()) return std::nullopt;
    const AnswerExpr& arg = view.args.front();
    if (arg.form == ExprForm::value && arg.value.is_string()) return std::pair{arg.value.get<std::string>(), arg.column};
    if (arg.form != ExprForm::ref) return std::nullopt;
    for (const AnswerStatement& s : statements) {
        if (s.name != arg.name) continue;
        const AnswerExpr* expr = s.expr();
        if (expr == nullptr || expr->form != ExprForm::value) return std::nullopt;
        if (expr->value.is_string()) return std::pair{expr->value.get<std::string>(), arg.column};
        if (expr->value.is_number()) return std::pair{compact_json_text(expr->value), arg.column};
        return std::nullopt;
    }
    return std::nullopt;
}

struct CheckRun {
    const ParsedAnswer& parsed;
    bool complete;
    StatementTable table;
    std::vector<ArgumentCheck> checks;
    std::vector<StatementState> states;
    std::vector<std::vector<std::string>> kept;
    std::map<std::string, std::size_t, std::less<>> index;
    std::vector<AnswerDiagnostic> diagnostics;

    const Declaration& decl(std::size_t i) const { return parsed.declarations[i]; }

    std::optional<std::size_t> find_index(std::string_view name) const {
        auto found = index.find(name);
        if (found == index.end()) return std::nullopt;
        return found->second;
    }

    AnswerDiagnostic note(std::size_t i, std::string code, std::string message, std::uint32_t column = 1) const {
        return AnswerDiagnostic{std::move(message), decl(i).name, std::move(code), decl(i).line, column};
    }

    void check_statement_args(std::size_t i) {
        const Declaration& d = decl(i);
        ArgumentCheck& check = checks[i];
        const StatementRef ref{d.name, d.line};
        if (const ProgramBlock* program = d.program()) {
            if (!program->reads) check.problem = note(i, "J106", "");
            return;
        }
        const AnswerExpr& expr = *d.expr();
        if (expr.form == ExprForm::view) {
            if (const CatalogueEntry* entry = find_view(expr.name)) {
                check_arguments(*entry, expr.name, expr.args, ref, expr.column, table, check);
            } else {
                check.problem = note(i, "J101",
                                     "no view " + expr.name + ": the views are " + catalogue_names(answer_views(), ""),
                                     expr.column);
            }
        } else if (expr.form == ExprForm::call) {
            if (const CatalogueEntry* entry = find_call(expr.name)) {
                check_arguments(*entry, "@" + expr.name, expr.args, ref, expr.column, table, check);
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
        }
    }

    void first_states(std::size_t i) {
        ArgumentCheck& check = checks[i];
        for (AnswerDiagnostic& d : check.diagnostics) diagnostics.push_back(d);
        if (check.problem) {
            states[i] = StatementState::dropped;
            if (!check.problem->message.empty()) diagnostics.push_back(*check.problem);
        } else {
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
        kept[i] = check.listed;
    }

    bool on_cycle(std::size_t s) const {
        std::vector<std::string> stack;
        auto push_uses = [&](std::size_t i) {
            stack.insert(stack.end(), checks[i].names.begin(), checks[i].names.end());
            stack.insert(stack.end(), checks[i].listed.begin(), checks[i].listed.end());
        };
        push_uses(s);
        std::set<std::string, std::less<>> met;
        while (!stack.empty()) {
            const std::string name = std::move(stack.back());
            stack.pop_back();
            if (name == decl(s).name) return true;
            if (!met.insert(name).second) continue;
            if (auto at = find_index(name)) push_uses(*at);
        }
        return false;
    }

    bool carry_pass() {
        bool changed = false;
        for (std::size_t i = 0; i < states.size(); ++i) {
            if (states[i] == StatementState::dropped) continue;
            std::vector<std::string> dropped;
            bool waits = false;
            for (const std::string& name : checks[i].names) {
                auto at = find_index(name);
                if (!at) continue;
                if (states[*at] == StatementState::dropped) dropped.push_back(name);
                if (states[*at] == StatementState::pending) waits = true;
            }
            if (!dropped.empty()) {
                diagnostics.push_back(note(i, "J106", decl(i).name + " names " + joined_names(dropped) + ", which is left out"));
                states[i] = StatementState::dropped;
                changed = true;
            } else if (waits && states[i] == StatementState::ready) {
                states[i] = StatementState::pending;
                changed = true;
            }
        }
        return changed;
    }

    void prune_list(std::size_t i) {
        std::vector<std::string> left;
        std::vector<std::string> removed;
        for (std::string& name : kept[i]) {
            auto at = find_index(name);
            const bool gone = at ? states[*at] == StatementState::dropped : complete;
            (gone ? removed : left).push_back(std::move(name));
        }
        kept[i] = std::move(left);
        if (!removed.empty() && states[i] != StatementState::dropped) {
            diagnostics.push_back(note(i, "J106", decl(i).name + " lists " + joined_names(removed) + ", which " +
                                                      (removed.size() == 1 ? "is" : "are") + " left out: drawn without"));
        }
    }
};

void reach_order_at(std::string_view name, const CheckRun& run, std::vector<std::string>& order, std::uint32_t depth) {
    if (depth >= 17) return;
    auto at = run.find_index(name);
    if (!at) return;
    for (const std::string& n : run.kept[*at]) {
        auto child = run.find_index(n);
        const bool nested = child && run.table.at(n).view == std::optional<std::string>("Answer");
        if (nested) {
            reach_order_at(n, run, order, depth + 1);
        } else if (!contains_name(order, n)) {
            order.push_back(n);
        }
    }
}

}  // namespace

const AnswerStatement* CheckedAnswer::find(std::string_view name) const {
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
    CheckRun run{parsed, complete, {}, {}, {}, {}, {}, {}};
    const std::size_t n = parsed.declarations.size();
    for (std::size_t i = 0; i < n; ++i) {
        run.table[parsed.declarations[i].name] = info_of(parsed.declarations[i]);
        run.index[parsed.declarations[i].name] = i;
    }
    run.checks.resize(n);
    run.states.assign(n, StatementState::ready);
    run.kept.resize(n);
    run.diagnostics = parsed.diagnostics;
    for (std::size_t i = 0; i < n; ++i) run.check_statement_args(i);
    for (std::size_t i = 0; i < n; ++i) run.first_states(i);
    for (std::size_t i = 0; i < n; ++i) {
        if (run.on_cycle(i) && run.states[i] != StatementState::dropped) {
            run.diagnostics.push_back(run.note(i, "J109", parsed.declarations[i].name + " names itself through the statements it uses"));
            run.states[i] = StatementState::dropped;
        }
    }
    while (run.carry_pass()) {
    }
    for (std::size_t i = 0; i < n; ++i) run.prune_list(i);

    CheckedAnswer out;
    for (std::size_t i = 0; i < n; ++i) {
        const Declaration& d = parsed.declarations[i];
        const StatementInfo& info = run.table.at(d.name);
        AnswerStatement s;
        s.name = d.name;
        s.body = std::move(parsed.declarations[i].body);
        s.line = d.line;
        s.deps = run.checks[i].names;
        for (const std::string& name : run.kept[i]) {
            if (!contains_name(s.deps, name)) s.deps.push_back(name);
        }
        s.view = info.view;
        s.call = info.call;
        s.status = run.states[i];
        s.kind = info.kind;
        out.statements.push_back(std::move(s));
    }

    const AnswerStatement* root = out.find("root");
    const bool live_root = root != nullptr && root->view == std::optional<std::string>("Answer") &&
                           root->status != StatementState::dropped;
    if (live_root) {
        out.root = "root";
    } else if (root != nullptr && root->status != StatementState::dropped) {
        run.diagnostics.push_back(AnswerDiagnostic{"root is the answer's layout: root = Answer([...])", "root", "J104",
                                                   root->line, 1});
    }
    if (live_root) {
        reach_order_at("root", run, out.order, 0);
        if (complete) {
            std::set<std::string, std::less<>> reached{"root"};
            std::vector<std::string> stack{"root"};
            while (!stack.empty()) {
                const std::string name = std::move(stack.back());
                stack.pop_back();
                const AnswerStatement* s = out.find(name);
                if (s == nullptr) continue;
                for (const std::string& dep : s->deps) {
                    if (reached.insert(dep).second) stack.push_back(dep);
                }
            }
            for (const AnswerStatement& s : out.statements) {
                if (!reached.contains(s.name) && s.status != StatementState::dropped) {
                    run.diagnostics.push_back(AnswerDiagnostic{"the root does not reach " + s.name + ": it is not drawn",
                                                               s.name, "J112", s.line, 1});
                }
            }
        }
    } else {
        for (const AnswerStatement& s : out.statements) {
            if (s.kind == StatementKind::view && s.status != StatementState::dropped &&
                s.view != std::optional<std::string>("Answer")) {
                out.order.push_back(s.name);
            }
        }
        if (complete && root == nullptr) {
            run.diagnostics.push_back(AnswerDiagnostic{
                "no root = Answer([...]): the views are drawn in the order they are written", std::nullopt, "J107", 1, 1});
        }
    }

    for (const AnswerStatement& s : out.statements) {
        if (s.view != std::optional<std::string>("Text")) continue;
        auto stated = stated_text(*s.expr(), out.statements);
        if (!stated) continue;
        const LineCursor chars = line_cursor(stated->first);
        if (auto number = first_claimed_number(chars.chars)) {
            run.diagnostics.push_back(AnswerDiagnostic{
                "the text states " + *number + ", which no engine call gave: let a view show it", s.name, "J111", s.line,
                stated->second});
        }
    }

    std::stable_sort(run.diagnostics.begin(), run.diagnostics.end(),
                     [](const AnswerDiagnostic& a, const AnswerDiagnostic& b) { return a.line < b.line; });
    out.diagnostics = std::move(run.diagnostics);
    out.body = std::move(parsed.body);
    out.receipt = std::move(parsed.receipt);
    out.complete = complete;
    return out;
}

}  // namespace vop::answer
