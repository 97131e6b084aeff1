// The program-code catalogue: for each code "Q" and three digits, what it means and what
// the system does with such a construct. One static table, read-only, in code order.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace vop::qasm {

enum class Outcome : std::uint8_t {
    Refused = 0,    // rejected; the program does not run
    Lowered = 1,    // supported by rewriting into standard steps
    Carried = 2,    // kept beside the result (timing, outputs), not applied
    Preserved = 3,  // kept verbatim for export, never executed
    Warned = 4,     // read, with a warning
};

// "refused", "lowered", "carried", "preserved", "warned".
std::string_view outcome_word(Outcome outcome);

struct CodeEntry {
    std::string_view code;  // "Q" and three digits
    std::string_view text;  // one sentence naming the construct and what is done with it
    Outcome outcome;
};

// All rows, in ascending code order.
std::span<const CodeEntry> code_catalog();

// The first row whose code equals `code` exactly, or null.
const CodeEntry* find_code(std::string_view code);

}  // namespace vop::qasm
