// The `compile` command: the request read as every job request is, compiled by the engine on the
// blocking pool, its numbers written as the doubles a receipt binds and sealed with the user's
// key (read, never changed). The answer is {"request", "result"} as compact JSON text, or the
// error object.
#pragma once

#include <string>
#include <string_view>

#include "main/dispatcher.hpp"
#include "main/key.hpp"

namespace vop::desktop {

std::string compile_work(std::string_view request, const UserKey& key);

shell::CommandReply compile_command(Caldra& caldra, const CallArgs& args);

}  // namespace vop::desktop
