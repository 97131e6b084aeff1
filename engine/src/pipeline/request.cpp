/*
 * Turns a compile request into its result document. The steps run in a fixed order, from number
 * checks through the program, the options and the pass list to the compile, and the first one to
 * fail ends the request with its error. The pass records in the compiled document are then read
 * back to find which registry components took part.
 */
#include "pipeline/request.hpp"

#include <vector>

#include "compile/program_text.hpp"
#include "pipeline/job.hpp"
#include "registry/stamp.hpp"

namespace vop {

using Json = nlohmann::ordered_json;

Result<Json> compile_request(const Json& request) { return compile_request(request, registry::builtin_registry()); }

Result<Json> compile_request(const Json& request, const registry::Registry& registry) {
    if (auto numbers = check_receipt_numbers(request); !numbers) return fail(numbers.error());
    const auto text = request.is_object() ? request.find("qasm") : request.end();
    // On a request that is not an object, text is only a placeholder iterator, so the is_object
    // test has to come before it is compared or read.
    if (!request.is_object() || text == request.end() || !text->is_string()) {
        return fail("give \"qasm\": the program");
    }
    auto program = program_from_qasm(text->get_ref<const std::string&>());
    if (!program) return std::move(program).take_error();
    auto options = read_compile_options(request);
    if (!options) return std::move(options).take_error();
    const auto passes_at = request.find("passes");
    // A null pointer tells read_pass_list that the request has no "passes" member.
    auto extra = read_pass_list(registry.passes, passes_at != request.end() ? &*passes_at : nullptr);
    if (!extra) return std::move(extra).take_error();
    auto compiled = compile_program(registry.passes, *program, *options, *extra);
    if (!compiled) return std::move(compiled).take_error();
    CompileOutcome& outcome = *compiled;

    Json result = Json::object();
    result["ok"] = true;
    result["options"] = compile_options_json(*options);
    result["qasm"] = outcome.qasm;
    result["certificate"] = outcome.document;
    if (options->stages) result["stages"] = stages_json(outcome.stages);
    stamp_engine(result, "vop.rodavar.compile-result/1");

    std::vector<const registry::Component*> used;
    auto add = [&](const registry::Component* entry) {
        // A pass that ran twice is listed once, and a name the registry does not know is skipped.
        if (entry != nullptr && !component_listed(*entry, used)) used.push_back(entry);
    };
    add(registry::find_component(registry, registry::ComponentKind::FrontEnd, "qasm"));
    for (const Json& record : outcome.document["passes"]) {
        const Json& name = record["pass"];
        if (name.is_string()) {
            add(registry::find_component(registry, registry::ComponentKind::Pass, name.get_ref<const std::string&>()));
        }
    }
    // One registered component is enough to list everything used, built-in entries included. When
    // none is registered, the result has no "components" member.
    for (const registry::Component* entry : used) {
        if (entry->origin == registry::ComponentOrigin::Registered) {
            result["components"] = list_components(used);
            break;
        }
    }
    return result;
}

Json stages_json(std::span<const std::pair<std::string, std::string>> stages) {
    Json out = Json::array();
    for (const auto& [pass, qasm] : stages) out.push_back(Json{{"pass", pass}, {"qasm", qasm}});
    return out;
}

}  // namespace vop
