#include "main/study_command.hpp"

#include "main/arguments.hpp"
#include "study/command.hpp"

namespace vop::desktop {

shell::CommandReply study_body(Caldra& caldra, const CallArgs& args) {
    auto answer = study::study_command(args.text(1), args.text(2), caldra.signing_key.key());
    if (!answer) return {true, error_reply(answer.error())};
    return {true, std::move(answer).value()};
}

}  // namespace vop::desktop
