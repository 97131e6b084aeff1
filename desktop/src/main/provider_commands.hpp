// The desktop's commands over the user's QPU providers: `providers_list` shows the provider
// list as it reads now.
#pragma once

#include "main/arguments.hpp"
#include "main/state.hpp"
#include "shell/command_handler.hpp"

namespace vop::desktop {

shell::CommandReply providers_list_command(Caldra&, const CallArgs&);

}  // namespace vop::desktop
