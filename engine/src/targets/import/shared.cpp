/*
 * Small helpers for turning a device description into a target: names are matched against fixed
 * lists, text is normalised, durations are scaled, probabilities and integers are checked, and the
 * finished parts are moved into make_target. None of them keeps state. mark_move_resonators needs
 * the qubit and gate lists already filled, and has to run before make_from_parts takes those lists
 * away.
 */
#include "targets/import/shared.hpp"

#include <algorithm>
#include <array>
#include <limits>

#include "core/double_text.hpp"
#include "core/unicode_props.hpp"

namespace vop::targets::import {

namespace {

// The match is exact and case-sensitive: "CZ" does not find "cz", so a mixed-case name has to go
// through lower_ascii first.
template <std::size_t N>
bool one_of(std::string_view name, const std::array<std::string_view, N>& names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

constexpr std::array<std::string_view, 8> instruction_names = {
    "delay", "store", "measure", "barrier", "if_else", "for_loop", "while_loop", "switch_case"};

constexpr std::array<std::string_view, 23> two_qubit_names = {
    "cz",  "cx",  "ms",  "zz",  "xx",   "yy",   "cp",   "cy",   "ch",   "ecr",   "rzz",   "rxx",
    "ryy", "crx", "cry", "crz", "cnot", "swap", "fsim", "move", "iswap", "cphase", "sqrt_iswap"};

}  // namespace

Result<Target> make_from_parts(TargetParts parts) {
    return make_target(std::move(parts.name), std::move(parts.source), std::move(parts.calibration),
                       std::move(parts.qubits), std::move(parts.gates), std::move(parts.pairs));
}

bool is_instruction_name(std::string_view name) { return one_of(name, instruction_names); }

bool is_two_qubit_name(std::string_view name) { return one_of(name, two_qubit_names); }

std::string lower_ascii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

std::string upper_ascii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

std::string_view trim_blanks(std::string_view text) { return trim_white_space(text); }

Result<double> duration_to_ns(double value, std::string_view unit) {
    const std::string_view u = trim_blanks(unit);
    double factor = 0;
    if (u == "s" || u == "S" || u == "sec" || u == "seconds") {
        factor = 1e9;
    } else if (u == "ms") {
        factor = 1e6;
    } else if (u == "us" || u == "\u00b5s" || u == "\u03bcs" || u == "microseconds") {
        // The micro sign U+00B5 and the Greek mu U+03BC look alike but differ in bytes, so both
        // are matched.
        factor = 1e3;
    } else if (u == "ns" || u == "nanoseconds" || u.empty()) {
        factor = 1;
    } else if (u == "dt") {
        return fail("a duration in units of dt needs the device's dt; give it in seconds");
    } else {
        return fail("a time in unit " + std::string(u) + "; the units read are s, ms, us and ns");
    }
    return value * factor;
}

Result<double> check_probability(std::string_view label, double value) {
    // NaN fails both comparisons and so reaches the refusal below.
    if (value >= 0 && value <= 1) return value;
    return fail(std::string(label) + " is " + double_plain_text(value) + "; it is a probability from 0 to 1");
}

void mark_move_resonators(std::vector<TargetQubit>& qubits, const std::vector<TargetGate>& gates) {
    // The first pass must finish before any place is marked, because a one-qubit gate may be
    // listed after the move. With move on 0 and 2 and a prx on 0, only 2 becomes a resonator.
    std::vector<bool> has_one_qubit_gate(qubits.size(), false);
    for (const TargetGate& g : gates) {
        if (g.qubits.size() == 1 && g.qubits[0] < qubits.size()) has_one_qubit_gate[g.qubits[0]] = true;
    }
    for (const TargetGate& g : gates) {
        if (g.name != "move" || g.qubits.size() != 2) continue;
        for (std::uint16_t q : g.qubits) {
            if (q < qubits.size() && !has_one_qubit_gate[q]) qubits[q].resonator = true;
        }
    }
}

bool parse_unsigned_decimal(std::string_view text, std::uint64_t& out) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return false;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Tested before multiplying, since unsigned overflow would wrap silently. After
        // 1844674407370955161 a final 5 still fits and gives 2^64 - 1, while a 6 lowers the bound
        // to 1844674407370955160 and is refused.
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return false;
        value = value * 10 + digit;
    }
    // Written only on success; a failed parse leaves the caller's value alone.
    out = value;
    return true;
}

std::string qubit_count_refusal(unsigned __int128 count) {
    std::string digits;
    // Digits come lowest first and go in at the front; the body runs once even for 0, which gives
    // "0".
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(count % 10)));
        count /= 10;
    } while (count != 0);
    return digits + " qubits; a target has 1 to 2048";
}

}  // namespace vop::targets::import
