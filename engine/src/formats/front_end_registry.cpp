// The front ends in the plug-in registry: their registration, descriptor and the built-ins.
#include <stdexcept>

#include "formats/front_end.hpp"
#include "registry/registry.hpp"

namespace vop::registry {

// Any alias that format_from_name takes comes back as the canonical name, so "ll" gives "qir"; a
// name it does not take gives std::nullopt, not an error.
std::optional<std::string> builtin_front_end_name(std::string_view name) {
    const auto format = formats::format_from_name(name);
    if (!format) return std::nullopt;
    return std::string(formats::format_name(*format));
}

Registration front_end_registration(const formats::FrontEnd& front_end) {
    return Registration{front_end.name(), front_end.version(), front_end.describe()};
}

// Both lists start as Json::array(), so a front end without aliases or profiles shows [] and not
// null.
Json front_end_registry_descriptor(const formats::FrontEnd& front_end) {
    Json out = Json::object();
    out["declared"] = front_end.describe();
    out["title"] = front_end.title();
    out["binary"] = front_end.is_binary();
    Json extensions = Json::array();
    for (const std::string& alias : front_end.aliases()) extensions.push_back(alias);
    out["extensions"] = std::move(extensions);
    Json profiles = Json::array();
    for (const std::string& profile : front_end.profiles()) profiles.push_back(profile);
    out["profiles"] = std::move(profiles);
    return out;
}

// The loop stops at the first refusal by throwing, and nothing here takes out the formats
// registered before it.
void register_builtin_front_ends(Registry& registry) {
    for (formats::Format format : {formats::Format::Qasm, formats::Format::Qir, formats::Format::Jeff}) {
        ComponentObject object;
        object.kind = ComponentKind::FrontEnd;
        // The registry is handed a pointer, not a copy. It outlives this loop because
        // builtin_front_end returns a reference to a static object.
        object.front_end = &formats::builtin_front_end(format);
        Status status = register_component(registry, object, ComponentOrigin::BuiltIn);
        // Every built-in registers: a refusal here is a defect of the program.
        if (!status) throw std::logic_error("a built-in registers: " + status.error());
    }
}

}  // namespace vop::registry
