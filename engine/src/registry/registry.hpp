// The plug-in registry: the engine's one global, built once on first use and then read by every
// thread without a lock. Four lists (methods, passes, channels, front ends), each in the order
// its components were registered; no entry is ever removed, replaced or reordered.
#pragma once

#include <complex>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "registry/noise_channel.hpp"
#include "core/result.hpp"

namespace vop::run {
class RunMethod;
}

namespace vop {
class CompilePass;
}

namespace vop::formats {
class FrontEnd;
}

namespace vop::registry {

using Json = nlohmann::ordered_json;

enum class ComponentKind : std::uint8_t { Method = 0, Pass = 1, Channel = 2, FrontEnd = 3 };
enum class ComponentOrigin : std::uint8_t { BuiltIn = 0, Registered = 1 };

// "method", "pass", "channel", "front_end".
std::string_view kind_json_name(ComponentKind kind);
// "method", "pass", "channel", "front end".
std::string_view kind_word(ComponentKind kind);

// A component's digest, 64 lower-case hexadecimal digits: known when it is registered, or worked
// out once, on first read, by the work given (which throws on a defect). Copies share it.
class ComponentDigest {
public:
    ComponentDigest() = default;
    ComponentDigest(std::string known);
    explicit ComponentDigest(std::function<std::string()> work);
    const std::string& text() const;

private:
    struct Cell {
        std::once_flag once;
        std::string value;
        std::function<std::string()> work;
    };
    std::shared_ptr<Cell> cell_;
};

struct Component {
    std::string name;
    std::string version;
    ComponentDigest digest;
    ComponentOrigin origin = ComponentOrigin::BuiltIn;
    ComponentKind kind = ComponentKind::Method;
    // The object behind the interface of its kind; exactly one is set.
    const run::RunMethod* method = nullptr;
    const noise::NoiseChannel* channel = nullptr;
    const CompilePass* pass = nullptr;
    const formats::FrontEnd* front_end = nullptr;
};

struct Registry {
    std::vector<Component> methods;
    std::vector<Component> passes;
    std::vector<Component> channels;
    std::vector<Component> front_ends;
    // Registered objects the registry keeps alive; built-ins are static.
    std::vector<std::shared_ptr<const void>> owned;

    std::vector<Component>& list(ComponentKind kind);
    const std::vector<Component>& list(ComponentKind kind) const;
};

// The process-wide registry of the built-in components.
const Registry& builtin_registry();
// A new registry of the built-ins; a built-in that registration refuses is a defect.
Registry build_registry();

// The entry of that kind and exact name, or null. A front end is also found by any name of its
// built-in format ("ll" finds "qir").
const Component* find_component(const Registry& registry, ComponentKind kind, std::string_view name);

// {"kind", "name", "version", "digest", "origin"} and, for a registered entry, "certified": false.
Json component_json(const Component& entry);

// ---- registration ----

// The object to register: one of the kinds' interfaces.
struct ComponentObject {
    ComponentKind kind = ComponentKind::Channel;
    const run::RunMethod* method = nullptr;
    const noise::NoiseChannel* channel = nullptr;
    const CompilePass* pass = nullptr;
    const formats::FrontEnd* front_end = nullptr;
};

// Checks the object, digests its registry descriptor and appends it; a refusal ends in
// " [J063]" and leaves the registry as it was. A registered object is kept alive by `keep`.
Status register_component(Registry& registry, const ComponentObject& object, ComponentOrigin origin,
                          std::shared_ptr<const void> keep = nullptr);

// 1 to 64 bytes of ASCII letters, digits and + - . _, the first a letter or digit.
bool is_plain_name(std::string_view text);
// Some text is not one of bit-exact, exact, single, bounded, estimate, heuristic.
bool has_unknown_accuracy_class(std::span<const std::string> classes);
bool channel_parameters_valid(const std::vector<noise::ChannelParameter>& parameters);

// The registry's canonical text: no white space, members sorted, doubles by their own rule.
std::string registry_canonical_text(const Json& value);
// BLAKE3 of the canonical text of {"kind", "name", "version", "descriptor"}, as hexadecimal.
std::string component_digest(ComponentKind kind, std::string_view name, std::string_view version,
                             const Json& descriptor);

Json channel_registry_descriptor(const noise::NoiseChannel& channel);

// What registration reads of a component before its checks.
struct Registration {
    std::string name;
    std::string version;
    Json declared;
};
// The run methods' side: their registration, the registry descriptor or the refusal of their
// own checks (without the code), and the built-in methods in registry order. They live in
// dispatch/register_methods.cpp, the one folder that knows every method.
Registration method_registration(const run::RunMethod& method);
// Its name and version alone (what it declares left empty).
Registration method_identity(const run::RunMethod& method);
Result<Json> method_registry_descriptor_checked(const run::RunMethod& method, const std::string& name);
void register_builtin_methods(Registry& registry);
// The pulse method's registration, in pulse/register_method.cpp beside the method, so that
// dispatch/ reaches it without including a later folder.
void register_pulse_method(Registry& registry);
// The compile passes' side, beside the passes in pipeline/pass/register_passes.cpp: the
// registry descriptor {"declared", "takes", "gives", "check"}, that descriptor after the check
// of the fidelity bound (the refusal without the code), and the eight built-in passes.
Registration pass_registration(const CompilePass& pass);
Json pass_registry_descriptor(const CompilePass& pass);
Result<Json> pass_registry_descriptor_checked(const CompilePass& pass, const std::string& name);
void register_builtin_passes(Registry& registry);
// The front ends' side, beside them in formats/front_end_registry.cpp: the canonical name of the
// built-in format a name reads as ("ll" gives "qir"), the registry descriptor {"declared",
// "title", "binary", "extensions", "profiles"}, and the three built-ins qasm, qir, jeff.
std::optional<std::string> builtin_front_end_name(std::string_view name);
Registration front_end_registration(const formats::FrontEnd& front_end);
Json front_end_registry_descriptor(const formats::FrontEnd& front_end);
void register_builtin_front_ends(Registry& registry);

// ---- channels given by their operators ----

using Complex = std::complex<double>;
struct WeightedOperator {
    double weight = 1.0;
    std::vector<Complex> entries;  // d x d, row-major
};

// Sum of w * (K (x) conj(K)): a (d*d) x (d*d) matrix, row-major.
std::vector<Complex> superoperator_of_terms(std::uint32_t d, const std::vector<WeightedOperator>& terms);
std::vector<WeightedOperator> kraus_terms_of_matrices(const std::vector<noise::KrausOperator>& matrices);
// The largest modulus of the entrywise difference over the common length; NaNs passed over.
double superoperator_distance(std::span<const Complex> a, std::span<const Complex> b);

std::string pauli_letters_error(std::string_view channel, std::string_view label);
std::string channel_operator_error(std::string_view channel, std::string_view message);

// A text in double quotes with JSON escapes, as refusals quote a user's name.
std::string quoted(std::string_view text);

}  // namespace vop::registry
