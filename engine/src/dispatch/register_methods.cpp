// The run methods' side of registration: what a method declares, and its registry descriptor.
#include "registry/registry.hpp"
#include "catalog/run_method.hpp"

namespace vop::registry {

// The declaring form: calls descriptor() and carries its answer as the third member, unchecked
// here; method_registry_descriptor_checked is where the classes are tested.
Registration method_registration(const run::RunMethod& method) {
    return {method.name(), method.version(), method.descriptor()};
}

// The same triple without calling descriptor(): a null Json stands in its place.
Registration method_identity(const run::RunMethod& method) { return {method.name(), method.version(), Json()}; }

// The `name` passed in, not method.name(), is what is compared with "auto" and quoted in the
// messages.
Result<Json> method_registry_descriptor_checked(const run::RunMethod& method, const std::string& name) {
    if (name == "auto") return fail("a method named auto: auto is the engine's choice of a method");
    const std::vector<std::string> classes = method.accuracy_classes();
    // An empty list is refused like an unknown class; the message then shows it as [].
    if (classes.empty() || has_unknown_accuracy_class(classes)) {
        std::string list = "[";
        for (std::size_t i = 0; i < classes.size(); ++i) list += (i ? ", " : "") + registry::quoted(classes[i]);
        list += "]";
        return fail("the method " + name + ": its accuracy classes " + list +
                    " are one or more of bit-exact, exact, single, bounded, estimate, heuristic");
    }
    Json out = Json::object();
    out["declared"] = method.descriptor();
    out["classes"] = classes;
    out["models_noise"] = method.models_noise();
    out["reads_program"] = method.reads_own_program();
    Json ranks = Json::object();
    static constexpr std::pair<run::JobKind, const char*> kinds[] = {{run::JobKind::Noisy, "noise"},
                                                                     {run::JobKind::Counts, "counts"},
                                                                     {run::JobKind::Expectations, "expectations"},
                                                                     {run::JobKind::Amplitudes, "amplitudes"}};
    // A kind with no rank gets no key, so a method ranked for Counts alone has only "counts" under
    // "auto", and one with no ranks has {}.
    for (auto [kind, word] : kinds) {
        if (auto rank = method.auto_rank(kind)) ranks[word] = *rank;
    }
    out["auto"] = std::move(ranks);
    return out;
}

void register_builtin_methods(Registry& registry) {
    // Bound by reference, because &method goes into the component: a loop copy's address would
    // dangle after its pass.
    for (const run::CircuitMethod& method : run::circuit_methods()) {
        // A refusal throws, so the methods after it, the pulse method included, are not
        // registered.
        Status s = register_component(registry, {ComponentKind::Method, &method, nullptr}, ComponentOrigin::BuiltIn);
        if (!s) throw std::logic_error("a built-in registers: " + s.error());
    }
    // The thirteenth: the pulse method, which reads its own program.
    register_pulse_method(registry);
}

}  // namespace vop::registry
