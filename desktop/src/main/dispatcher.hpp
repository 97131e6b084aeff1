// The page's 58 commands: each name with the arguments it reads, the thread it runs on and its
// body. Synchronous and inline commands run at once on the main loop's thread; asynchronous
// ones read their arguments and run their body on the blocking pool and reply through the
// main loop. A synchronous or inline row may name calls too heavy for the window's thread (a
// placement on a device target, an equivalence check, the proof of a rewrite): those read their
// arguments at once and run their body on the blocking pool, with the same reply. A command
// whose subsystem this build lacks reads its arguments exactly and then answers "{command}
// needs the {subsystem}, which this build does not have yet" in its own failure shape.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "main/arguments.hpp"
#include "main/state.hpp"
#include "shell/command_handler.hpp"

namespace vop::desktop {

enum class CommandPath { Synchronous, Inline, Asynchronous };

// How an asynchronous body's failure to complete reaches the page: A, C and D refuse the call
// with the runtime's text, B answers the error object with it.
enum class ReplyForm { A, B, C, D };

// The failure shape of a command that answers the missing-subsystem message.
enum class FailureShape { ErrorObject, OkFalse, Unchecked };

using CommandBody = shell::CommandReply (*)(Caldra& caldra, const CallArgs& args);

// Whether a call of a synchronous or inline row, its arguments read, runs on the blocking pool.
using OffloadTest = bool (*)(const CallArgs& args);

struct CommandRow {
    std::string_view name;
    CommandPath path;
    std::vector<ArgumentSpec> args;
    CommandBody body = nullptr;      // null: the subsystem is not in this build
    const char* subsystem = nullptr;  // what a missing body names
    FailureShape shape = FailureShape::ErrorObject;
    ReplyForm form = ReplyForm::A;
    OffloadTest offload = nullptr;  // null: never
};

// The table, sorted by name.
std::span<const CommandRow> command_table();
const CommandRow* find_command(std::string_view name);

// Handles one call; false when the name is not a command (nothing was read or answered).
bool dispatch_command(Caldra& caldra, std::string name, std::string args, shell::ReplyFn reply);

// The shell's handler: dispatch_command, and "Command {} not found" for any other name.
shell::CommandHandler command_handler(Caldra& caldra);

// What the page is told when an asynchronous body did not complete (it threw): forms A, C and D
// refuse the call with the runtime's text, form B answers the error object holding it.
shell::CommandReply failed_task_reply(ReplyForm form, std::string failure);

// The missing-subsystem answer of a row, in its failure shape.
std::string missing_subsystem_reply(const CommandRow& row);

// ---- bodies (one file each group) ----
shell::CommandReply lint_command(Caldra&, const CallArgs&);
shell::CommandReply instantiate_command(Caldra&, const CallArgs&);
shell::CommandReply methods_command(Caldra&, const CallArgs&);
shell::CommandReply verify_job_command(Caldra&, const CallArgs&);
shell::CommandReply signer_command(Caldra&, const CallArgs&);
shell::CommandReply save_job_command(Caldra&, const CallArgs&);
shell::CommandReply save_program_command(Caldra&, const CallArgs&);
shell::CommandReply run_job_command(Caldra&, const CallArgs&);
shell::CommandReply plan_job_command(Caldra&, const CallArgs&);
// Whether a plan_job request names a device target (its "target" present and not null).
bool plan_names_target(const CallArgs& args);
shell::CommandReply cancel_command(Caldra&, const CallArgs&);
shell::CommandReply draw_body(Caldra&, const CallArgs&);
shell::CommandReply layout_body(Caldra&, const CallArgs&);
shell::CommandReply picture_body(Caldra&, const CallArgs&);
shell::CommandReply visual_edit_body(Caldra&, const CallArgs&);
shell::CommandReply debug_body(Caldra&, const CallArgs&);
shell::CommandReply shortcuts_body(Caldra&, const CallArgs&);
shell::CommandReply chat_command(Caldra&, const CallArgs&);
shell::CommandReply models_command(Caldra&, const CallArgs&);
shell::CommandReply update_check_command(Caldra&, const CallArgs&);
shell::CommandReply update_install_command(Caldra&, const CallArgs&);
shell::CommandReply equivalent_command(Caldra&, const CallArgs&);
shell::CommandReply critique_command(Caldra&, const CallArgs&);
shell::CommandReply variants_command(Caldra&, const CallArgs&);
shell::CommandReply rewrite_command(Caldra&, const CallArgs&);
shell::CommandReply repair_command(Caldra&, const CallArgs&);
shell::CommandReply convert_command(Caldra&, const CallArgs&);
shell::CommandReply verdict_command(Caldra&, const CallArgs&);
shell::CommandReply locks_command(Caldra&, const CallArgs&);
shell::CommandReply history_command(Caldra&, const CallArgs&);
shell::CommandReply telemetry_command(Caldra&, const CallArgs&);
shell::CommandReply discover_start_command(Caldra&, const CallArgs&);
shell::CommandReply discover_evaluate_command(Caldra&, const CallArgs&);
shell::CommandReply discover_submit_command(Caldra&, const CallArgs&);
shell::CommandReply discover_novelty_command(Caldra&, const CallArgs&);
shell::CommandReply discover_search_command(Caldra&, const CallArgs&);
shell::CommandReply course_command(Caldra&, const CallArgs&);
shell::CommandReply course_lesson_command(Caldra&, const CallArgs&);
shell::CommandReply course_check_command(Caldra&, const CallArgs&);
shell::CommandReply course_hint_command(Caldra&, const CallArgs&);

}  // namespace vop::desktop
