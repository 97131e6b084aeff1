#include "main/json_text.hpp"

namespace vop::desktop {

Result<Json> read_json_text(std::string_view text) {
    try {
        return Json::parse(text.begin(), text.end());
    } catch (const Json::exception& e) {
        // The library prefixes its own identifier in brackets; the user needs the sentence.
        std::string message = e.what();
        if (!message.empty() && message.front() == '[') {
            const auto close = message.find("] ");
            if (close != std::string::npos) message.erase(0, close + 2);
        }
        return fail(std::move(message));
    }
}

}  // namespace vop::desktop
