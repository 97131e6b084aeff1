// Binding a job's parameters to its program text.
#include <cmath>
#include <map>

#include "catalog/job_params.hpp"
#include "json/json_write.hpp"
#include "qasm/lex.hpp"
#include "qasm/unroll.hpp"
#include "qasm/unroll/coded_message.hpp"

namespace vop {

namespace {

Error refused(std::string message) { return fail(qasm::with_code("J050", std::move(message))); }

bool finite_number(const nlohmann::ordered_json& value) {
    return value.is_number() && std::isfinite(value.get<double>());
}

}  // namespace

// The search is for the bare letters, so "input" inside a comment or a longer name also gives
// false. That only sends bind_params on to read the declarations; false does not mean that
// something will be bound.
bool binds_nothing(std::string_view text, const nlohmann::ordered_json* params) {
    const bool none = params == nullptr || params->is_null() || (params->is_object() && params->empty());
    return none && text.find("input") == std::string_view::npos;
}

Result<std::string> bind_params(std::string_view text, const nlohmann::ordered_json* params) {
    static const nlohmann::ordered_json empty = nlohmann::ordered_json::object();
    if (params == nullptr || params->is_null()) params = &empty;
    if (!params->is_object()) {
        return refused("\"params\" is an object: each parameter's name and its value, as {\"theta\": 0.3}");
    }
    // No parameters and no input declared: the text stands as written, whatever its tokens.
    if (binds_nothing(text, params)) return std::string(text);
    // A text whose declarations cannot be read goes back unchanged even when parameters were
    // given, so its error is left to whatever reads the program next.
    auto declarations = qasm::qasm_input_declarations(text);
    if (!declarations) return std::string(text);
    if (declarations->empty() && params->empty()) return std::string(text);
    if (params->size() > 1024) {
        return refused(std::to_string(params->size()) + " params; a job binds at most 1024");
    }
    qasm::FloatInputs values;
    for (auto it = params->begin(); it != params->end(); ++it) {
        const std::string& name = it.key();
        bool declared = false;
        for (const auto& d : *declarations) declared = declared || d.name == name;
        if (!declared) {
            // The integer inputs are looked up only once a name is known to be undeclared, and
            // only to choose the message. If that lookup fails too, the general refusal below is
            // given.
            const auto integers = qasm::integer_inputs(text);
            bool integer = false;
            if (integers) {
                for (const auto& n : *integers) integer = integer || n == name;
            }
            if (integer) {
                return refused("params: `" + name +
                               "` is an integer input, a generator's size, not a parameter: the program is written out "
                               "at it first (\"inputs\" on the MCP tools, --input on the command line), or swept");
            }
            return refused("params: the program declares no parameter `" + name + "` (`input float " + name +
                           ";` or `input angle " + name + ";`) [Q114]");
        }
        // A null value is refused here, unlike a null "params", which counts as empty. Infinity
        // and not-a-number are refused before they can be written into the text as constants.
        if (!finite_number(it.value())) {
            return refused("params: `" + name + "` takes a finite number, not " + quoted_json_value(it.value()));
        }
        values[name] = it.value().get<double>();
    }
    // Each key in `values` is a declared name by now, so what is left to find is a declaration
    // without a value. With theta and phi declared and {"theta": 0.3} given, phi is refused; the
    // first one missing in declaration order is named.
    for (const auto& d : *declarations) {
        if (values.count(d.name) == 0) {
            return refused("the program's parameter `" + d.name + "` (`input " + d.type + " " + d.name +
                           ";`) has no value: give it in \"params\", as {\"" + d.name + "\": 0.5}, or sweep it [Q114]");
        }
    }
    auto bound = qasm::qasm_bind_inputs(text, values);
    // The binder's own message is wrapped again so that this failure carries the same code as the
    // others.
    if (!bound) return refused(bound.error());
    return std::move(bound).value();
}

}  // namespace vop
