// The assistant's model server, reached on the page's behalf: `chat` posts the page's body to
// the address followed by "/chat/completions", `models` gets the address followed by "/models".
// Neither reads nor changes what passes through. Every failure is a message naming the URL.
#pragma once

#include <string>
#include <string_view>

#include "core/result.hpp"
#include "shell/http_client.hpp"

namespace vop::desktop {

// The request URL: the address less white space around it and its trailing slashes, then
// `path`; only http:// (to this computer) and https:// addresses are taken.
Result<std::string> check_model_server(std::string_view address, std::string_view path);

// Both block for the whole exchange (at most `limit`); the pool runs them.
Result<std::string> llm_chat_completions(std::string_view address, const std::string& body,
                                         std::chrono::milliseconds limit = std::chrono::seconds(600));
Result<std::string> llm_list_models(std::string_view address,
                                    std::chrono::milliseconds limit = std::chrono::seconds(600));

}  // namespace vop::desktop
