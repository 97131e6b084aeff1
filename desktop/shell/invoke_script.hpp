// The user script that publishes `caldraShell.core.invoke(name, args)` before the page's own
// script runs: a promise of the command's answer text, rejected with an Error carrying the
// refusal's message. Arguments given as text go as they are; any other value goes as its JSON.
#pragma once

#include <string_view>

namespace vop::shell {

// The script message channel the user script posts each call to: {name, args}, both text.
inline constexpr const char* invoke_channel = "caldra";

std::string_view invoke_script();

}  // namespace vop::shell
