// A parser over a lexed text, for tests that call one parser step directly; it keeps the
// text and its tokens alive for the parse.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "qasm/lex.hpp"
#include "qasm/parse.hpp"

namespace vop_test {

struct ParserOver {
    std::string text;
    std::vector<vop::qasm::Token> tokens;
    vop::qasm::Parser parser;

    ParserOver(std::string source, vop::qasm::QasmVersion version = vop::qasm::QasmVersion::Three,
               std::size_t depth = 0)
        : text(std::move(source)) {
        auto lexed = vop::qasm::qasm_lex(text);
        if (!lexed) ADD_FAILURE() << "does not lex: " << vop::qasm::diagnostic_text(lexed.diagnostic());
        else tokens = std::move(lexed).value();
        parser.text = text;
        parser.tokens = tokens;
        parser.depth = depth;
        parser.version = version;
    }
    ParserOver(const ParserOver&) = delete;
    ParserOver& operator=(const ParserOver&) = delete;

    bool at_end() const { return parser.cursor == tokens.size(); }
};

}  // namespace vop_test
