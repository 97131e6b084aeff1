/*
 * Works out the edit for one diagnostic, or a sentence of advice when the edit would be a guess.
 * mechanical_fix lexes the text and picks a rule by code; the rule finds its tokens from the
 * diagnostic's position, tests that one edit is possible, and builds a new text by insertion,
 * either inside a line or as a line of its own. Nothing already in the text is removed or
 * reordered. Along with the text a rule returns the line numbers, counted before the edit, that
 * the caller holds the edit to, so the two must agree.
 */
#include "equiv/repair/rules.hpp"

#include "core/unicode_props.hpp"
#include "qasm/lex.hpp"

namespace vop::equiv {

using qasm::Token;
using qasm::TokenKind;

namespace {

// Looked up by repair_hint. A code that is not listed gets the general sentence of advice_for_code
// instead.
constexpr std::pair<std::string_view, std::string_view> hints[] = {
    {"Q103", "use a standard gate (the language resource lists them), or define it with `gate`"},
    {"Q104", "give the gate the parameters and qubits it takes"},
    {"Q109", "name distinct qubits"},
    {"Q108", "give registers of one length, or index the qubits"},
    {"Q107", "index within the register: 0 to its size less one"},
    {"Q310", "bound the loop: `@vop.max_iterations N` on the line before the `while`"},
    {"Q320", "write where the result goes: `c[0] = measure q[0];`"},
    {"Q306", "branch on the measured bits instead (`if (c == 1)`), or compute the value after the run from the counts"},
    {"Q405", "give the duration itself (`delay[100ns] q[0];`)"},
    {"Q114", "give the value (`--input n=5`, or `\"inputs\": {\"n\": 5}`), or write the circuit out with `vop-quantum instance`"},
    {"Q004", "end the statement with `;`"},
    {"Q100", "declare a qubit register"},
};

Advice by_code(std::string_view code) { return Advice{advice_for_code(code)}; }

bool symbol(const Token& token, std::string_view text) { return qasm::token_is_symbol(token, text); }

// Caps a literal wider than 64 bits at the largest value. A plain cast would wrap 2^64 to 0, and a
// huge index would then pass for a small one in fewest_register_size.
std::uint64_t integer_value(const Token& token) {
    const qasm::UInt128 value = token.integer();
    return value > ~std::uint64_t{0} ? ~std::uint64_t{0} : static_cast<std::uint64_t>(value);
}

RuleOutcome missing_semicolon(std::string_view text, const qasm::Diagnostic& d, const std::vector<Token>& tokens) {
    if (d.message != "expected `;`") return by_code(d.code);
    const std::uint32_t line = d.position->line, column = d.position->column;
    std::size_t i = 0;
    while (i < tokens.size() && !(tokens[i].line == line && tokens[i].column == column)) ++i;
    // The edit is placed by token offsets, so a position at which no token starts leaves nothing
    // to work from.
    if (i == tokens.size()) return by_code(d.code);
    const Advice inside{"a `;` is missing inside the line, not at its end: where the statement ends is a choice; the "
                        "message names the place"};
    auto fixed = [&](std::size_t at, std::set<std::uint64_t> lines) -> RuleOutcome {
        return Fixed{insert_at(text, at, ";"), "a statement that ends its line without `;` gets one", std::nullopt,
                     std::move(lines)};
    };
    const Token& token = tokens[i];
    // The text ends without its `;` and the diagnostic points at the last token: for a final line
    // `x q[0]` that is `]`, and the `;` goes right after it. The token before must share the line,
    // or the last token may be the start of a new statement, which the case below handles. Text
    // other than white space after the token also rules this out.
    if (i + 1 == tokens.size() && !symbol(token, ";") && i > 0 && trim_white_space(text.substr(token.end)).empty() &&
        tokens[i - 1].line == line) {
        return fixed(token.end, {line});
    }
    if (i == 0) return inside;
    const Token& before = tokens[i - 1];
    // A token earlier on the same line means the break falls within the line, where the place of
    // the `;` is not certain.
    if (before.line >= line) return inside;
    return fixed(before.end, {before.line, line});
}

RuleOutcome unbounded_while(std::string_view text, const qasm::Diagnostic& d, const std::vector<Token>& tokens,
                            const RepairChoices& choices) {
    if (!choices.max_iterations) {
        return Advice{"choose a bound: give max_iterations N, and the `while` runs at most N times (the result then "
                      "carries Q311, which says so)"};
    }
    const std::uint32_t line = d.position->line;
    const Token* first = nullptr;
    for (const Token& t : tokens) {
        if (t.line == line) {
            first = &t;
            break;
        }
    }
    // An annotation binds the statement that follows it, so the new line works only if `while` is
    // the first token on its line. After `x q[0]; while (...)` it would bind the gate instead.
    if (first == nullptr || !qasm::token_is_identifier(*first, "while")) {
        return Advice{"the `while` does not begin its line, so an annotation before it would bind another statement: "
                      "put the `while` on a line of its own"};
    }
    const std::string bound = std::to_string(*choices.max_iterations);
    return Fixed{insert_line_before(text, line, "@vop.max_iterations " + bound),
                 "an unbounded `while` gets the bound the person chose, " + bound, std::nullopt, {line}};
}

// The size a register's indexed uses need, or why they fix none.
std::variant<std::uint32_t, std::string> fewest_register_size(const std::vector<Token>& tokens, std::string_view name) {
    std::optional<std::uint64_t> largest;
    for (std::size_t k = 0; k < tokens.size(); ++k) {
        if (!qasm::token_is_identifier(tokens[k], name)) continue;
        // One use that is not name, `[`, integer, `]` is enough to give up, since a whole-register
        // use fits more than one size. The length test comes first and keeps the look ahead within
        // the tokens.
        if (k + 3 >= tokens.size() || !symbol(tokens[k + 1], "[") || tokens[k + 2].kind != TokenKind::Integer ||
            !symbol(tokens[k + 3], "]")) {
            return std::string(name) + " is used whole or at a computed index, so its size is a choice";
        }
        const std::uint64_t index = integer_value(tokens[k + 2]);
        if (!largest || index > *largest) largest = index;
    }
    // Uses q[0] and q[3] give 4. The limit on the index keeps the size at 65536 or less, the same
    // top a size in the request may have, so the cast below loses nothing.
    if (!largest || *largest >= 65536) return std::string(name) + "'s uses do not fix a size";
    return static_cast<std::uint32_t>(*largest + 1);
}

RuleOutcome undeclared_register(std::string_view text, const qasm::Diagnostic& d, const std::vector<Token>& tokens,
                                const RepairChoices& choices) {
    const std::string_view message = d.message;
    const bool qubit = message.starts_with("no qubit register named ");
    if (!qubit && !message.starts_with("no bit register named ")) return by_code(d.code);
    std::string_view rest = message.substr(message.find("named ") + 6);
    // Cuts the name off at a `;` or at a second "named ", whichever comes first. If neither is
    // found, both searches give npos and the rest of the message is kept.
    rest = rest.substr(0, std::min(rest.find(';'), rest.find("named ")));
    const std::string name(trim_white_space(rest));
    if (name.empty()) return by_code(d.code);
    const std::uint32_t line = d.position->line;
    std::int64_t depth = 0;
    for (const Token& t : tokens) {
        if (t.line >= line) break;
        if (symbol(t, "{")) ++depth;
        if (symbol(t, "}")) --depth;
    }
    if (depth > 0) {
        return Advice{name + " is first used inside a block, and a register is declared outside one: declare it before "
                             "the block"};
    }
    std::optional<std::uint32_t> size;
    // A size the person gave goes before one worked out from the uses, and it is not compared with
    // them.
    for (const auto& [register_name, given] : choices.sizes) {
        if (register_name == name) size = given;
    }
    const bool given = size.has_value();
    if (!size) {
        auto fewest = fewest_register_size(tokens, name);
        if (auto* why = std::get_if<std::string>(&fewest)) {
            return Advice{*why + ": give its size (sizes: {\"" + name + "\": N}), or declare it"};
        }
        size = std::get<std::uint32_t>(fewest);
    }
    const std::string n = std::to_string(*size);
    const std::string declaration = is_openqasm2(text) ? std::string(qubit ? "qreg " : "creg ") + name + "[" + n + "];"
                                                       : std::string(qubit ? "qubit[" : "bit[") + n + "] " + name + ";";
    nlohmann::ordered_json details = nlohmann::ordered_json::object();
    // repair_program copies these details into the record as its note.
    details["declared"] = declaration;
    return Fixed{insert_line_before(text, line, declaration),
                 std::string("a register used before it is declared is declared before the line, with ") +
                     (given ? "the size given" : "the fewest its indexed uses need"),
                 std::move(details),
                 {line}};
}

struct RegisterDecl {
    std::string name;
    std::uint32_t size = 0;
    bool is_qubit = false;
};

std::vector<RegisterDecl> register_declarations(const std::vector<Token>& tokens) {
    std::vector<RegisterDecl> out;
    const std::size_t n = tokens.size();
    for (std::size_t k = 0; k < n; ++k) {
        const Token& t = tokens[k];
        const bool keyword = qasm::token_is_identifier(t, "qubit") || qasm::token_is_identifier(t, "qreg") ||
                             qasm::token_is_identifier(t, "bit") || qasm::token_is_identifier(t, "creg");
        if (!keyword) continue;
        // A declaration starts a statement, so the keyword must open the text or follow `;`, `{`
        // or `}`. This keeps out a `bit` that stands inside a parameter list or a cast.
        if (k > 0 && !symbol(tokens[k - 1], ";") && !symbol(tokens[k - 1], "{") && !symbol(tokens[k - 1], "}")) continue;
        const bool is_qubit = t.text == "qubit" || t.text == "qreg";
        auto size_of = [](const Token& integer) { return static_cast<std::uint32_t>(static_cast<std::uint64_t>(integer.integer())); };
        // Three shapes are known: `qubit[3] q`, `qreg q[3]`, and `qubit q;`, which counts as size
        // 1. The index tests come before the token tests so that a text ending early is not read
        // past its end.
        if (k + 4 < n && symbol(tokens[k + 1], "[") && tokens[k + 2].kind == TokenKind::Integer &&
            symbol(tokens[k + 3], "]") && tokens[k + 4].kind == TokenKind::Identifier) {
            out.push_back({std::string(tokens[k + 4].text), size_of(tokens[k + 2]), is_qubit});
        } else if (k + 4 < n && tokens[k + 1].kind == TokenKind::Identifier && symbol(tokens[k + 2], "[") &&
                   tokens[k + 3].kind == TokenKind::Integer && symbol(tokens[k + 4], "]")) {
            out.push_back({std::string(tokens[k + 1].text), size_of(tokens[k + 3]), is_qubit});
        } else if (k + 2 < n && tokens[k + 1].kind == TokenKind::Identifier && symbol(tokens[k + 2], ";")) {
            out.push_back({std::string(tokens[k + 1].text), 1, is_qubit});
        }
    }
    return out;
}

RuleOutcome measurement_nowhere(std::string_view text, const qasm::Diagnostic& d, const std::vector<Token>& tokens) {
    const std::vector<RegisterDecl> registers = register_declarations(tokens);
    const RegisterDecl* bits = nullptr;
    std::size_t count = 0;
    for (const RegisterDecl& r : registers) {
        if (r.is_qubit) continue;
        ++count;
        if (bits == nullptr) bits = &r;
    }
    // With no bit register there is nothing to write to, and with two or more the target would be
    // a guess.
    if (count != 1) {
        return Advice{std::to_string(count) +
                      " bit registers are declared: which one the measurement writes is a choice; write `c = measure q;`"};
    }
    const std::uint32_t line = d.position->line;
    std::size_t m = 0;
    while (m < tokens.size() && !(tokens[m].line == line && qasm::token_is_identifier(tokens[m], "measure"))) ++m;
    if (m == tokens.size()) return by_code(d.code);
    std::size_t end = m + 1;
    while (end < tokens.size() && !symbol(tokens[end], ";")) ++end;
    auto qubit_register = [&](const Token& t) -> const RegisterDecl* {
        if (t.kind != TokenKind::Identifier) return nullptr;
        for (const RegisterDecl& r : registers) {
            if (r.is_qubit && r.name == t.text) return &r;
        }
        return nullptr;
    };
    const std::size_t operands = end - m - 1;
    std::string target;
    const RegisterDecl* measured = operands >= 1 ? qubit_register(tokens[m + 1]) : nullptr;
    // The operand is told by its token count: `q` is one token and `q[2]` is four. Both need
    // registers of equal size, so that bit k stands for qubit k: with q and c of size 3, `measure
    // q[2]` writes c[2]. If c had 2 bits, the person would be asked.
    if (operands == 1 && measured != nullptr && measured->size == bits->size) {
        target = bits->name;
    } else if (operands == 4 && measured != nullptr && measured->size == bits->size && symbol(tokens[m + 2], "[") &&
               tokens[m + 3].kind == TokenKind::Integer && symbol(tokens[m + 4], "]")) {
        target = bits->name + "[" + std::to_string(integer_value(tokens[m + 3])) + "]";
    } else {
        return Advice{"the measured qubits and " + bits->name + " (" + std::to_string(bits->size) +
                      " bits) do not match one for one: which bits it writes is a choice"};
    }
    // OpenQASM 2 puts the target behind the operand, `measure q[2] -> c[2];`, so the piece goes
    // before the `;`. OpenQASM 3 puts it in front, `c[2] = measure q[2];`.
    const std::string repaired = is_openqasm2(text)
                                     ? insert_at(text, end < tokens.size() ? tokens[end].start : text.size(), " -> " + target)
                                     : insert_at(text, tokens[m].start, target + " = ");
    return Fixed{repaired, "a measurement with no target writes the one bit register of its size, " + bits->name,
                 std::nullopt, {line}};
}

}  // namespace

std::optional<std::string_view> repair_hint(std::string_view code) {
    if (code.size() != 4) return std::nullopt;
    for (const auto& [c, hint] : hints) {
        if (c == code) return hint;
    }
    return std::nullopt;
}

std::string advice_for_code(std::string_view code) {
    if (auto hint = repair_hint(code)) return std::string(*hint) + "; the message says what the reader needs";
    return "the message says what the reader needs; this code has no mechanical fix, so the change is a person's (or "
           "an agent's proposal, held to the flagged line)";
}

std::string insert_at(std::string_view text, std::size_t position, std::string_view piece) {
    // A position equal to the text's length appends; one beyond it makes substr throw.
    std::string out(text.substr(0, position));
    out += piece;
    out += text.substr(position);
    return out;
}

std::vector<std::size_t> line_starts(std::string_view text) {
    std::vector<std::size_t> out = {0};
    // "a\nb\n" gives 0, 2 and 4: a final line feed opens one more, empty line, whose start is the
    // text's length.
    for (std::size_t k = 0; k < text.size(); ++k) {
        if (text[k] == '\n') out.push_back(k + 1);
    }
    return out;
}

std::string insert_line_before(std::string_view text, std::uint64_t line, std::string_view piece) {
    const std::vector<std::size_t> starts = line_starts(text);
    if (line == 0 || line > starts.size()) {
        std::string added(piece);
        added += '\n';
        return insert_at(text, text.size(), added);
    }
    const std::size_t at = starts[line - 1];
    const std::string_view rest = text.substr(at);
    // The search for white space stops at the line feed. Otherwise a blank line would take the
    // feed and the next line's indentation into the new line.
    std::string added(rest.substr(0, leading_white_space(rest.substr(0, rest.find('\n')))));
    added += piece;
    added += '\n';
    return insert_at(text, at, added);
}

bool is_openqasm2(std::string_view text) {
    // Decides which declaration and measurement syntax the rules write. A text that does not open
    // with this version gets the OpenQASM 3 forms.
    const std::string_view rest = trim_start(text);
    return rest.size() >= 10 && rest.starts_with("OPENQASM 2");
}

RuleOutcome mechanical_fix(std::string_view text, const qasm::Diagnostic& diagnostic, const RepairChoices& choices) {
    // The rules read d.position without testing it, so a diagnostic without one has to leave here.
    // The branches below end in Fixed or Advice, and repair_program relies on that when it takes
    // the Fixed.
    if (!diagnostic.position) return by_code(diagnostic.code);
    auto tokens = qasm::qasm_lex(text);
    if (!tokens) return by_code(diagnostic.code);
    const std::string_view code = diagnostic.code;
    if (code == "Q004") return missing_semicolon(text, diagnostic, *tokens);
    if (code == "Q310") return unbounded_while(text, diagnostic, *tokens, choices);
    if (code == "Q102") return undeclared_register(text, diagnostic, *tokens, choices);
    if (code == "Q320") return measurement_nowhere(text, diagnostic, *tokens);
    return by_code(code);
}

}  // namespace vop::equiv
