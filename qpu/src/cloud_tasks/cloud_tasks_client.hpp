// The client of the cloud task service: its device read once from the service's document,
// tasks submitted, polled and cancelled, and results read from the user's own bucket. Every
// request is signed with SigV4. Used by one thread at a time.
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>

#include "cloud_tasks/cloud_device.hpp"
#include "cloud_tasks/task_documents.hpp"
#include "lib/provider_client.hpp"
#include "registry/credentials.hpp"
#include "registry/provider_list.hpp"
#include "transport/curl.hpp"

namespace vop::qpu {

// The current UTC time as YYYYMMDD'T'HHMMSS'Z'.
std::string amz_date_text();
// The region of an ARN arn:{partition}:braket:{region}:{account}:rodavar-task/..., or nothing.
std::optional<std::string> task_region(const std::string& task_id);

class CloudTasksClient final : public ProviderClient {
public:
    CloudTasksClient(CurlTransport transport, SigningKeys keys, std::string region, std::string device, std::string bucket)
        : transport_(std::move(transport)), keys_(std::move(keys)), region_(std::move(region)), device_(std::move(device)),
          bucket_(std::move(bucket)) {}

    ProviderOr<DeviceDescription> describe() override;
    ProviderOr<std::string> submit(const NativeProgram& program, std::uint64_t shots) override;
    ProviderOr<JobStatus> status(const std::string& job) override;
    ProviderOr<ProviderResult> result(const std::string& job, const NativeProgram& program, std::uint64_t shots) override;
    ProviderOr<BillingStatement> billing() override;
    ProviderOr<std::optional<ProviderEstimate>> estimate(const NativeProgram& program, std::uint64_t shots) override;
    ProviderOr<std::string> submit_seeded(const NativeProgram& program, std::uint64_t shots,
                                          std::optional<std::uint64_t> seed) override;
    ProviderStatus cancel(const std::string& job) override;
    bool can_cancel() override { return true; }
    std::optional<Json> execution(const NativeProgram& program) override;
    ProviderOr<std::optional<QubitNames>> qubit_names(const NativeProgram& program) override;
    ProviderOr<ProviderResult> parse_result(const std::string& job, const NativeProgram& program, std::uint64_t shots,
                                            const std::optional<QubitNames>& names) override;
    std::optional<Json> describe_answer() override { return std::nullopt; }
    ProviderOr<Json> exchange(const std::string&, const Json&) override { return no_exchange_error(); }
    void limit_requests(const RequestLimits& limits) override { limit_transport(transport_, limits); }

    ProviderOr<CloudDevice> read_cloud_device();
    ProviderOr<TaskBody> task_request_body(const NativeProgram& program, std::uint64_t shots);

    void set_prefix(std::string prefix) { prefix_ = std::move(prefix); }
    void set_basis(std::optional<NativeBasis> basis) { basis_ = basis; }
    const std::optional<NativeBasis>& basis() const { return basis_; }
    const std::string& prefix() const { return prefix_; }
    // Tests fix the signing time; by default the system clock.
    void set_clock(std::function<std::string()> clock) { clock_ = std::move(clock); }

private:
    std::string task_base(const std::string& region) const;
    ProviderOr<Json> task_request(HttpRequest request, const std::string& region);
    ProviderOr<Json> task_answer(const std::string& task_id);

    CurlTransport transport_;
    SigningKeys keys_;
    std::string region_, device_, bucket_;
    std::string prefix_ = "vop-quantum";
    std::optional<NativeBasis> basis_;
    std::optional<CloudDevice> device_cache_;
    std::set<std::string> submitted_;
    std::function<std::string()> clock_ = amz_date_text;
};

// The region, then the bucket, checked; a failure is Configuration with the check's message.
ProviderOr<CloudTasksClient> new_cloud_tasks_client(CurlTransport transport, SigningKeys keys, std::string region,
                                                    std::string device, std::string bucket);

struct BuiltCloudTasks {
    std::unique_ptr<CloudTasksClient> client;
    SigningKeys keys;
};
// From the list entry, the resolved credential (id:secret[:token]) or the AWS_ variables, and
// the VOP_QPU_TASKS_ settings. Configuration failures are given as their display.
Result<BuiltCloudTasks> build_cloud_tasks_client(const ProviderEntry& entry, const std::optional<std::string>& credential,
                                                 CurlTransport transport);

}  // namespace vop::qpu
