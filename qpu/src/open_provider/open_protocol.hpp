// The open provider protocol "vop.rodavar.provider/1": the message envelope with the entry's
// settings last, the answer envelope, and the checks on each operation's answer.
#pragma once

#include <optional>
#include <string>

#include "lib/device.hpp"
#include "lib/provider_client.hpp"
#include "transport/curl.hpp"

namespace vop::qpu {

inline constexpr const char* kOpenProtocol = "vop.rodavar.provider/1";

// What an open client talks through: its entry's settings, its channel, and the first
// successful describe answer.
struct OpenProtocol {
    Json settings = Json::object();
    ByteChannel* channel = nullptr;
    std::optional<Json> described;
};

// The answer object of an answer with "ok": true.
ProviderOr<Json> open_protocol_exchange(OpenProtocol& protocol, const std::string& op, const Json& members);
// Asked once; a failure keeps nothing, so the next call asks again.
ProviderOr<Json> open_protocol_describe(OpenProtocol& protocol);

// The members of "estimate" and "submit" (with "seed" only when given).
Json program_members(const NativeProgram& program, std::uint64_t shots, std::optional<std::uint64_t> seed);
Json job_members(const std::string& job);

// No estimate when the provider answers "unsupported".
ProviderOr<std::optional<ProviderEstimate>> read_estimate_answer(ProviderOr<Json> answer);
ProviderOr<std::string> read_submit_answer(const Json& answer);
ProviderOr<JobStatus> read_status_answer(const Json& answer);
// "unsupported" becomes the Unsupported variant with the provider's message.
ProviderStatus read_cancel_answer(ProviderOr<Json> answer);
ProviderOr<DeviceDescription> read_describe_answer(const Json& answer);

}  // namespace vop::qpu
