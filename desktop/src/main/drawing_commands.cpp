// The drawing commands, the step debugger and the route finder: the arguments the table read, handed to the
// engine's bodies as the object the page sent; a body's failure is the error object.
#include "debug/command.hpp"
#include "draw/commands.hpp"
#include "main/dispatcher.hpp"
#include "shortcuts/command.hpp"

namespace vop::desktop {

namespace {

using shell::CommandReply;

CommandReply text_answer(const Result<std::string>& answer) {
    if (!answer) return {true, error_reply(answer.error())};
    return {true, *answer};
}

}  // namespace

CommandReply draw_body(Caldra&, const CallArgs& args) {
    return text_answer(draw::draw_command(Json{{"qasm", args.text(0)}, {"width", args.number(1)}}));
}

CommandReply layout_body(Caldra&, const CallArgs& args) {
    return text_answer(draw::layout_command(Json{{"qasm", args.text(0)}}));
}

CommandReply picture_body(Caldra&, const CallArgs& args) {
    return text_answer(draw::picture_command(Json{{"qasm", args.text(0)}, {"format", args.text(1)}}));
}

CommandReply visual_edit_body(Caldra&, const CallArgs& args) {
    return text_answer(draw::visual_edit_command(Json{{"qasm", args.text(0)}, {"edit", args.text(1)}}));
}

CommandReply debug_body(Caldra&, const CallArgs& args) {
    auto answer = debug::debug_work(Json{{"name", args.text(0)}, {"args", args.text(1)}});
    if (!answer) return {true, error_reply(answer.error())};
    return {true, compact_json_text(*answer)};
}

CommandReply shortcuts_body(Caldra&, const CallArgs& args) {
    return {true, shortcuts::shortcuts_reply(Json{{"qasm", args.text(0)}, {"thorough", args.flag(1)}})};
}

}  // namespace vop::desktop
