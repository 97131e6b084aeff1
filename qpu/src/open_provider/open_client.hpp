// The provider client of the open kinds (http and process): every operation one exchange of
// the open protocol over the client's own channel, the describe answer read once.
#pragma once

#include <memory>

#include "lib/provider_client.hpp"
#include "open_provider/open_protocol.hpp"

namespace vop::qpu {

// The billing the describe answer's "billing" member states; malformed forms give a Note
// saying what is wrong.
Billing read_open_billing(const Json& describe_answer);

class OpenClient final : public ProviderClient {
public:
    OpenClient(Json settings, std::unique_ptr<ByteChannel> channel);

    ProviderOr<DeviceDescription> describe() override;
    ProviderOr<std::string> submit(const NativeProgram& program, std::uint64_t shots) override;
    ProviderOr<JobStatus> status(const std::string& job) override;
    ProviderOr<ProviderResult> result(const std::string& job, const NativeProgram& program, std::uint64_t shots) override;
    ProviderOr<BillingStatement> billing() override;
    ProviderOr<std::optional<ProviderEstimate>> estimate(const NativeProgram& program, std::uint64_t shots) override;
    ProviderOr<std::string> submit_seeded(const NativeProgram& program, std::uint64_t shots,
                                          std::optional<std::uint64_t> seed) override;
    ProviderStatus cancel(const std::string& job) override;
    bool can_cancel() override;
    std::optional<Json> execution(const NativeProgram&) override { return std::nullopt; }
    ProviderOr<std::optional<QubitNames>> qubit_names(const NativeProgram&) override { return std::optional<QubitNames>{}; }
    ProviderOr<ProviderResult> parse_result(const std::string& job, const NativeProgram& program, std::uint64_t shots,
                                            const std::optional<QubitNames>& names) override;
    std::optional<Json> describe_answer() override;
    ProviderOr<Json> exchange(const std::string& op, const Json& members) override;
    void limit_requests(const RequestLimits& limits) override { channel_->limit(limits); }

    const ByteChannel& channel() const { return *channel_; }

private:
    std::unique_ptr<ByteChannel> channel_;
    OpenProtocol protocol_;
};

}  // namespace vop::qpu
