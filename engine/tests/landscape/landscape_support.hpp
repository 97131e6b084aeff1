// Helpers of the landscape tests: states from their text, programs that must read.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "landscape/program/reader.hpp"

namespace vop::landscape::testing {

inline State state_of(std::string_view text) {
    State s;
    for (char c : text) s.push_back(c == '+' ? 1 : c == '-' ? -1 : 0);
    return s;
}

inline LandscapeProgram must_read(std::string_view text) {
    auto read = parse_landscape_program(text);
    if (!read) ADD_FAILURE() << "refused: " << program_error_text(read.error()) << "\n" << text;
    return read ? std::move(read).value() : LandscapeProgram{};
}

}  // namespace vop::landscape::testing
