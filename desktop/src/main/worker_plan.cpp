/*
 * Converts a plan to JSON and back. Writing hands over to run::plan_json, while reading checks the
 * members one after another and stops at the first that does not fit, so a caller gets either a
 * full plan or one error. Text takes a longer way: a scan for repeated names, then the JSON
 * reader, then read_plan on the value.
 */
#include "main/worker_plan.hpp"

#include <limits>


namespace vop::desktop {

namespace {

Error invalid_type(const Json& v, std::string_view expected) {
    return fail(invalid_type_text(v, expected));
}

Result<std::uint64_t> read_u64(const Json& v) {
    if (v.is_number_unsigned()) return v.get<std::uint64_t>();
    return invalid_type(v, "u64");
}

}  // namespace

Json write_plan(const run::Plan& plan) { return run::plan_json(plan); }

Result<run::Plan> read_plan(const Json& value) {
    if (!value.is_object()) return invalid_type(value, "struct Plan");
    run::Plan plan;
    auto member = [&](const char* name) -> const Json* {
        auto it = value.find(name);
        return it == value.end() ? nullptr : &*it;
    };
    // Presence is checked for all five before any type, so the later *member(...) calls never meet
    // a null pointer, and a missing "qubits" is reported ahead of a mistyped "method".
    for (const char* name : {"method", "why", "memory_bytes", "work", "qubits"}) {
        if (member(name) == nullptr) return fail(std::string("missing field `") + name + "`");
    }
    for (auto [name, field] : {std::pair{"method", &plan.method}, std::pair{"why", &plan.why}}) {
        const Json& v = *member(name);
        if (!v.is_string()) return invalid_type(v, "a string");
        *field = v.get<std::string>();
    }
    auto memory = read_u64(*member("memory_bytes"));
    if (!memory) return std::move(memory).take_error();
    plan.memory_bytes = *memory;
    auto work = read_u64(*member("work"));
    if (!work) return std::move(work).take_error();
    plan.work = *work;
    const Json& qubits = *member("qubits");
    if (!qubits.is_number_unsigned()) return invalid_type(qubits, "u32");
    // Compared at 64 bits before the cast: 4294967295 fits, while 4294967296 would wrap to 0.
    if (qubits.get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max()) {
        return fail(invalid_value_text(qubits, "u32"));
    }
    plan.qubits = static_cast<std::uint32_t>(qubits.get<std::uint64_t>());
    // A null target counts as not set, whereas a null "metered" below is refused.
    if (const Json* target = member("target"); target != nullptr && !target->is_null()) {
        plan.target = *target;
    }
    if (const Json* metered = member("metered"); metered != nullptr) {
        if (!metered->is_boolean()) return invalid_type(*metered, "a boolean");
        plan.metered = metered->get<bool>();
    }
    return plan;
}

Result<run::Plan> read_plan_text(std::string_view text) {
    if (const auto fault = strict_json_fault(text); fault && fault->message == "duplicate member") {
        // The fault stands on the opening quote of the repeated name.
        IjsonReader at{text, fault->position, true};
        std::string name;
        IjsonError unused;
        // If the name cannot be read here, the text goes on to the JSON reader.
        if (ijson_read_string(at, name, unused)) return fail("duplicate field `" + name + "`");
    }
    auto value = read_json_text(text);
    if (!value) return std::move(value).take_error();
    return read_plan(*value);
}

}  // namespace vop::desktop
