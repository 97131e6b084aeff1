// The bodies of the desktop's synchronous drawing commands, each taking the call's argument
// object as the page sends it and answering the command's compact JSON text, or the message the
// page is told. An argument that is missing or of the wrong kind is refused before any work with
// the dispatcher's own words ("invalid args `qasm` for command `draw`: command draw missing
// required key qasm"); every other message is the body's.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "core/result.hpp"

namespace vop::draw {

// "qasm", "width" (unsigned 32-bit): {"text"}.
Result<std::string> draw_command(const nlohmann::ordered_json& args);
// "qasm": the circuit layout.
Result<std::string> layout_command(const nlohmann::ordered_json& args);
// "qasm", "format": {"svg"}, {"latex"} or {"description"}.
Result<std::string> picture_command(const nlohmann::ordered_json& args);
// "qasm", "edit" (the edit as JSON text): {"ok", "qasm", "edit", "gate", "summary"}.
Result<std::string> visual_edit_command(const nlohmann::ordered_json& args);

}  // namespace vop::draw
