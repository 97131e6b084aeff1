#include "main/study_command.hpp"

#include "main/arguments.hpp"
#include "study/command.hpp"

namespace vop::desktop {

// The measures run on the blocking pool with a record on the run board, so `cancel` ends them;
// the other operations answer at once on the window's thread.
shell::CommandReply study_body(Caldra& caldra, const CallArgs& args) {
    const UserKey key = caldra.signing_key;
    const auto board = caldra.running;
    BoardEntry entry(*board);
    auto answer = study::study_command(args.text(1), args.text(2), key.key(), [&entry] { return entry.cancelled(); });
    if (entry.leave()) return {true, error_reply(stopped_message)};
    if (!answer) return {true, error_reply(answer.error())};
    return {true, std::move(answer).value()};
}

}  // namespace vop::desktop
