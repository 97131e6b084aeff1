// What the cloud task service is sent and gives back: the OpenQASM 3 text of a native program
// (a register of qubits for a simulator, physical qubits in a verbatim box for a processor),
// the task request body with its client token, and the result document read into counts.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "cloud_tasks/cloud_device.hpp"
#include "lib/native_names.hpp"
#include "lib/provider_error.hpp"

namespace vop::qpu {

// m/2^k as "m*pi/2^(k-1)"; the zero turn as "0".
std::string angle_text(Dyadic turn);
ProviderOr<std::string> write_task_program(const NativeProgram& program, const CloudDevice& device);

// SHA-256 of the bytes, the process id and the clock's nanoseconds, as 8-4-4-4-12 hex.
std::string client_token(std::string_view bytes);

struct TaskBody {
    Json body;  // "action", "clientToken", "deviceArn", "outputS3Bucket", "outputS3KeyPrefix", "shots"
    bool verbatim = false;
};

struct TaskPlace {
    std::string device_arn, bucket, prefix;
};
ProviderOr<TaskBody> task_request_body(const CloudDevice& device, const TaskPlace& place, const NativeProgram& program,
                                       std::uint64_t shots);

struct TaskCounts {
    std::vector<std::uint64_t> counts;
    std::string source;  // "shots" or "probabilities"
};
// labels: the device label of each measured bit, in bit order.
ProviderOr<TaskCounts> read_task_result(const Json& document, std::span<const std::uint64_t> labels, unsigned bits,
                                        std::uint64_t shots);

}  // namespace vop::qpu
