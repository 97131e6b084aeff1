// The window: a native window whose web view shows caldra://app/, reaching the program through
// `handler`; runs the event loop on the calling (main) thread until the window closes and answers
// the process's exit status. Without a display, or without a folder for the page's data, it
// answers 101 after printing why on standard error.
#pragma once

#include "shell/command_handler.hpp"

namespace vop::shell {

int run_window(const CommandHandler& handler);

}  // namespace vop::shell
