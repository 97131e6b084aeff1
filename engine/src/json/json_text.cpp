#include "json/json_text.hpp"

namespace vop {

Result<nlohmann::ordered_json> read_json_text(std::string_view text) {
    try {
        return nlohmann::ordered_json::parse(text.begin(), text.end());
    } catch (const nlohmann::ordered_json::exception& e) {
        // The library prefixes its own identifier in brackets; the user needs the sentence.
        std::string message = e.what();
        if (!message.empty() && message.front() == '[') {
            const auto close = message.find("] ");
            if (close != std::string::npos) message.erase(0, close + 2);
        }
        return fail(std::move(message));
    }
}

}  // namespace vop
