/*
 * Gives the job check a function that compiles a job's program: the options are read first, then
 * the extra pass names, then the pipeline runs over the built-in registry, and the first failure
 * ends it.
 */
#include "pipeline/job_services.hpp"

#include "catalog/catalog.hpp"
#include "pipeline/job.hpp"

namespace vop::pipeline {

namespace {

Result<CompileOutcome> compile_for_job(const Json& compile, const qasm::Program& program) {
    auto options = read_compile_options(compile);
    if (!options) return fail(run::compile_message(options.error()));
    const registry::Registry& registry = registry::builtin_registry();
    const Json* passes = nullptr;
    if (compile.is_object()) {
        const auto found = compile.find("passes");
        // Stays null when the member is absent, which read_pass_list takes as no extra passes.
        if (found != compile.end()) passes = &*found;
    }
    auto extra = read_pass_list(registry.passes, passes);
    if (!extra) return std::move(extra).take_error();
    auto compiled = compile_program(registry.passes, program, *options, *extra);
    if (!compiled) return fail(run::compile_message(compiled.error()));
    return compiled;
}

}  // namespace

void install_job_services() {
    run::install_job_services([](run::JobServices& services) { services.compile = compile_for_job; });
}

}  // namespace vop::pipeline
