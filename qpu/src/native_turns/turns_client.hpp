// The client of the native-gate ion service: programs in gpi, gpi2 and zz written as the
// service's own circuit with angles in turns, their status, and the service's probability
// table turned into counts over the program's bits. It keeps no state.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "lib/provider_client.hpp"
#include "registry/provider_list.hpp"
#include "transport/curl.hpp"

namespace vop::qpu {

inline constexpr const char* kTurnsDefaultBase = "https://api.ionq.co/v0.4";

struct TurnsSettings {
    std::string api_key;
    std::string backend = "simulator";
    std::string base_url = kTurnsDefaultBase;
    std::optional<std::string> noise;
};

class NativeTurnsClient final : public ProviderClient {
public:
    NativeTurnsClient(CurlTransport transport, TurnsSettings settings)
        : transport_(std::move(transport)), s_(std::move(settings)), secrets_{s_.api_key} {}

    ProviderOr<DeviceDescription> describe() override;
    ProviderOr<std::string> submit(const NativeProgram& program, std::uint64_t shots) override;
    ProviderOr<JobStatus> status(const std::string& job) override;
    ProviderOr<ProviderResult> result(const std::string& job, const NativeProgram& program, std::uint64_t shots) override;
    ProviderOr<BillingStatement> billing() override;
    ProviderOr<std::optional<ProviderEstimate>> estimate(const NativeProgram&, std::uint64_t) override {
        return std::optional<ProviderEstimate>{};
    }
    ProviderOr<std::string> submit_seeded(const NativeProgram& program, std::uint64_t shots,
                                          std::optional<std::uint64_t>) override {
        return submit(program, shots);
    }
    ProviderStatus cancel(const std::string&) override { return cannot_cancel_error(); }
    bool can_cancel() override { return false; }
    std::optional<Json> execution(const NativeProgram& program) override;
    ProviderOr<std::optional<QubitNames>> qubit_names(const NativeProgram&) override { return std::optional<QubitNames>{}; }
    ProviderOr<ProviderResult> parse_result(const std::string& job, const NativeProgram& program, std::uint64_t shots,
                                            const std::optional<QubitNames>& names) override;
    std::optional<Json> describe_answer() override { return std::nullopt; }
    ProviderOr<Json> exchange(const std::string&, const Json&) override { return no_exchange_error(); }
    void limit_requests(const RequestLimits& limits) override { limit_transport(transport_, limits); }

    ProviderOr<Json> turns_job_body(const NativeProgram& program, std::uint64_t shots) const;

private:
    ProviderOr<Json> send(HttpRequest request) const;

    CurlTransport transport_;
    TurnsSettings s_;
    std::vector<std::string> secrets_;
};

struct BuiltTurns {
    std::unique_ptr<NativeTurnsClient> client;
    std::string api_key;
};
Result<BuiltTurns> build_turns_client(const ProviderEntry& entry, const std::optional<std::string>& credential,
                                      CurlTransport transport);

}  // namespace vop::qpu
