// The mechanical repair rules: for four codes the edit that fixes a program that does not read
// is mechanical, or becomes so once the person has chosen (a loop bound, a register size); every
// other code, and every edit that would be a guess, gets one sentence of advice instead. Pure
// functions of the text, one diagnostic and the choices; never a partial edit.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "qasm/parse/diagnostic.hpp"

namespace vop::equiv {

// What the person chose, as the repair request read it.
struct RepairChoices {
    std::optional<std::uint64_t> max_iterations;
    std::optional<std::uint32_t> dyadic_bits;
    std::vector<std::pair<std::string, std::uint32_t>> sizes;  // in the order given
    std::optional<std::string> proposed;
    std::set<std::string> diagnostics;
    bool rules = true;
};

// The whole repaired text, what the rule did, its details, and the lines (of the text as given)
// the edit is held to.
struct Fixed {
    std::string text;
    std::string description;
    std::optional<nlohmann::ordered_json> details;
    std::set<std::uint64_t> lines;
};
struct Advice {
    std::string text;
};
struct NotApplicable {};
using RuleOutcome = std::variant<Fixed, Advice, NotApplicable>;

RuleOutcome mechanical_fix(std::string_view text, const qasm::Diagnostic& diagnostic, const RepairChoices& choices);

std::optional<std::string_view> repair_hint(std::string_view code);
// "{hint}; the message says what the reader needs", or the general sentence.
std::string advice_for_code(std::string_view code);

std::string insert_at(std::string_view text, std::size_t position, std::string_view piece);
// 0, then the offset after every line feed.
std::vector<std::size_t> line_starts(std::string_view text);
// A line of the indentation of `line`, the piece and a line feed, put in front of that line (at
// the end of the text, unindented, when the text has fewer lines).
std::string insert_line_before(std::string_view text, std::uint64_t line, std::string_view piece);
bool is_openqasm2(std::string_view text);

}  // namespace vop::equiv
