// The device targets on the desktop's side: a target found by name (the user's store, then the
// built-in targets), and the bodies of the `targets` and `target` commands. A name is never taken
// as a path of this computer: a job or a spec may come from anywhere, and device descriptions
// reach the program as text.
#pragma once

#include <string>
#include <string_view>

#include "main/arguments.hpp"
#include "main/state.hpp"
#include "shell/command_handler.hpp"
#include "targets/target.hpp"

namespace vop::desktop {

// The stored target of that name, else the built-in one, else "no target \"NAME\": ...". A
// stored file that does not read answers its message.
Result<targets::Target> find_target(std::string_view name);

// {"summary", "view", "document"} of the target a spec names or holds, or its message.
Result<std::string> target_answer_text(std::string_view spec);

shell::CommandReply targets_command(Caldra&, const CallArgs&);
shell::CommandReply target_command(Caldra&, const CallArgs&);

}  // namespace vop::desktop
