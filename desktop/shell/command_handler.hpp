// How the shell hands a call of the page to the program: a command name and its argument text
// go in; the reply is called exactly once, on the main loop's thread, with the answer text or
// with the refusal message (ok false). The window's script bridge and the loopback bridge both
// speak to the program through this one type.
#pragma once

#include <functional>
#include <string>

namespace vop::shell {

struct CommandReply {
    bool ok = true;
    std::string text;
};

using ReplyFn = std::function<void(CommandReply)>;
using CommandHandler = std::function<void(std::string name, std::string args, ReplyFn reply)>;

}  // namespace vop::shell
