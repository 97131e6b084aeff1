// The resource estimate on the desktop's side: the `estimate` command reads the request as every
// job request is read and has the engine estimate and seal it with the user's key (read, never
// changed); `estimate_verify` checks a sealed estimate with no key at all. Both run on the
// blocking pool and answer their JSON text, or the error object.
#pragma once

#include <string>
#include <string_view>

#include "main/arguments.hpp"
#include "main/key.hpp"
#include "main/state.hpp"
#include "shell/command_handler.hpp"

namespace vop::desktop {

// The sealed answer {"request", "result"} as compact JSON text, or {"error": message}.
std::string estimate_work(std::string_view request, const UserKey& key);
// The verdict as compact JSON text, or {"error": message}.
std::string estimate_verify_work(std::string_view body);

shell::CommandReply estimate_command(Caldra&, const CallArgs&);
shell::CommandReply estimate_verify_command(Caldra&, const CallArgs&);

}  // namespace vop::desktop
