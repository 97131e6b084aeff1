#include "main/qec_command.hpp"

#include "main/job_request.hpp"
#include "qec/command.hpp"

namespace vop::desktop {

std::string qec_work(const std::string& op, std::string_view args, const UserKey& key) {
    return qec::run_qec(op, args, key.key(), [](std::string_view text) { return parse_job_request(text); });
}

shell::CommandReply qec_command(Caldra& caldra, const CallArgs& args) {
    // The body's own copy of the key, zeroed when this call ends.
    const UserKey key = caldra.signing_key;
    return {true, qec_work(args.text(1), args.text(2), key)};
}

}  // namespace vop::desktop
