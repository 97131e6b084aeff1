#include "planner/method_routes.hpp"

#include "core/double_text.hpp"
#include "json/json_write.hpp"
#include "qasm/unroll/coded_message.hpp"
#include "registry/registry.hpp"

namespace vop::planner {

Result<run::Plan> plan_with_method(const run::RunMethod& method, const run::RunInput& input) {
    if (input.job == nullptr) return fail("internal: this method reads its own program, and the job was not read");
    const std::string name = method.name();
    if (input.job->noise && !method.models_noise()) return fail(qasm::with_code("J061", name + " does not model noise"));
    auto plan = method.plan(input);
    if (!plan) return plan;
    if (plan->method != name) {
        return fail(qasm::with_code("J064", "the method " + name + " planned the job for another method, " + plan->method));
    }
    const registry::Registry& registry = input.registry != nullptr ? *input.registry : registry::builtin_registry();
    for (const run::NoiseChannelUse& use : input.noise_channel_uses) {
        if (use.index >= registry.channels.size() || registry.channels[use.index].channel == nullptr) {
            return fail("internal: the job's noise names a channel the registry does not hold");
        }
        const noise::ChannelModel model = method.channel_model(*registry.channels[use.index].channel);
        if (!model.modelled) return fail(qasm::with_code("J061", model.sentence));
    }
    return plan;
}

std::string memory_why(std::uint64_t memory_bytes, std::uint64_t job_bytes) {
    constexpr std::uint64_t exact_below = std::uint64_t{1} << 53;
    const std::string memory = memory_bytes < exact_below ? std::to_string(memory_bytes)
                                                          : compact_json_text(Json(static_cast<double>(memory_bytes)));
    return "it takes " + memory + " bytes, and a job here takes at most " +
           double_plain_text(static_cast<double>(job_bytes));
}

Status check_plan_memory(const run::Plan& plan, std::uint64_t job_bytes) {
    if (plan.memory_bytes <= job_bytes) return {};
    return fail(plan.method + ": " + memory_why(plan.memory_bytes, job_bytes));
}

}  // namespace vop::planner
