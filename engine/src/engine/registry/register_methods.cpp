// The run methods' side of registration.
#include "engine/registry/registry.hpp"

namespace vop::registry {

void register_builtin_methods(Registry&) {}

Registration method_registration(const run::RunMethod&) { return {}; }

Result<Json> method_registry_descriptor_checked(const run::RunMethod&, const std::string&) {
    return fail("this build has no run methods to register");
}

}  // namespace vop::registry
