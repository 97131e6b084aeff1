// The client of the native-gate ion service: programs in gpi, gpi2 and zz written as the
// service's own circuit with angles in turns, their status, and the service's probability
// table turned into counts over the program's bits. It keeps no state.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "lib/provider_client.hpp"
#include "registry/provider_list.hpp"
#include "service_core/service_core.hpp"
#include "transport/curl.hpp"

namespace vop::qpu {

inline constexpr const char* kTurnsDefaultBase = "https://api.ionq.co/v0.4";

struct TurnsSettings {
    std::string api_key;
    std::string backend = "simulator";
    std::string base_url = kTurnsDefaultBase;
    std::optional<std::string> noise;
};

class NativeTurnsClient final : public ServiceClient {
public:
    NativeTurnsClient(CurlTransport transport, TurnsSettings settings)
        : ServiceClient(std::move(transport), {settings.api_key}), s_(std::move(settings)) {}

    ProviderOr<DeviceDescription> describe() override;
    ProviderOr<std::string> submit(const NativeProgram& program, std::uint64_t shots) override;
    ProviderOr<JobStatus> status(const std::string& job) override;
    ProviderOr<BillingStatement> billing() override;
    std::optional<Json> execution(const NativeProgram& program) override;
    ProviderOr<ProviderResult> parse_result(const std::string& job, const NativeProgram& program, std::uint64_t shots,
                                            const std::optional<QubitNames>& names) override;

    ProviderOr<Json> turns_job_body(const NativeProgram& program, std::uint64_t shots) const;

private:
    ProviderOr<Json> send(HttpRequest request) const;

    TurnsSettings s_;
};

struct BuiltTurns {
    std::unique_ptr<NativeTurnsClient> client;
    std::string api_key;
};
Result<BuiltTurns> build_turns_client(const ProviderEntry& entry, const std::optional<std::string>& credential,
                                      CurlTransport transport);

}  // namespace vop::qpu
