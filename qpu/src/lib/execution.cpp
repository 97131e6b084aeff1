/*
 * Turns a job's request body into one JSON record of what was sent. Only the values at the
 * client's pointers are copied from the body; its other top-level members show up as sorted names
 * alone. The fixed settings, verbatim flag, note and switches come from the caller as they stand.
 */
#include "lib/execution.hpp"

#include <algorithm>

namespace vop::qpu {

Json execution_record(const Json& body, const std::vector<std::string>& pointers,
                      const std::vector<std::pair<std::string, Json>>& fixed, const ExecutionSwitches& switches,
                      bool verbatim, const std::string& note) {
    std::vector<std::string> names;
    if (body.is_object())
        for (const auto& [name, value] : body.items()) names.push_back(name);
    std::sort(names.begin(), names.end());
    Json settings = Json::object();
    for (const auto& pointer : pointers) {
        try {
            // Text that is no JSON pointer, such as one without a leading '/', throws here, and
            // the catch skips that pointer alone.
            Json::json_pointer at(pointer);
            if (body.contains(at)) settings[pointer] = body.at(at);
        } catch (const std::exception&) {
            // A pointer through a value of another shape states nothing.
        }
    }
    // Written after the pointer values, so a fixed setting with the same name as a pointer
    // replaces what the body held.
    for (const auto& [name, value] : fixed) settings[name] = value;
    Json sent = Json::object();
    sent["fields"] = names;
    sent["settings"] = std::move(settings);
    Json out = Json::object();
    out["stated_by"] = "client";
    out["sent"] = std::move(sent);
    out["verbatim"] = verbatim;
    out["note"] = note;
    static constexpr const char* kSwitchNames[] = {"mitigation", "twirling", "decoupling", "remapping", "optimisation"};
    for (std::size_t i = 0; i < 5; ++i) out[kSwitchNames[i]] = switches[i];
    return out;
}

}  // namespace vop::qpu
