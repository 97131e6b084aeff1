// The `qec` command: the error-correction operations ("code", "decode", "threshold") run by the
// engine on the blocking pool, sealed with the user's key.
#pragma once

#include <string>
#include <string_view>

#include "main/dispatcher.hpp"
#include "main/key.hpp"
#include "qec/operations/bounds.hpp"

namespace vop::desktop {

// The blocking body: the operation on its request (read as every job request is), answered as
// compact JSON text, a sealed document or {"error": message}.
std::string qec_work(const std::string& op, std::string_view args, const UserKey& key,
                     const qec::QecBounds& bounds = {});

// The command keeps a record on the window's run board while it works, so that `cancel` stops
// a decode or a study between two shots; a call that a cancel reached answers
// {"error":"cancelled"}. Decodes and studies are held to the window's job bytes.

shell::CommandReply qec_command(Caldra& caldra, const CallArgs& args);

}  // namespace vop::desktop
