// The client of the sampler service: the API key exchanged at the token service for a bearer
// token kept until a minute before it expires, one sampler job per program in the backend's
// own gates, its status, and its samples counted over the program's bits. Every token it gets
// is one of its secrets at once, so no answer it passes on shows it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "lib/provider_client.hpp"
#include "registry/provider_list.hpp"
#include "service_core/service_core.hpp"
#include "transport/curl.hpp"

namespace vop::qpu {

inline constexpr const char* kSamplerDefaultBase = "https://quantum.cloud.ibm.com/api/v1";
inline constexpr const char* kSamplerDefaultIam = "https://iam.cloud.ibm.com/identity/token";

// Whole seconds since 1970 on the system clock; 0 before it.
std::uint64_t unix_seconds();

// One sample "0x" + optional '+' + hexadecimal digits, within 64 bits.
std::optional<std::uint64_t> read_hex_sample(std::string_view text);
// The results answer's samples counted over `bits` classical bits.
ProviderOr<std::vector<std::uint64_t>> read_sample_counts(const Json& answer, unsigned bits);
// The pairs of a backend configuration's cz gate, else of its own "coupling_map".
ProviderOr<std::vector<targets::PlacePair>> read_backend_coupling(const Json& configuration);

struct SamplerSettings {
    std::string api_key, crn, backend;
    std::string base_url = kSamplerDefaultBase;
    std::string iam_url = kSamplerDefaultIam;
};

class SamplerClient final : public ServiceClient {
public:
    SamplerClient(CurlTransport transport, SamplerSettings settings)
        : ServiceClient(std::move(transport), {settings.api_key}), s_(std::move(settings)) {}

    ProviderOr<DeviceDescription> describe() override;
    ProviderOr<std::string> submit(const NativeProgram& program, std::uint64_t shots) override;
    ProviderOr<JobStatus> status(const std::string& job) override;
    ProviderOr<BillingStatement> billing() override;
    std::optional<Json> execution(const NativeProgram& program) override;
    ProviderOr<ProviderResult> parse_result(const std::string& job, const NativeProgram& program, std::uint64_t shots,
                                            const std::optional<QubitNames>& names) override;

    // The four service headers appended after the request's own, a token exchanged first when
    // the kept one expires within a minute.
    ProviderOr<HttpRequest> authorize_sampler_request(HttpRequest request);
    Json sampler_job_body(const NativeProgram& program, std::uint64_t shots) const;

    void set_clock(std::function<std::uint64_t()> clock) { clock_ = std::move(clock); }
    const std::vector<std::string>& secrets() const { return secrets_; }

private:
    ProviderOr<Json> send(HttpRequest request);

    SamplerSettings s_;
    std::function<std::uint64_t()> clock_ = unix_seconds;
    std::optional<std::pair<std::string, std::uint64_t>> token_;  // token, expiry
};

struct BuiltSampler {
    std::unique_ptr<SamplerClient> client;
    std::string api_key;
};
// The key from the credential or VOP_QPU_SAMPLER_API_KEY, then crn, backend, the endpoint and
// iam; the two urls must be https, or http to this machine.
Result<BuiltSampler> build_sampler_client(const ProviderEntry& entry, const std::optional<std::string>& credential,
                                          CurlTransport transport);

}  // namespace vop::qpu
