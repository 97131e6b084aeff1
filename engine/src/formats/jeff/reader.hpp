// The jeff reader: the bytes of a jeff file (one Cap'n Proto message of at most 16 MiB and 512
// segments) opened, its module decoded within the reader's word budget and nesting limit, its
// entry function evaluated on reading, and the program that function runs written as OpenQASM 3
// with the reading's notes and a record of what was read. Nothing is kept between calls.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/front_end.hpp"
#include "formats/jeff/eval/value.hpp"

namespace vop::jeff {

inline constexpr std::uint64_t jeff_file_limit = 16777216;
inline constexpr std::uint64_t jeff_segment_limit = 512;
inline constexpr std::uint64_t jeff_function_value_limit = 1048576;

// The text, the notes and the record ("report") of what was read.
using JeffReading = formats::ReadResult;

JeffResult<JeffReading> read_jeff(std::span<const std::uint8_t> bytes);
// The steps after decoding: the version, the entry point, the evaluation, the text and record.
JeffResult<JeffReading> read_jeff_module(const JeffModuleRecord& module);

// The note map as diagnostics, in code order.
std::vector<Diagnostic> note_map_diagnostics(std::map<std::string, std::string> notes);
// The closing notes: custom gates (Q711), Pauli-product rotations (Q712), arbitrary angles (Q709).
std::vector<Diagnostic> jeff_reading_notes(const JeffReadContext& context);

}  // namespace vop::jeff
