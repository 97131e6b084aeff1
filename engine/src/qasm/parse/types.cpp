// Classical types as written, read into ClassicalType with their widths and sizes left as
// expressions; and resolved types written back as OpenQASM text for messages.
#include <string>
#include <utility>

#include "qasm/parse.hpp"

namespace vop::qasm {

namespace {

// The limit is tested after each append in read_array_rest, so seven sizes pass and the eighth is
// refused.
constexpr std::size_t kMaxArrayDimensions = 7;

// Matches the whole word, case included. `kind` is written only on a match, so a caller must not
// read it after false.
bool type_kind_of(std::string_view word, ClassicalTypeKind& kind) {
    struct Entry {
        std::string_view word;
        ClassicalTypeKind kind;
    };
    static constexpr Entry table[] = {
        {"bit", ClassicalTypeKind::Bit},         {"int", ClassicalTypeKind::Int},
        {"uint", ClassicalTypeKind::Uint},       {"float", ClassicalTypeKind::Float},
        {"angle", ClassicalTypeKind::Angle},     {"bool", ClassicalTypeKind::Bool},
        {"duration", ClassicalTypeKind::Duration}, {"stretch", ClassicalTypeKind::Stretch},
        {"complex", ClassicalTypeKind::Complex}, {"array", ClassicalTypeKind::Array},
    };
    for (const Entry& entry : table) {
        if (entry.word == word) {
            kind = entry.kind;
            return true;
        }
    }
    return false;
}

// Looks at the token under the cursor without consuming it, and is false at the end of the tokens.
bool parse_types_at_symbol1(const Parser& parser, char symbol) {
    if (parser.cursor >= parser.tokens.size()) return false;
    const Token& token = parser.tokens[parser.cursor];
    return token.kind == TokenKind::Symbol && token.text.size() == 1 && token.text[0] == symbol;
}

// Starts just after the word `array`. For `array[int[8], 2, 3]` the element becomes `int[8]` and
// the dimensions hold the expressions 2 and 3, outermost first as written.
QasmStatus read_array_rest(Parser& parser, ClassicalType& type) {
    if (auto open = qasm_expect_symbol(parser, '['); !open) return std::move(open).take_diagnostic();
    // The element may itself nest types, so it goes through the guarded reader, which counts it
    // against the nesting limit.
    auto element = qasm_parse_type_guarded(parser);
    if (!element) return std::move(element).take_diagnostic();
    type.element = qasm_box(parser, std::move(element).value());
    while (qasm_accept_symbol(parser, ',')) {
        if (parse_types_at_symbol1(parser, '#')) {
            // An array parameter's `#dim = n`: read, checked for form, not kept.
            ++parser.cursor;
            if (auto name = qasm_expect_identifier(parser); !name) return std::move(name).take_diagnostic();
            if (auto equals = qasm_expect_symbol(parser, '='); !equals) return std::move(equals).take_diagnostic();
            // Parsing the rank as an expression moves the cursor to the next `,` or `]`. Nothing
            // is added to the dimensions, so this form does not count towards the limit of seven.
            if (auto rank = qasm_parse_binary(parser, 0); !rank) return std::move(rank).take_diagnostic();
            continue;
        }
        auto dimension = qasm_parse_binary(parser, 0);
        if (!dimension) return std::move(dimension).take_diagnostic();
        type.dimensions.emplace_back(parser.arena, std::move(dimension->expression));
        if (type.dimensions.size() > kMaxArrayDimensions) {
            return qasm_too_deep_with(parser, "an array has at most " + std::to_string(kMaxArrayDimensions) +
                                                  " dimensions: each is a level of its value, read by what "
                                                  "copies and writes it");
        }
    }
    if (auto close = qasm_expect_symbol(parser, ']'); !close) return std::move(close).take_diagnostic();
    return {};
}

// With no width the word stands alone: `int` for an absent width, `int[32]` for 32.
void append_width(std::string& out, std::string_view word, const std::optional<std::uint32_t>& width) {
    out += word;
    if (width) {
        out += '[';
        out += std::to_string(*width);
        out += ']';
    }
}

}  // namespace

// A missing `[` is a success that holds an empty Owned, not a failure. Callers must therefore test
// the result for an error first and the pointer for absence afterwards.
QasmResult<Owned<Expression>> qasm_parse_designator(Parser& parser) {
    if (!qasm_accept_symbol(parser, '[')) return Owned<Expression>();
    auto expression = qasm_parse_binary(parser, 0);
    if (!expression) return std::move(expression).take_diagnostic();
    if (auto close = qasm_expect_symbol(parser, ']'); !close) return std::move(close).take_diagnostic();
    return qasm_box(parser, std::move(expression->expression));
}

// The way into a nested type: both the element of an array and the inner type of `complex` are
// read through here, because qasm_parse_type itself tests no depth. `deeper` is a named local so
// that it lives until the nested read has returned.
QasmResult<ClassicalType> qasm_parse_type_guarded(Parser& parser) {
    if (parser.depth >= qasm_nesting_limit) return qasm_too_deep(parser);
    DeeperLevel deeper(parser);
    return qasm_parse_type(parser);
}

QasmResult<ClassicalType> qasm_parse_type(Parser& parser) {
    if (parser.cursor >= parser.tokens.size() || parser.tokens[parser.cursor].kind != TokenKind::Identifier) {
        return diagnostic_at_cursor(parser, "expected a type", "Q004");
    }
    const Token& word = parser.tokens[parser.cursor];
    ClassicalType type;
    if (!type_kind_of(word.text, type.kind)) {
        return diagnostic_at_cursor(parser, "expected a type, not `" + word.text + "`", "Q004");
    }
    // The cursor moves only once the word is known to be a type, so both diagnostics above point
    // at the offending token itself.
    ++parser.cursor;
    switch (type.kind) {
    case ClassicalTypeKind::Bit:
    case ClassicalTypeKind::Int:
    case ClassicalTypeKind::Uint:
    case ClassicalTypeKind::Float:
    case ClassicalTypeKind::Angle: {
        // A bare `int` leaves the designator empty; `int[n]` keeps `n` as an unevaluated
        // expression.
        auto designator = qasm_parse_designator(parser);
        if (!designator) return std::move(designator).take_diagnostic();
        type.designator = std::move(designator).value();
        break;
    }
    case ClassicalTypeKind::Bool:
    case ClassicalTypeKind::Duration:
    case ClassicalTypeKind::Stretch: break;
    case ClassicalTypeKind::Complex:
        // The bracket is optional here, unlike after `array`. `complex[float[32]]` gives an inner
        // type of kind Float whose designator is 32; the inner kind is not checked at this point.
        if (qasm_accept_symbol(parser, '[')) {
            auto inner = qasm_parse_type_guarded(parser);
            if (!inner) return std::move(inner).take_diagnostic();
            type.inner = qasm_box(parser, std::move(inner).value());
            if (auto close = qasm_expect_symbol(parser, ']'); !close) return std::move(close).take_diagnostic();
        }
        break;
    case ClassicalTypeKind::Array:
        if (auto rest = read_array_rest(parser, type); !rest) return std::move(rest).take_diagnostic();
        break;
    }
    return type;
}

// Works on resolved types, so widths and sizes are numbers, not expressions. An array recurses
// into its element: an `int` of width 8 with sizes 2 and 3 comes out as `array[int[8], 2, 3]`.
std::string qasm_type_text(const ValueType& type) {
    std::string out;
    switch (type.kind) {
    case ValueTypeKind::Int: append_width(out, "int", type.width); break;
    case ValueTypeKind::Uint: append_width(out, "uint", type.width); break;
    case ValueTypeKind::Float: append_width(out, "float", type.width); break;
    case ValueTypeKind::Angle: append_width(out, "angle", type.width); break;
    case ValueTypeKind::Bit: append_width(out, "bit", type.width); break;
    case ValueTypeKind::Bool: out = "bool"; break;
    case ValueTypeKind::Duration: out = "duration"; break;
    case ValueTypeKind::Stretch: out = "stretch"; break;
    case ValueTypeKind::Complex:
        out = "complex";
        // The width belongs to the float parts, so 64 is written `complex[float[64]]`, and no
        // width gives plain `complex`.
        if (type.width) {
            out += "[float[";
            out += std::to_string(*type.width);
            out += "]]";
        }
        break;
    case ValueTypeKind::Array:
        out = "array[";
        // A resolved array always has its element; an absent one is written as nothing.
        if (type.element) out += qasm_type_text(*type.element);
        for (std::uint64_t size : type.sizes) {
            out += ", ";
            out += std::to_string(size);
        }
        out += ']';
        break;
    }
    return out;
}

}  // namespace vop::qasm
