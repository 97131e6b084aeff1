// The one interface every provider is reached through, whatever its kind, with the records it
// answers: a job's status, its result and the provider's estimate of its cost.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "lib/device.hpp"
#include "lib/provider_error.hpp"
#include "lib/native_names.hpp"

namespace vop::qpu {

struct JobStatus {
    enum class Kind : std::uint8_t { Waiting = 0, Done = 1, Ended = 2 };
    Kind kind = Kind::Waiting;
    std::string state;   // Ended: "failed", "cancelled", ...
    std::string reason;  // Ended, possibly empty
};

struct ProviderResult {
    std::optional<double> energy_kwh;
    std::optional<std::string> calibration;
    std::optional<Money> charge;
    // What the provider says it charged, as written, when that does not read as money.
    std::optional<Json> charge_as_written;
    std::vector<std::uint64_t> counts;  // 2^bits entries
    std::optional<Json> execution;
    std::optional<std::string> counts_source;  // "shots", "vendor_counts", "probabilities"
};

struct ProviderEstimate {
    std::optional<double> seconds;
    std::optional<Money> money;
    std::optional<std::string> unit;
    std::optional<std::string> note;  // at most 400 characters
    bool free = false;
    bool at_least = false;
};

using QubitNames = std::map<std::uint16_t, std::string>;

// Bounds a caller sets on every later request of a client: a shorter wait (a watch with a budget)
// and a smaller answer (what the desktop's memory budget admits to be read).
struct RequestLimits {
    std::optional<std::uint32_t> seconds;
    std::optional<std::size_t> answer_bytes;
    // One deadline for all of a command's requests: each waits no later, none starts after it.
    std::optional<std::chrono::steady_clock::time_point> deadline{};
};

// The wait a request may take: `seconds`, cut to what is left before the deadline (at least
// one second); none when the deadline has passed.
std::optional<std::uint32_t> seconds_before_deadline(std::uint32_t seconds,
                                                     const std::optional<std::chrono::steady_clock::time_point>& deadline);
// The error of a request the deadline stopped before it was sent.
ProviderError deadline_passed_error();

// Used by one thread at a time; owned by the opened provider.
class ProviderClient {
public:
    virtual ~ProviderClient() = default;

    virtual ProviderOr<DeviceDescription> describe() = 0;
    virtual ProviderOr<std::string> submit(const NativeProgram& program, std::uint64_t shots) = 0;
    virtual ProviderOr<JobStatus> status(const std::string& job) = 0;
    virtual ProviderOr<ProviderResult> result(const std::string& job, const NativeProgram& program,
                                              std::uint64_t shots) = 0;
    virtual ProviderOr<BillingStatement> billing() = 0;
    virtual ProviderOr<std::optional<ProviderEstimate>> estimate(const NativeProgram& program, std::uint64_t shots) = 0;
    virtual ProviderOr<std::string> submit_seeded(const NativeProgram& program, std::uint64_t shots,
                                                  std::optional<std::uint64_t> seed) = 0;
    virtual ProviderStatus cancel(const std::string& job) = 0;
    virtual bool can_cancel() = 0;
    virtual std::optional<Json> execution(const NativeProgram& program) = 0;
    virtual ProviderOr<std::optional<QubitNames>> qubit_names(const NativeProgram& program) = 0;
    virtual ProviderOr<ProviderResult> parse_result(const std::string& job, const NativeProgram& program,
                                                    std::uint64_t shots, const std::optional<QubitNames>& names) = 0;
    virtual std::optional<Json> describe_answer() = 0;
    virtual ProviderOr<Json> exchange(const std::string& op, const Json& members) = 0;
    // From now on every request keeps to these: no longer a wait (a watch with a budget of its
    // own), no larger an answer (the desktop's memory budget); a client with nothing to bound
    // ignores them.
    virtual void limit_requests(const RequestLimits& /*limits*/) {}
};

// The answers of a client that cannot cancel and speaks no open-protocol message.
ProviderError cannot_cancel_error();
ProviderError no_exchange_error();

}  // namespace vop::qpu
