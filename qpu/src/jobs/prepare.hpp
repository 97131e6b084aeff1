// A provider job made ready to send, with nothing sent: the request checked, the device read as
// a target, the program compiled for its native gates (a layout chosen on the target, or the
// compiler's own) and checked here by simulation, the price read and the rule of confirmation
// applied, and the dry-run document that tells the user all of it. Every provider or compile
// failure that ends it reaches the user with the provider's credentials taken out.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "jobs/member.hpp"
#include "jobs/records.hpp"
#include "planner/provider_request.hpp"
#include "registry/open_provider.hpp"

namespace vop::qpu {

struct PreparedJob {
    planner::ProviderRequest request;
    std::optional<QubitNames> qubit_names;
    ProviderMember member;
    KeptEstimate estimate;
    NativeProgram compiled;
    BillingStatement described;
    std::string cost_line;  // "free" or "not free: ..."
    std::string entry_record;
    Json dry_run;
    Json placement;
    std::optional<Json> execution;
    Json planner_record;  // filled by the planner after preparation
    bool free = false;
    bool can_cancel = false;
};

std::string redact_message(std::span<const std::string> credentials, std::string message);
std::string redact_failure(std::span<const std::string> credentials, const ProviderError& failure);

// The placement record's reason and the compiled program by the compiler's own layout.
struct OwnLayout {
    NativeProgram compiled;
    Json placement;
};
ProviderOr<OwnLayout> compile_own_layout(const ProviderMember& member, const planner::ProviderRequest& request,
                                         const std::string& reason);

// The cost line of an estimate and a billing statement, and whether the run is free.
struct CostDecision {
    std::string cost_line;
    std::string confirm;
    bool free = false;
};
CostDecision decide_cost(const KeptEstimate& estimate, const Billing& billing);

// Compiling for a device keeps route tables of four bytes for each pair of places and walks
// every coupling from every place: past 8,192 places, or 2^31 places times couplings (about
// 1,400 places all connected), a device is refused with a message before any of it is built.
inline constexpr std::uint64_t kMostCompiledPlaces = 8192;
inline constexpr std::uint64_t kMostCompileSteps = std::uint64_t{1} << 31;
std::optional<std::string> device_past_compile_bounds(const DeviceDescription& device);

// Refuses a device past the bounds above first of all.
Result<PreparedJob> prepare_provider_job(OpenedProvider& provider, const ProviderMember& member, const Json& request);

}  // namespace vop::qpu
