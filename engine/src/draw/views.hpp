// The drawing view of a program an answer names: its layout and its plain words, or, with a
// null layout, one sentence saying why nothing is drawn. Programs past 64 qubits or 4000 gates
// are not drawn; the size is checked before any layout is made.
#pragma once

#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vop::draw {

// {"layout", "description"} or {"layout": null, "why"}; never fails.
nlohmann::ordered_json draw_answer_program(std::optional<std::string_view> qasm);

}  // namespace vop::draw
