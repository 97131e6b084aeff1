// The body of the desktop's `shortcuts` command: its argument object as the page sends it
// ({"qasm": text, "thorough": boolean}) in, the route finder's document out.
#pragma once

#include <string>

#include "catalog/run_method.hpp"

namespace vop::shortcuts {

// The document; arguments that are not the command's give {"ok": false, "error": ...}.
Json shortcuts_work(const Json& arguments);

// The document as the command answers it: compact JSON text.
std::string shortcuts_reply(const Json& arguments);

}  // namespace vop::shortcuts
