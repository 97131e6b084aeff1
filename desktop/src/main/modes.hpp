// The command-line modes of the desktop executable, chosen by the first argument alone.
#pragma once

#include <iosfwd>
#include <span>
#include <string>

namespace vop::desktop {

enum class Mode { Window, Worker, Check, UpdateStatus, VerifyUpdate };

// The mode of the arguments after the program name: a mode word matched whole and
// case-sensitively, anything else the window.
Mode choose_mode(std::span<const std::string> args);

// Runs the mode and answers the process's exit status: a failed mode writes "{mode} failed:
// {reason}" on `err` and answers 1; the worker answers 0 whenever its answer was written (an
// unreadable input is answered too), and fails only when standard output takes no answer.
int run_desktop(std::span<const std::string> args, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace vop::desktop
