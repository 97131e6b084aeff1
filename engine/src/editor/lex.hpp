// The editor's own scanner: OpenQASM text cut into classed byte spans for the editor's tools.
// Unlike the engine's lexer it never stops and never fails: whatever it meets becomes a token
// of some class, comments included, and problems are plain-text diagnostics beside the tokens.
// Unfinished strings and comments (text being typed) are closed off at the end of their line
// or of the text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vop::editor {

enum class EditorTokenClass : std::uint8_t {
    Word = 0,            // a name or keyword, or `#` followed by name characters
    Number = 1,          // a number with the letters, digits, `_` and `.` that follow it
    Quoted = 2,          // a string in double or single quotes, quotes included
    PhysicalQubit = 3,   // `$` followed by name characters
    Punctuation = 4,     // an operator or punctuation mark
    LineComment = 5,     // `//` to the end of the line
    BlockComment = 6,    // `/*` to the matching `*/`
    PragmaLine = 7,      // a `pragma` or `#pragma` line at a statement start
    AnnotationLine = 8,  // an `@` annotation at a statement start, to the end of the line
    Unexpected = 9,      // one character that starts no token
};

// [start, end) in bytes; never empty, never overlapping, in text order.
struct EditorToken {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    EditorTokenClass cls = EditorTokenClass::Word;

    friend bool operator==(const EditorToken&, const EditorToken&) = default;
};

struct EditorDiagnostic {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    std::string message;

    friend bool operator==(const EditorDiagnostic&, const EditorDiagnostic&) = default;
};

struct EditorLexResult {
    std::vector<EditorToken> tokens;
    std::vector<EditorDiagnostic> diagnostics;  // in the order found
};

// Cannot fail; keeps nothing between calls.
EditorLexResult editor_lex(std::string_view text);

// The name of a class as the page's highlighter knows it: "word", "number", "quoted",
// "physical_qubit", "punctuation", "line_comment", "block_comment", "pragma_line",
// "annotation_line", "unexpected".
std::string_view editor_token_class_name(EditorTokenClass cls);

}  // namespace vop::editor
