// The pulse method's entry in the built-in registry, after the circuit methods.
#include <stdexcept>

#include "pulse/method.hpp"
#include "registry/registry.hpp"

namespace vop::registry {

void register_pulse_method(Registry& registry) {
    Status s = register_component(registry, {ComponentKind::Method, &pulse::pulse_method(), nullptr},
                                  ComponentOrigin::BuiltIn);
    if (!s) throw std::logic_error("a built-in registers: " + s.error());
}

}  // namespace vop::registry
