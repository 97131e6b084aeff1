// The drawing view of a program an answer names: its layout and its plain words, or, with a
// null layout, one sentence saying why nothing is drawn. Programs past 64 qubits or 4000 gates
// are not drawn; the size is checked before any layout is made.
#pragma once

#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vop::qasm {
struct Program;
}

namespace vop::draw {

// {"layout", "description"} or {"layout": null, "why"}; never fails.
nlohmann::ordered_json draw_answer_program(std::optional<std::string_view> qasm);
// The same view of `qasm` from `read`, the front end's reading of it already made (no inputs,
// gates in standard form), so a caller holding that reading does not read the text again.
nlohmann::ordered_json draw_answer_program(const qasm::Program& read, std::string_view qasm);
// The layout command's document of `qasm` ({"qubits", "columns", "legend"}) from its reading
// already made, or {"error": the reader's message} as that command answers a program that
// does not read (`read` absent).
nlohmann::ordered_json program_layout_reply(const qasm::Program* read, std::string_view qasm);

}  // namespace vop::draw
