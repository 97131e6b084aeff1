// The picture command's body: a program text drawn as an SVG picture, a TikZ picture or a
// plain-words description, answered as a one-member JSON object named by the format.
#pragma once

#include <string>
#include <string_view>

#include "core/result.hpp"

namespace vop::draw {

// {"svg": ...}, {"latex": ...} or {"description": ...} as compact JSON text. A program that
// does not read fails with the reader's message, whatever the format; another format fails
// with "{format}: the formats are svg, latex and description".
Result<std::string> render_picture(std::string_view qasm, std::string_view format);

}  // namespace vop::draw
