// The window's code lives in a module of its own beside the executable, so that the modes that
// never open a window (the worker above all) do not load GTK, WebKit and their libraries.
// run_window_module loads it, checks it is the module of this build, and runs the window in
// it as run_window does; a module that is missing or does not load answers 101 after printing
// on standard error which file it is and why.
#pragma once

#include "shell/command_handler.hpp"

namespace vop::shell {

// The module's file name, looked for in the folder of the running executable.
extern const char* const window_module_name;

// The entry the module exports: what run_window answers.
using WindowEntry = int (*)(const CommandHandler* handler);
inline constexpr const char* window_entry_name = "vop_window_run_v1";

int run_window_module(const CommandHandler& handler);

}  // namespace vop::shell
