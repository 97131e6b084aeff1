/*
 * Fills a registry with the built-in components and answers lookups in it by kind and name.
 * build_registry adds methods, passes, channels and front ends in that order, and builtin_registry
 * keeps one such result for the whole process. Lookups hand out pointers into the registry's own
 * vectors, so a pointer holds only until a later registration makes that vector grow.
 */
#include "registry/registry.hpp"

#include <cstdlib>
#include <mutex>
#include <optional>
#include <stdexcept>

namespace vop::registry {

std::string_view kind_json_name(ComponentKind kind) {
    switch (kind) {
        case ComponentKind::Method: return "method";
        case ComponentKind::Pass: return "pass";
        case ComponentKind::Channel: return "channel";
        case ComponentKind::FrontEnd: return "front_end";
    }
    // Reached only by a value outside the four enumerators, which then reads as a method; list()
    // falls back the same way.
    return "method";
}

std::string_view kind_word(ComponentKind kind) {
    return kind == ComponentKind::FrontEnd ? std::string_view("front end") : kind_json_name(kind);
}

std::vector<Component>& Registry::list(ComponentKind kind) {
    switch (kind) {
        case ComponentKind::Method: return methods;
        case ComponentKind::Pass: return passes;
        case ComponentKind::Channel: return channels;
        case ComponentKind::FrontEnd: return front_ends;
    }
    return methods;
}

const std::vector<Component>& Registry::list(ComponentKind kind) const {
    // The non-const overload only picks a vector and writes nothing, so the cast changes no state,
    // and the result goes back out as const.
    return const_cast<Registry*>(this)->list(kind);
}

const Component* find_component(const Registry& registry, ComponentKind kind, std::string_view name) {
    if (kind == ComponentKind::FrontEnd) {
        // A name that no built-in format claims falls through to the exact search below.
        if (const auto canonical = builtin_front_end_name(name)) {
            for (const Component& entry : registry.front_ends) {
                if (entry.name == *canonical || entry.name == name) return &entry;
            }
            return nullptr;
        }
    }
    for (const Component& entry : registry.list(kind)) {
        if (entry.name.size() == name.size() && entry.name == name) return &entry;
    }
    return nullptr;
}

Json component_json(const Component& entry) {
    Json out = Json::object();
    out["kind"] = std::string(kind_json_name(entry.kind));
    out["name"] = entry.name;
    out["version"] = entry.version;
    out["digest"] = entry.digest.text();
    out["origin"] = entry.origin == ComponentOrigin::BuiltIn ? "built-in" : "registered";
    if (entry.origin == ComponentOrigin::Registered) out["certified"] = false;
    return out;
}

Registry build_registry() {
    Registry registry;
    auto must = [](Status status) {
        // Every built-in passes registration: a refusal here is a defect of the program.
        if (!status) throw std::logic_error("a built-in registers: " + status.error());
    };
    register_builtin_methods(registry);
    register_builtin_passes(registry);
    for (const noise::NoiseChannel* channel : noise::builtin_channels()) {
        // The braces fill ComponentObject in field order: the null is `method` and the pointer
        // lands in `channel`, so reordering that struct breaks this line.
        must(register_component(registry, {ComponentKind::Channel, nullptr, channel}, ComponentOrigin::BuiltIn));
    }
    register_builtin_front_ends(registry);
    return registry;
}

const Registry& builtin_registry() {
    // A static local is built once; threads arriving meanwhile wait, and a build that throws
    // is tried again by the next call.
    static const Registry registry = build_registry();
    return registry;
}

}  // namespace vop::registry
