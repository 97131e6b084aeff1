// The command handler the window tests open the window with, in place of the program's
// dispatcher: "signer" answers a fixed did, "refuse" is refused, "later" answers from another
// thread through the main loop, "offthread" replies on another thread itself, "twice" replies
// twice, "throw" throws, anything else echoes "{name}|{args}".
#pragma once

#include <string>

#include "shell/command_handler.hpp"

namespace vop::shell::testing {

inline constexpr const char* stub_did = "did:key:z6MkwindowTestStubSignerKey";
inline constexpr const char* stub_refusal = "Command refuse not found";

CommandHandler stub_handler();

// Waits for the threads of "later" calls still answering.
void join_stub_threads();

}  // namespace vop::shell::testing
