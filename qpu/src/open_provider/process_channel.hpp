// The open protocol over a program on the user's computer: started on the first exchange and
// kept running, one JSON line in on its standard input per message, the next line of its output
// the answer. It sees the user's environment less the system's provider variables, and its own
// credential only.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "transport/curl.hpp"

namespace vop::qpu {

// The environment a provider's program starts with: no "VOP_QPU_*" nor "VOP_PROVIDER_*", and
// VOP_PROVIDER_CREDENTIAL only when there is a credential.
std::vector<std::string> provider_environment(const std::optional<std::string>& credential);

struct RunningProvider;

class ProcessChannel final : public ByteChannel {
public:
    ProcessChannel(std::vector<std::string> command, std::optional<std::string> credential,
                   std::chrono::seconds timeout = std::chrono::seconds(120),
                   std::size_t max_answer_bytes = kMostAnswerBytes);
    ~ProcessChannel() override;
    ProcessChannel(const ProcessChannel&) = delete;
    ProcessChannel& operator=(const ProcessChannel&) = delete;

    ProviderOr<Json> exchange(const Json& message) override;
    std::string locator() const override;
    void limit(const RequestLimits& limits) override;

private:
    ProviderOr<Json> exchange_locked(const Json& message);
    ProviderStatus start();

    std::vector<std::string> command_;
    std::optional<std::string> credential_;
    std::chrono::seconds timeout_;
    std::optional<std::chrono::steady_clock::time_point> deadline_;
    std::size_t max_answer_bytes_;
    std::mutex lock_;
    std::unique_ptr<RunningProvider> running_;
};

}  // namespace vop::qpu
