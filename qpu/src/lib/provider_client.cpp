/*
 * Supplies the shared refusals of provider clients and fits a request's wait to a command's
 * deadline. When seconds_before_deadline gives nothing, the matching error is
 * deadline_passed_error.
 */
#include "lib/provider_client.hpp"

#include <algorithm>

namespace vop::qpu {

ProviderError cannot_cancel_error() { return ProviderError::unsupported("this client cannot cancel a job"); }

ProviderError no_exchange_error() { return ProviderError::unsupported("this client speaks no open-protocol message"); }

std::optional<std::uint32_t> seconds_before_deadline(std::uint32_t seconds,
                                                     const std::optional<std::chrono::steady_clock::time_point>& deadline) {
    if (!deadline) return seconds;
    // Rounds up, so 0.2 seconds left still allows a wait of 1, and 4.2 seconds left cuts a wait of
    // 30 to 5. A steady clock is unaffected by changes to the system time.
    const auto left = std::chrono::ceil<std::chrono::seconds>(*deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) return std::nullopt;
    // The result is never above the seconds asked for, so it fits 32 bits however far off the
    // deadline is.
    return static_cast<std::uint32_t>(std::min<long long>(seconds, left));
}

ProviderError deadline_passed_error() {
    // Not a transport fault: nothing was sent, so nothing may have reached the provider.
    return ProviderError::configuration(
        "this command's time for its provider requests ran out, and this request was not sent; ask again to go on");
}

}  // namespace vop::qpu
