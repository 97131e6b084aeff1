/*
 * Finds the window settings and the page's policy in the JSON built into the program. Both readers
 * start from config(), which parses the text on first use and keeps the result for the life of the
 * process, then step down with member() and turn a value that is absent or of the wrong type into
 * a broken() error. The raw text is handed out separately, without being parsed.
 */
#include "shell/app_config.hpp"

#include <nlohmann/json.hpp>

#include "shell/packed_assets.hpp"

namespace vop::shell {

namespace {

using Json = nlohmann::ordered_json;

// The text is the build's own, so it is read once; a text that does not read is a fault of the
// build, reported to whoever asks.
const Json& config() {
    // With exceptions switched off, a text that does not parse becomes a discarded value. That is
    // not an object, so member() answers null and the readers end in broken().
    static const Json parsed = Json::parse(packed_config_text(), nullptr, false);
    return parsed;
}

const Json* member(const Json& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    auto found = object.find(std::string(key));
    return found == object.end() ? nullptr : &*found;
}

Error broken(std::string_view what) {
    return fail("the configuration built into this program has no " + std::string(what) + ": rebuild it");
}

}  // namespace

std::string_view app_config_text() { return packed_config_text(); }

Result<WindowSettings> window_settings() {
    const Json* app = member(config(), "app");
    const Json* windows = app ? member(*app, "windows") : nullptr;
    if (!windows || !windows->is_array() || windows->empty() || !windows->front().is_object())
        return broken("window");
    const Json& window = windows->front();
    WindowSettings settings;
    const auto text = [&](std::string_view key, std::string& into) {
        const Json* value = member(window, key);
        if (!value || !value->is_string()) return false;
        into = value->get<std::string>();
        return true;
    };
    // Sizes must be whole and above zero: 800.5 is refused for its type, 0 by the last test.
    const auto number = [&](std::string_view key, int& into) {
        const Json* value = member(window, key);
        if (!value || !value->is_number_integer()) return false;
        into = value->get<int>();
        return into > 0;
    };
    if (!text("label", settings.label) || !text("url", settings.url) || !text("title", settings.title) ||
        !number("width", settings.width) || !number("height", settings.height) ||
        !number("minWidth", settings.min_width) || !number("minHeight", settings.min_height))
        return broken("complete window");
    // Optional, unlike the fields above: if absent or not a boolean, the default of true stays.
    if (const Json* resizable = member(window, "resizable"); resizable && resizable->is_boolean())
        settings.resizable = resizable->get<bool>();
    return settings;
}

Result<std::string> content_security_policy() {
    const Json* app = member(config(), "app");
    const Json* security = app ? member(*app, "security") : nullptr;
    const Json* csp = security ? member(*security, "csp") : nullptr;
    if (!csp || !csp->is_string() || csp->get<std::string>().empty()) return broken("content-security policy");
    return csp->get<std::string>();
}

}  // namespace vop::shell
