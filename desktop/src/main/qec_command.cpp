#include "main/qec_command.hpp"

#include "main/arguments.hpp"
#include "main/job_request.hpp"
#include "qec/command.hpp"

namespace vop::desktop {

std::string qec_work(const std::string& op, std::string_view args, const UserKey& key, const qec::QecBounds& bounds) {
    return qec::run_qec(
        op, args, key.key(), [](std::string_view text) { return parse_job_request(text); }, bounds);
}

shell::CommandReply qec_command(Caldra& caldra, const CallArgs& args) {
    // The body's own copies of the key (zeroed when this call ends) and of the board.
    const UserKey key = caldra.signing_key;
    const auto board = caldra.running;
    BoardEntry entry(*board);
    const qec::QecBounds bounds{caldra.job_bytes, [&entry] { return entry.cancelled(); }};
    std::string answer = qec_work(args.text(1), args.text(2), key, bounds);
    // A cancel that came after the last shot still discards the answer, as it does a run's.
    if (entry.leave()) return {true, error_reply(qec::cancelled_message)};
    return {true, std::move(answer)};
}

}  // namespace vop::desktop
