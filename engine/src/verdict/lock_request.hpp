// Edit locks: the regions a program text fences with `// @lock` … `// @unlock` comment lines,
// and the lock request given beside the texts (the only lines that may change, held qubit
// declarations, allowed and avoided gates, avoided texts). Nothing here keeps state.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/result.hpp"
#include "qasm/elab/context.hpp"
#include "job/verdict_document.hpp"

namespace vop::verdict {

// One held run of lines, 1-based and inclusive, both marker lines included.
struct LockRegion {
    std::uint64_t first = 0;
    std::uint64_t last = 0;

    friend bool operator==(const LockRegion&, const LockRegion&) = default;
};

struct Locks {
    std::optional<std::vector<std::string>> gates;  // absent: any gate; empty: none
    std::vector<std::string> avoid_gates;
    std::vector<std::string> avoid_text;
    bool qubits = false;
    std::optional<std::pair<std::uint64_t, std::uint64_t>> region;
};

// The regions of a text in order; an unclosed one runs to the last line. Never fails.
std::vector<LockRegion> lock_regions(std::string_view text);

// An object, or a list giving gates, qubits, avoid_gates, avoid_text, region by position.
Result<Locks> read_locks(const Json& value);

// Trimmed, ASCII lower-cased, empty names dropped, sorted, one of each.
std::vector<std::string> gate_name_set(const std::vector<std::string>& names);

// The text of args' "base", or "{command}: give \"base\"".
Result<std::string> read_base_member(const Json& args, const std::string& command);

// An "inputs" value (an object) as signed 64-bit whole numbers by name; the message says what
// the value, or which member, is not.
Result<qasm::ProgramInputs> read_inputs_value(const Json& value);

// args' "inputs" (absent or null: none) as signed 64-bit whole numbers by name.
Result<qasm::ProgramInputs> read_inputs_member(const Json& args, const std::string& command);

}  // namespace vop::verdict
