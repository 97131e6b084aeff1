#include "main/pulse_command.hpp"

#include "main/job_request.hpp"
#include "pulse/operations.hpp"

namespace vop::desktop {

std::string pulse_work(const std::string& op, std::string_view args, const UserKey& key) {
    return pulse::run_pulse_command(key.key(), op, args, [](std::string_view text) { return parse_job_request(text); });
}

shell::CommandReply pulse_command(Caldra& caldra, const CallArgs& args) {
    // The body's own copy of the key, zeroed when this call ends.
    const UserKey key = caldra.signing_key;
    return {true, pulse_work(args.text(1), args.text(2), key)};
}

}  // namespace vop::desktop
