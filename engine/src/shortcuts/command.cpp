/*
 * Checks the shape of a JSON request before its program text goes to the route search, then writes
 * the resulting document, or a refusal of the same form, as compact text.
 */
#include "shortcuts/command.hpp"

#include "shortcuts/answer.hpp"
#include "json/json_write.hpp"

namespace vop::shortcuts {

Json shortcuts_work(const Json& arguments) {
    const auto refused = [](const char* message) { return Json{{"ok", false}, {"error", message}}; };
    if (!arguments.is_object() || !arguments.contains("qasm") || !arguments["qasm"].is_string()) {
        return refused("shortcuts needs the argument qasm, the program's text");
    }
    bool thorough = false;
    // A missing or null thorough counts as false; other values that are not booleans, such as 1,
    // are refused rather than converted.
    if (arguments.contains("thorough") && !arguments["thorough"].is_null()) {
        if (!arguments["thorough"].is_boolean()) return refused("the argument thorough is true or false");
        thorough = arguments["thorough"].get<bool>();
    }
    return find_shortcuts(arguments["qasm"].get<std::string>(), thorough);
}

std::string shortcuts_reply(const Json& arguments) {
    return compact_json_text(shortcuts_work(arguments));
}

}  // namespace vop::shortcuts
