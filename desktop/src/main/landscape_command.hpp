// The `landscape` command: energy-landscape jobs ("run", "sweep", "compare", "replay") run by
// the engine on the blocking pool, each on a fresh handle of the CPU reference member, and
// sealed with the user's key.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "main/dispatcher.hpp"
#include "main/key.hpp"

namespace vop::desktop {

// The blocking body: {"request", "result"} with the stamped, sealed document, or
// {"error": message}, as compact JSON text; {"error": "cancelled"} once `cancelled` holds.
std::string landscape_work(const std::string& op, std::string_view request, const UserKey& key,
                           const std::function<bool()>& cancelled = {});

shell::CommandReply landscape_command(Caldra& caldra, const CallArgs& args);

}  // namespace vop::desktop
