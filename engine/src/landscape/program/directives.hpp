// The `#!` lines of a lumML text: title, about, the words for a variable and its values, the
// expectation and the answer checks; read before any statement, and fitted to n afterwards.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "landscape/program/model.hpp"

namespace vop::landscape {

// Lines numbered from 1, as the reader cut them.
ValueOr<ProgramDirectives, ProgramError> read_directives(const std::vector<std::string_view>& lines);

// Nothing, or the refusal (no line) of the first check line that does not fit n variables.
std::optional<ProgramError> fit_check_lines(const std::vector<CheckLine>& checks, std::uint64_t n);

// Spaces and tabs trimmed at both ends.
std::string_view trim_blanks(std::string_view text);
// Words split at runs of spaces and tabs.
std::vector<std::string_view> split_blanks(std::string_view text);
// One or more ASCII digits fitting 64 bits.
std::optional<std::uint64_t> read_index(std::string_view word);
// An optional '-' and ASCII digits fitting a signed 64-bit number.
std::optional<std::int64_t> read_whole(std::string_view word);

}  // namespace vop::landscape
