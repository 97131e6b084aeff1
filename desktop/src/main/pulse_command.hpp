// The `pulse` command: the pulse operations ("schedule", "check") run by the engine on the
// blocking pool, sealed with the user's key.
#pragma once

#include <string>
#include <string_view>

#include "main/dispatcher.hpp"
#include "main/key.hpp"

namespace vop::desktop {

// The blocking body: the operation on its request (read as every job request is), answered as
// compact JSON text, the sealed document or {"error": message}.
std::string pulse_work(const std::string& op, std::string_view args, const UserKey& key);

shell::CommandReply pulse_command(Caldra& caldra, const CallArgs& args);

}  // namespace vop::desktop
