// The `study` command: the co-design study's twelve operations, sealing with the user's key.
// Answers the engine's document as compact JSON text, or the error object.
#pragma once

#include "main/dispatcher.hpp"

namespace vop::desktop {

shell::CommandReply study_body(Caldra& caldra, const CallArgs& args);

}  // namespace vop::desktop
