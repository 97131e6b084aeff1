#include "main/dispatcher.hpp"

#include <algorithm>
#include <memory>

#include "shell/blocking_pool.hpp"
#include "shell/main_loop.hpp"

namespace vop::desktop {

namespace {

using shell::CommandReply;
using shell::ReplyFn;

shell::CommandReply answer_row(Caldra& caldra, const CommandRow& row, const CallArgs& args) {
    if (row.body) return row.body(caldra, args);
    return CommandReply{true, missing_subsystem_reply(row)};
}

void reply_on_main_loop(const ReplyFn& reply, CommandReply answer) {
    shell::main_loop_post([reply, answer = std::move(answer)]() mutable { reply(std::move(answer)); });
}

}  // namespace

const CommandRow* find_command(std::string_view name) {
    const auto table = command_table();
    auto it = std::lower_bound(table.begin(), table.end(), name,
                               [](const CommandRow& row, std::string_view n) { return row.name < n; });
    if (it == table.end() || it->name != name) return nullptr;
    return &*it;
}

CommandReply failed_task_reply(ReplyForm form, std::string failure) {
    if (form == ReplyForm::B) return CommandReply{true, error_reply(failure)};
    return CommandReply{false, std::move(failure)};
}

std::string missing_subsystem_reply(const CommandRow& row) {
    const std::string message =
        std::string(row.name) + " needs the " + row.subsystem + ", which this build does not have yet";
    Json reply = Json::object();
    switch (row.shape) {
        case FailureShape::ErrorObject: return error_reply(message);
        case FailureShape::OkFalse:
            reply["ok"] = false;
            reply["error"] = message;
            break;
        case FailureShape::Unchecked:
            reply["verdict"] = "unchecked";
            reply["how"] = "none";
            reply["why"] = message;
            break;
    }
    return compact_json_text(reply);
}

bool dispatch_command(Caldra& caldra, std::string name, std::string args, ReplyFn reply) {
    const CommandRow* row = find_command(name);
    if (row == nullptr) return false;
    if (row->path != CommandPath::Asynchronous) {
        Payload payload = read_payload(args);
        auto read = read_arguments(row->name, row->args, payload);
        if (!read) {
            reply(CommandReply{false, read.error()});
            return true;
        }
        reply(answer_row(caldra, *row, *read));
        return true;
    }
    // The whole call goes to the pool; its arguments are read there.
    auto text = std::make_shared<std::string>(std::move(args));
    shell::spawn_blocking(
        [&caldra, row, text, reply] {
            Payload payload = read_payload(*text);
            auto read = read_arguments(row->name, row->args, payload);
            if (!read) {
                reply_on_main_loop(reply, CommandReply{false, read.error()});
                return;
            }
            reply_on_main_loop(reply, answer_row(caldra, *row, *read));
        },
        [row, reply](std::string failure) { reply_on_main_loop(reply, failed_task_reply(row->form, std::move(failure))); });
    return true;
}

shell::CommandHandler command_handler(Caldra& caldra) {
    return [&caldra](std::string name, std::string args, ReplyFn reply) {
        const std::string shown = name;
        if (!dispatch_command(caldra, std::move(name), std::move(args), reply)) {
            reply(CommandReply{false, "Command " + shown + " not found"});
        }
    };
}

}  // namespace vop::desktop
