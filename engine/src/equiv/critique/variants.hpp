// Simplified versions of a program made by the critique's own fixes: every fix in sweeps, then
// each of the first six alone. A version stays when it reads and the ladder does not show it to
// differ from the program; each comes back with its changes, its figures and its check.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/result.hpp"

namespace vop::equiv {

inline constexpr int variant_max_sweeps = 8;
inline constexpr std::size_t variant_single_fixes = 6;

// {"ok": true, "base", "candidates"}, or {"ok": false, "error"}.
nlohmann::ordered_json critique_variants(std::string_view text);

// One program of a list: a name, its text, and "at" when it is a whole number.
struct ProgramItem {
    std::string name;
    std::string qasm;
    std::optional<std::uint64_t> at;
};

// The element read, or the message that ends the list.
Result<ProgramItem> read_program_item(const nlohmann::ordered_json& element);

}  // namespace vop::equiv
