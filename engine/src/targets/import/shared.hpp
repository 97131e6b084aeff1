// The rules every device-description reader shares: which names are instructions and which
// two-qubit gates, durations and their units, probabilities, gate names lower-cased, resonators
// found from moves, and the parts a reader assembles before make_target.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "targets/json_values.hpp"
#include "targets/target.hpp"

namespace vop::targets::import {

// What a reader found, handed to make_target as it stands.
struct TargetParts {
    std::string name;
    TargetSource source;
    TargetCalibration calibration;
    std::vector<TargetQubit> qubits;
    std::vector<TargetGate> gates;
    std::vector<TargetPair> pairs;
};

Result<Target> make_from_parts(TargetParts parts);

// delay, store, measure, barrier, if_else, for_loop, while_loop, switch_case (not reset).
bool is_instruction_name(std::string_view name);
// The gates a format lists by name alone that act on coupled pairs.
bool is_two_qubit_name(std::string_view name);

// A to Z become a to z; no other byte changes.
std::string lower_ascii(std::string_view text);
std::string upper_ascii(std::string_view text);
// White space trimmed at both ends (blank, tab, line ends, form feed, vertical tab).
std::string_view trim_blanks(std::string_view text);

// The value in nanoseconds, the unit trimmed first: s/S/sec/seconds, ms, us/µs/μs/microseconds,
// ns/nanoseconds/empty; "dt" and any other unit refused.
Result<double> duration_to_ns(double value, std::string_view unit);

// A value from 0 to 1; else "{label} is {value}; it is a probability from 0 to 1".
Result<double> check_probability(std::string_view label, double value);

// Places that some move joins and no one-qubit gate acts on become resonators.
void mark_move_resonators(std::vector<TargetQubit>& qubits, const std::vector<TargetGate>& gates);

// An unsigned decimal integer with an optional leading "+", at most 2^64 - 1.
bool parse_unsigned_decimal(std::string_view text, std::uint64_t& out);

// "{n} qubits; a target has 1 to 2048", for a count that may pass 2^64 - 1 by one.
std::string qubit_count_refusal(unsigned __int128 count);

// The pair of two different qubits, lower first.
inline TargetPair ordered_pair(std::uint64_t a, std::uint64_t b) {
    return a < b ? TargetPair{static_cast<std::uint16_t>(a), static_cast<std::uint16_t>(b)}
                 : TargetPair{static_cast<std::uint16_t>(b), static_cast<std::uint16_t>(a)};
}

}  // namespace vop::targets::import
