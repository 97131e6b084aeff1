// The step debugger's entry: an operation ("step" or "branches") and its arguments, answered
// with one document or a message; and the desktop's `debug` command body around it, which
// reads the page's arguments text as JSON first.
#pragma once

#include <string_view>

#include "debug/session.hpp"

namespace vop::debug {

// "step": the state report at the requested position; "branches": the branch tree.
Result<Json> run_debug_op(std::string_view name, const Json& args);

// The `debug` command's body on the object the page sends, {"name": operation, "args": JSON
// text}: the debugger's document, or the message its error reply carries.
Result<Json> debug_work(const Json& command_arguments);

}  // namespace vop::debug
