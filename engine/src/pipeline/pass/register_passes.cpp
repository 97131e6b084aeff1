// The compile passes' side of registration: what the registry reads of a pass, its registry
// descriptor, the check of its fidelity bound, and the eight built-ins in their order.
#include <cmath>
#include <stdexcept>

#include "core/double_text.hpp"
#include "pipeline/pass/compile_pass.hpp"
#include "registry/registry.hpp"

namespace vop::registry {

Registration pass_registration(const CompilePass& pass) { return {pass.name(), pass.version(), pass.descriptor()}; }

Json pass_registry_descriptor(const CompilePass& pass) {
    Json out = Json::object();
    out["declared"] = pass.descriptor();
    out["takes"] = pass_basis_name(pass.takes());
    out["gives"] = pass_basis_name(pass.gives());
    const std::optional<double> bound = pass.fidelity_bound();
    if (bound) {
        out["check"] = Json{{"by", "fidelity"}, {"max_distance", std::isfinite(*bound) ? Json(*bound) : Json()}};
    } else {
        out["check"] = Json{{"by", "ladder"}};
    }
    return out;
}

Result<Json> pass_registry_descriptor_checked(const CompilePass& pass, const std::string& name) {
    const std::optional<double> bound = pass.fidelity_bound();
    if (bound && !(std::isfinite(*bound) && *bound >= 0.0)) {
        return fail("the pass " + name + ": its fidelity check's bound is a finite distance, at least 0, not " +
                    double_plain_text(*bound));
    }
    return pass_registry_descriptor(pass);
}

void register_builtin_passes(Registry& registry) {
    for (const BuiltinPass& pass : builtin_passes()) {
        ComponentObject object;
        object.kind = ComponentKind::Pass;
        object.pass = &pass;
        const Status status = register_component(registry, object, ComponentOrigin::BuiltIn);
        // Every built-in passes registration: a refusal here is a defect of the program.
        if (!status) throw std::logic_error("a built-in pass registers: " + status.error());
    }
}

}  // namespace vop::registry
