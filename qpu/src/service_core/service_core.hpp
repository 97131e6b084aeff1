// What the clients of the cloud kinds (sampler-v2, native-turns, prx-circuits) share: a request
// sent with the service's headers and read as JSON with the secrets taken out, the job id a
// submit answers checked once when it is given, and the urls that carry an id. Each client
// keeps only what its service differs in.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "lib/provider_client.hpp"
#include "transport/curl.hpp"

namespace vop::qpu {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// The request with `headers` after its own, sent once and read as JSON; every error has the
// secrets taken out.
ProviderOr<Json> service_exchange(const CurlTransport& transport, HttpRequest request, const HeaderList& headers,
                                  std::span<const std::string> secrets);

// The id member `member` of a submit's answer. An id no url can carry ("", "." or "..") fails
// as an Answer saying that the job is at the provider under an id this system cannot ask
// about, so its record is closed at once instead of left waiting for ever.
ProviderOr<std::string> submitted_job_id(const Json& answer, const std::string& member);

// `prefix` + the id as one path piece + `tail`; an id no url can carry is refused.
ProviderOr<std::string> job_url(const std::string& prefix, const std::string& job, const std::string& tail = "");

// What the three clients answer alike: no estimate, no seed, no cancellation, no qubit names,
// no describe answer and no open-protocol message; a result read as `parse_result` reads it
// without the counts source; every request keeping to the caller's limits.
class ServiceClient : public ProviderClient {
public:
    ServiceClient(CurlTransport transport, std::vector<std::string> secrets)
        : transport_(std::move(transport)), secrets_(std::move(secrets)) {}

    ProviderOr<ProviderResult> result(const std::string& job, const NativeProgram& program, std::uint64_t shots) override;
    ProviderOr<std::optional<ProviderEstimate>> estimate(const NativeProgram&, std::uint64_t) override {
        return std::optional<ProviderEstimate>{};
    }
    ProviderOr<std::string> submit_seeded(const NativeProgram& program, std::uint64_t shots,
                                          std::optional<std::uint64_t>) override {
        return submit(program, shots);
    }
    ProviderStatus cancel(const std::string&) override { return cannot_cancel_error(); }
    bool can_cancel() override { return false; }
    ProviderOr<std::optional<QubitNames>> qubit_names(const NativeProgram&) override { return std::optional<QubitNames>{}; }
    std::optional<Json> describe_answer() override { return std::nullopt; }
    ProviderOr<Json> exchange(const std::string&, const Json&) override { return no_exchange_error(); }
    void limit_requests(const RequestLimits& limits) override { limit_transport(transport_, limits); }

protected:
    CurlTransport transport_;
    std::vector<std::string> secrets_;
};

}  // namespace vop::qpu
