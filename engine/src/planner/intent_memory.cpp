/*
 * Sizes the memory for checking a job's intents. intent_check_memory reads the list and keeps the
 * largest figure; intent_memory works out each one, planning a sampled intent's re-run and
 * computing the others from state sizes.
 */
#include "planner/intent_memory.hpp"

#include <algorithm>

#include "planner/planner.hpp"
#include "job/intent.hpp"
#include "job/intent_rerun.hpp"

namespace vop::planner {
namespace {

constexpr std::uint64_t reserve_bytes = 268435456;  // 256 MiB beside every state
constexpr std::uint64_t ladder_bytes = 67108864;    // 64 MiB beside the equivalence ladder's states

// 16 bytes an amplitude over 2^e amplitudes, and one thirty-second more.
std::uint64_t state_bytes(std::uint32_t e) {
    // For e = 20 this is 16777216 + 524288 = 17301504 bytes. The shift would overflow from e = 60;
    // the calls below stay at 40 or less.
    const std::uint64_t b = std::uint64_t{16} << e;
    return b + b / 32;
}

}  // namespace

std::uint64_t intent_memory(const registry::Registry& registry, const Json& intent, const Json& request, bool noisy,
                            std::uint32_t qubits, std::uint64_t job_bytes) {
    std::uint64_t figure = 0;
    if (intent.is_object() && intent.contains("sampled")) {
        const Json* qasm = request.is_object() && request.contains("qasm") ? &request["qasm"] : nullptr;
        const std::string text = qasm != nullptr && qasm->is_string() ? qasm->get<std::string>() : std::string();
        auto plan = plan_request(registry, verdict::rerun_request(intent, request, text), job_bytes);
        figure = plan ? plan->memory_bytes : 0;
    } else if (intent.is_object() && intent.contains("distribution")) {
        if (noisy) {
            // A density matrix of n qubits has 2^(2n) entries, hence the doubled exponent. The cap
            // holds the shift in range, so from 20 qubits up the figure no longer grows.
            figure = state_bytes(static_cast<std::uint32_t>(std::min<std::uint64_t>(2 * std::uint64_t{qubits}, 40))) + reserve_bytes;
        } else if (qubits <= 26) {
            // Above 26 qubits the figure stays 0.
            figure = state_bytes(qubits) + reserve_bytes;
        }
    } else {
        figure = 2 * state_bytes(std::min<std::uint32_t>(qubits, 22)) + ladder_bytes;
    }
    // Zero rather than the budget itself, so an intent that cannot fit never sets the maximum.
    return figure > job_bytes ? 0 : figure;
}

Result<std::uint64_t> intent_check_memory(const registry::Registry& registry, const Json& request, bool noisy,
                                          std::uint32_t qubits, std::uint64_t job_bytes) {
    if (!request.is_object() || !request.contains("intent") || request["intent"].is_null()) return std::uint64_t{0};
    auto intents = verdict::read_intents(request["intent"]);
    if (!intents) return std::move(intents).take_error();
    std::uint64_t most = 0;
    for (const Json& intent : *intents) {
        most = std::max(most, intent_memory(registry, intent, request, noisy, qubits, job_bytes));
    }
    return most;
}

}  // namespace vop::planner
