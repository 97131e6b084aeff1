/*
 * Looks a call's name up in the sorted table, parses its argument text as the row found asks, and
 * lets the row's body, or the missing-subsystem answer, make the reply. Rows that are not
 * asynchronous are parsed on the caller's thread and may then move to the pool; asynchronous ones
 * are parsed on the pool. A reply made on the pool is posted to the main loop, while one made in
 * place is called directly. Pool tasks hold the shared state by reference, so it must outlive
 * them.
 */
#include "main/dispatcher.hpp"

#include <algorithm>
#include <memory>

#include "main/freed_memory.hpp"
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

// The closure owns the answer and is mutable, so the text is moved into the reply and not copied.
void reply_on_main_loop(const ReplyFn& reply, CommandReply answer) {
    shell::main_loop_post([reply, answer = std::move(answer)]() mutable { reply(std::move(answer)); });
}

}  // namespace

const CommandRow* find_command(std::string_view name) {
    const auto table = command_table();
    auto it = std::lower_bound(table.begin(), table.end(), name,
                               [](const CommandRow& row, std::string_view n) { return row.name < n; });
    // The search gives the first row not less than the name, so an absent name can still land on a
    // row; only equality makes it a match.
    if (it == table.end() || it->name != name) return nullptr;
    return &*it;
}

CommandReply failed_task_reply(ReplyForm form, std::string failure) {
    if (form == ReplyForm::B) return CommandReply{true, error_reply(failure)};
    return CommandReply{false, std::move(failure)};
}

std::string missing_subsystem_reply(const CommandRow& row) {
    // A row without a body must name its subsystem: a null pointer cannot be appended to a string.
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

namespace {

// A call run where it stands, or handed to the pool when its row offloads it; what it read
// is let go, and given back when large, before the answer goes out.
void answer_here(Caldra& caldra, const CommandRow* row, std::string args, const ReplyFn& reply) {
    // Measured first, because the text is emptied before the size is used.
    const std::size_t bytes = args.size();
    CommandReply answer;
    {
        Payload payload = read_payload(args);
        // The raw text is freed once parsed, so it does not take up memory beside the payload
        // while the body runs.
        std::string().swap(args);
        auto read = read_arguments(row->name, row->args, payload);
        // Arguments that failed to read never reach the offload test; they are refused below, on
        // this thread.
        if (read && row->offload != nullptr && row->offload(*read)) {
            auto call = std::make_shared<CallArgs>(std::move(*read));
            shell::spawn_blocking(
                [&caldra, row, call, reply, bytes] {
                    CommandReply offloaded = answer_row(caldra, *row, *call);
                    give_back_after_call(bytes);
                    reply_on_main_loop(reply, std::move(offloaded));
                },
                [row, reply](std::string failure) {
                    reply_on_main_loop(reply, failed_task_reply(row->form, std::move(failure)));
                });
            return;
        }
        answer = read ? answer_row(caldra, *row, *read) : CommandReply{false, read.error()};
    }
    give_back_after_call(bytes);
    reply(std::move(answer));
}

}  // namespace

// On false the reply has not been called and the caller must answer; on true it has been called or
// is left to a pool task.
bool dispatch_command(Caldra& caldra, std::string name, std::string args, ReplyFn reply) {
    const CommandRow* row = find_command(name);
    if (row == nullptr) return false;
    if (row->path != CommandPath::Asynchronous) {
        answer_here(caldra, row, std::move(args), reply);
        return true;
    }
    // The whole call goes to the pool; its arguments are read there.
    auto text = std::make_shared<std::string>(std::move(args));
    shell::spawn_blocking(
        [&caldra, row, text, reply] {
            CommandReply answer;
            {
                Payload payload = read_payload(*text);
                auto read = read_arguments(row->name, row->args, payload);
                answer = read ? answer_row(caldra, *row, *read) : CommandReply{false, read.error()};
            }
            give_back_after_call(text->size());
            reply_on_main_loop(reply, std::move(answer));
        },
        [row, reply](std::string failure) { reply_on_main_loop(reply, failed_task_reply(row->form, std::move(failure))); });
    return true;
}

shell::CommandHandler command_handler(Caldra& caldra) {
    return [&caldra](std::string name, std::string args, ReplyFn reply) {
        // Kept because the name is moved into the call, yet the refusal still needs it.
        const std::string shown = name;
        if (!dispatch_command(caldra, std::move(name), std::move(args), reply)) {
            reply(CommandReply{false, "Command " + shown + " not found"});
        }
    };
}

}  // namespace vop::desktop
