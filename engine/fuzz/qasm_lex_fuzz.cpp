// Fuzzes the OpenQASM lexer with arbitrary bytes: no crash, errors coded Q001 to Q003 with a
// position, and tokens in source order whose line, column and byte span agree with the text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "core/line_ends.hpp"
#include "qasm/lex.hpp"

namespace {

[[noreturn]] void broken(const char* what) {
    std::fprintf(stderr, "qasm lex fuzz: %s\n", what);
    __builtin_trap();
}

bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto lexed = vop::qasm::qasm_lex(text);
    if (!lexed) {
        const auto& d = lexed.diagnostic();
        if (d.code != "Q001" && d.code != "Q002" && d.code != "Q003") broken("a code the lexer does not raise");
        if (!d.position || d.position->length == 0 || d.position->line == 0 || d.position->column == 0) {
            broken("an error without a usable position");
        }
        if (vop::qasm::diagnostic_text(d).empty()) broken("an empty error text");
        return 0;
    }
    // Walk the text alongside the tokens, counting lines and columns as the lexer does.
    std::uint64_t line = 1, column = 1;
    std::size_t at = 0, previous_end = 0;
    for (const auto& token : *lexed) {
        if (token.start < previous_end || token.end <= token.start || token.end > size) broken("a bad byte span");
        if (continuation(text[token.start]) || (token.end < size && continuation(text[token.end]))) {
            broken("a span off a character boundary");
        }
        for (; at < token.start; ++at) {
            // The carriage return of a pair takes a column; its line feed ends the line.
            if (vop::ends_line_at(text, at)) {
                ++line;
                column = 1;
            } else if (!continuation(text[at])) {
                ++column;
            }
        }
        if (token.line != line || token.column != column) broken("a line or column that disagrees with the text");
        previous_end = token.end;
        (void)vop::qasm::qasm_token_text(token);
    }
    (void)vop::qasm::integer_inputs(text);
    return 0;
}
