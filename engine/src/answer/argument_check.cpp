// The check of one view's or engine call's argument list against its catalogue entry.
#include "answer/mod.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "json/json_write.hpp"

namespace vop::answer {

// Keeps names in the order first seen, without repeats. Fewer than eight names are searched one by
// one while held stays empty; adding the eighth copies all eight into held, because from then on
// the set alone decides whether a name is new and must know the earlier ones.
void add_once(std::vector<std::string>& names, std::set<std::string, std::less<>>& held, std::string_view name) {
    constexpr std::size_t searched = 8;
    if (held.empty() && names.size() < searched) {
        if (std::find(names.begin(), names.end(), name) == names.end()) names.emplace_back(name);
        if (names.size() == searched) held.insert(names.begin(), names.end());
        return;
    }
    if (held.emplace(name).second) names.emplace_back(name);
}

namespace {

// The context of one argument list while it is checked. It keeps references, so it must not
// outlive that check, and its const methods still write findings through check.
struct ArgWalk {
    const CatalogueEntry& entry;
    std::string_view shown;
    StatementRef statement;
    const StatementTable& table;
    ArgumentCheck& check;

    AnswerDiagnostic diagnostic(std::string code, std::string message, std::uint32_t column) const {
        return AnswerDiagnostic{std::move(message), std::string(statement.name), std::move(code), statement.line, column};
    }

    // Given the view Histogram and a list as its argument, this reads: Histogram's sample takes
    // @Sample(...), not a list.
    AnswerDiagnostic mismatch(const Param& param, const AnswerExpr& arg, const std::string& complaint) const {
        return diagnostic("J104", std::string(shown) + "'s " + std::string(param.name) + " takes " + kind_text(param) +
                                      ", not " + complaint,
                          arg.column);
    }

    // The value rule (or the program rule with `program`): nothing when the ref passes.
    std::optional<AnswerDiagnostic> ref_rule(const Param& param, const AnswerExpr& arg, bool program) const {
        // An unknown name passes here, since the lookup has already noted it in check.unknown;
        // only a known statement of the wrong kind is a mismatch.
        const StatementInfo* info = lookup_statement(table, arg.name, check, false);
        if (info == nullptr) return std::nullopt;
        if (program && info->kind == StatementKind::program) return std::nullopt;
        if (!program && info->kind == StatementKind::value) return std::nullopt;
        return mismatch(param, arg, arg.name + (program ? ", which is not a program" : ", which is not a value"));
    }

    std::optional<AnswerDiagnostic> call_arg(const Param& param, const AnswerExpr& arg) const {
        if (arg.form == ExprForm::call) {
            // Two refusals are kept apart: for a parameter that takes @Sample, a call that is not
            // in the catalogue gives J102, while a known one such as @Expect gives J104.
            const CatalogueEntry* called = find_call(arg.name);
            if (called == nullptr) {
                return diagnostic("J102", "no engine call @" + arg.name + ": " + std::string(shown) + " takes @" +
                                              std::string(param.call) + "(...)",
                                  arg.column);
            }
            if (arg.name != param.call) return mismatch(param, arg, "@" + arg.name);
            // The nested call gets its own record, so that refused names are swept from its list
            // before the results join the outer one. Names merge through add_once because the
            // outer arguments may have used them already. The recursion ends one level down, as no
            // engine call in the catalogue takes another call.
            ArgumentCheck fresh;
            check_arguments(*called, shown_name(*called), arg.args, statement, arg.column, table, fresh);
            for (const std::string& name : fresh.names) add_once(check.names, check.held_names, name);
            for (const std::string& name : fresh.unknown) add_once(check.unknown, check.held_unknown, name);
            for (std::string& name : fresh.listed) {
                if (!check.held_listed.empty()) check.held_listed.insert(name);
                check.listed.push_back(std::move(name));
            }
            for (AnswerDiagnostic& d : fresh.diagnostics) check.diagnostics.push_back(std::move(d));
            return std::move(fresh.problem);
        }
        if (arg.form == ExprForm::ref) {
            const StatementInfo* info = lookup_statement(table, arg.name, check, false);
            if (info == nullptr) return std::nullopt;
            // A statement's name stands for the call only when the statement is itself that call;
            // one that is a view is refused, whatever call it carries.
            if (info->kind == StatementKind::call && info->call && *info->call == param.call) return std::nullopt;
            return mismatch(param, arg, arg.name + ", which is not @" + std::string(param.call) + "(...)");
        }
        return mismatch(param, arg, describe_argument(arg));
    }

    std::optional<AnswerDiagnostic> intent_arg(const Param& param, const AnswerExpr& arg) const {
        if (arg.form == ExprForm::ref) return ref_rule(param, arg, true);
        if (arg.form != ExprForm::object) return mismatch(param, arg, describe_argument(arg));
        // A named program counts only as the sole member. {"prepares": 0.5} falls through to the
        // distribution test and fails there on its key.
        if (arg.members.size() == 1 && (arg.members[0].key == "prepares" || arg.members[0].key == "equivalent") &&
            arg.members[0].value.form == ExprForm::ref) {
            return ref_rule(param, arg.members[0].value, true);
        }
        // Starts false for an empty object, which the loop would otherwise let through; an empty
        // key is excluded for the same reason, as all_of is true of nothing. {"00": 0.5, "11":
        // 0.5} passes and {"0a": 1} does not.
        bool distribution = !arg.members.empty();
        for (const ExprMember& member : arg.members) {
            const bool bits = !member.key.empty() &&
                              std::all_of(member.key.begin(), member.key.end(), [](char c) { return c == '0' || c == '1'; });
            if (!bits || member.value.form != ExprForm::value || !member.value.value.is_number()) distribution = false;
        }
        if (distribution) return std::nullopt;
        return mismatch(param, arg,
                        "an object that is neither a distribution of bit strings nor {\"equivalent\" | \"prepares\": name}");
    }

    // A bad item never stops the statement: it is reported and left out, and the remaining items
    // are still checked.
    void list_item(const AnswerExpr& item, bool seal) const {
        if (item.form != ExprForm::ref) {
            check.diagnostics.push_back(diagnostic(
                "J104", std::string(shown) + " lists " + describe_argument(item) + ", which is not a statement's name: left out",
                item.column));
            return;
        }
        const StatementInfo* info = lookup_statement(table, item.name, check, true);
        // Programs pass in both lists. Beyond them the root takes views and refuses calls, a seal
        // takes calls and those views that carry a call, and values are refused by both.
        if (info == nullptr || info->kind == StatementKind::program) return;
        std::string_view what;
        if (info->kind == StatementKind::view) {
            if (!seal || info->call) return;
            what = "a view";
        } else if (info->kind == StatementKind::call) {
            if (seal) return;
            what = "an engine call (name a view of it)";
        } else {
            what = "a value";
        }
        // The lookup has already put this name in check.listed, so it is marked here and
        // check_arguments takes it out after the walk.
        check.refused_listed.insert(item.name);
        check.diagnostics.push_back(diagnostic("J104",
                                               std::string(seal ? "a seal" : "the root") + " lists " + item.name +
                                                   ", which is " + std::string(what) + " it does not take: left out",
                                               item.column));
    }

    // Nothing when the argument passes; else the problem that stops the statement.
    std::optional<AnswerDiagnostic> by_kind(const Param& param, const AnswerExpr& arg) const {
        const bool is_value = arg.form == ExprForm::value;
        switch (param.kind) {
        case ArgKind::program:
            if (arg.form == ExprForm::ref) return ref_rule(param, arg, true);
            return mismatch(param, arg, describe_argument(arg));
        case ArgKind::call: return call_arg(param, arg);
        case ArgKind::whole_number: {
            if (arg.form == ExprForm::ref) return ref_rule(param, arg, false);
            // is_number_integer is also true of unsigned numbers, so those above the signed 64-bit
            // maximum are refused here; otherwise the signed get below could not hold them.
            // 9223372036854775807 passes, one more does not, and 3.0 is not an integer.
            const bool whole = is_value && (arg.value.is_number_integer() &&
                                            (!arg.value.is_number_unsigned() ||
                                             arg.value.get<std::uint64_t>() <=
                                                 static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())));
            if (whole && param.count && arg.value.get<std::int64_t>() < 1) {
                return diagnostic("J104",
                                  std::string(shown) + "'s " + std::string(param.name) + " takes a whole number from 1, not " +
                                      compact_json_text(arg.value),
                                  arg.column);
            }
            if (whole) return std::nullopt;
            return mismatch(param, arg, describe_argument(arg));
        }
        case ArgKind::number:
            if (arg.form == ExprForm::ref) return ref_rule(param, arg, false);
            if (is_value && arg.value.is_number()) return std::nullopt;
            return mismatch(param, arg, describe_argument(arg));
        case ArgKind::string:
            if (arg.form == ExprForm::ref) return ref_rule(param, arg, false);
            if (is_value && arg.value.is_string()) return std::nullopt;
            return mismatch(param, arg, describe_argument(arg));
        case ArgKind::string_list:
            // One bare string is accepted in place of a list. An empty list passes too, while a
            // single item that is not a string refuses the whole list.
            if (is_value && arg.value.is_string()) return std::nullopt;
            if (arg.form == ExprForm::list &&
                std::all_of(arg.args.begin(), arg.args.end(), [](const AnswerExpr& item) {
                    return item.form == ExprForm::value && item.value.is_string();
                })) {
                return std::nullopt;
            }
            return mismatch(param, arg, describe_argument(arg));
        case ArgKind::intent: return intent_arg(param, arg);
        case ArgKind::noise:
            if (arg.form == ExprForm::ref) return ref_rule(param, arg, false);
            if (arg.form == ExprForm::object &&
                std::all_of(arg.members.begin(), arg.members.end(), [](const ExprMember& member) {
                    return member.value.form == ExprForm::value && member.value.value.is_number();
                })) {
                return std::nullopt;
            }
            return mismatch(param, arg, describe_argument(arg));
        case ArgKind::seal_list:
        case ArgKind::view_list:
            if (arg.form != ExprForm::list) return mismatch(param, arg, describe_argument(arg));
            for (const AnswerExpr& item : arg.args) list_item(item, param.kind == ArgKind::seal_list);
            return std::nullopt;
        }
        return std::nullopt;
    }
};

}  // namespace

// Notes the name before searching, so a name is recorded whether it is found or not; an unknown
// one is also noted in check.unknown. Listed names are kept apart because check_arguments may
// withdraw them.
const StatementInfo* lookup_statement(const StatementTable& table, std::string_view name, ArgumentCheck& check,
                                      bool listed) {
    if (listed) {
        add_once(check.listed, check.held_listed, name);
    } else {
        add_once(check.names, check.held_names, name);
    }
    const StatementInfo* found = table.find(name);
    if (found == nullptr) add_once(check.unknown, check.held_unknown, name);
    return found;
}

// Completes the sentence that mismatch and list_item build. A number gets an explanation added, so
// 3 reads: the number 3: a number in a view comes from the engine.
std::string describe_argument(const AnswerExpr& arg) {
    switch (arg.form) {
    case ExprForm::view: return "the view " + arg.name;
    case ExprForm::call: return "@" + arg.name;
    case ExprForm::ref: return arg.name;
    case ExprForm::value:
        if (arg.value.is_number()) {
            return "the number " + compact_json_text(arg.value) + ": a number in a view comes from the engine";
        }
        return compact_json_text(arg.value);
    case ExprForm::list: return "a list";
    case ExprForm::object: return "an object";
    }
    return {};
}

namespace {

void check_argument_list(const CatalogueEntry& entry, std::string_view shown, ExprList args,
                         StatementRef statement, std::uint32_t column, const StatementTable& table,
                         ArgumentCheck& check) {
    const ArgWalk walk{entry, shown, statement, table, check};
    const std::size_t n = entry.params.size();
    // Extra arguments only warn, at the column of the first one, args[n]; the loop below goes by
    // parameters and so does not look at them.
    if (args.size() > n) {
        check.diagnostics.push_back(walk.diagnostic("J105",
                                                    std::string(shown) + " takes " + std::to_string(n) + " argument" +
                                                        (n == 1 ? "" : "s") + "; the rest are left out",
                                                    args[n].column));
    }
    for (std::size_t i = 0; i < n; ++i) {
        const Param& param = entry.params[i];
        // A written null counts as missing, which lets a later argument be given without an
        // earlier optional one: @Sample(p, 100, null, {"readout": 0.02}) leaves the seed out and
        // sets the noise.
        const bool missing = i >= args.size() || (args[i].form == ExprForm::value && args[i].value.is_null());
        if (missing) {
            if (!param.required) continue;
            check.problem = walk.diagnostic(
                "J103", std::string(shown) + " takes " + std::string(param.name) + ": " + kind_text(param), column);
            return;
        }
        if (auto problem = walk.by_kind(param, args[i])) {
            check.problem = std::move(*problem);
            return;
        }
    }
}

}  // namespace

// Withdraws refused names after the walk, whether or not it stopped at a problem. They leave
// listed and held_listed together, since a name left behind in held_listed would make add_once
// drop a later mention. Clearing refused_listed lets the same record serve another check.
void check_arguments(const CatalogueEntry& entry, std::string_view shown, ExprList args,
                     StatementRef statement, std::uint32_t column, const StatementTable& table, ArgumentCheck& check) {
    check_argument_list(entry, shown, args, statement, column, table, check);
    if (check.refused_listed.empty()) return;
    std::erase_if(check.listed, [&](const std::string& name) { return check.refused_listed.contains(name); });
    for (const std::string& name : check.refused_listed) check.held_listed.erase(name);
    check.refused_listed.clear();
}

}  // namespace vop::answer
