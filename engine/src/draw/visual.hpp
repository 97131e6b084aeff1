// Edits made on the drawing (insert, move or delete a gate), applied to the program's text
// where a person would make them: in the gate's own statement, with the line's indentation,
// comments left in place. The new text is read again and checked before it is answered, with
// the one replacement that makes it, the edited gate's index in the new program and a line of
// words. Gates are named by their index in the gate list, wires by flat qubit number. A
// program with integer inputs is a generator and is never edited here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/result.hpp"

namespace vop::draw {

// {"ok": true, "qasm", "edit", "gate", "summary"}, or the first refusal.
Result<nlohmann::ordered_json> apply_visual_edit(std::string_view text, const nlohmann::ordered_json& edit);

// The edit's members as the edit reads them; each names the member and what it takes for a bad value.
Result<std::uint64_t> edit_gate_index(const nlohmann::ordered_json& edit);
Result<std::optional<std::vector<std::uint32_t>>> edit_qubits(const nlohmann::ordered_json& edit, std::uint64_t total);
Result<std::optional<std::vector<std::string>>> edit_params(const nlohmann::ordered_json& edit);
Result<std::optional<std::uint64_t>> edit_gate_member(const nlohmann::ordered_json& edit, const char* key,
                                                      std::uint64_t count);

// A parameter as the statement writes it: a string as written, a number as its shortest
// decimal without exponent ("0.5", "1", "3.141592653589793").
std::string param_text(const nlohmann::ordered_json& element);

}  // namespace vop::draw
