// The command table: every name the page may call, sorted, with its arguments in reading
// order, each with its body.
#include "main/answer_command.hpp"
#include "main/compile_command.hpp"
#include "main/dispatcher.hpp"
#include "main/estimate_command.hpp"
#include "main/landscape_command.hpp"
#include "main/provider_commands.hpp"
#include "main/provider_job_commands.hpp"
#include "main/pulse_command.hpp"
#include "main/qec_command.hpp"
#include "main/study_command.hpp"
#include "main/target_commands.hpp"
#include "main/taste_commands.hpp"

namespace vop::desktop {

namespace {

using K = ArgumentKind;
using P = CommandPath;
using F = FailureShape;
using R = ReplyForm;

// A state argument is filled with null and never looked up in the payload, so a page that sends a
// member of this name changes nothing. In the rows that use it, it comes first and takes index 0,
// which is why their bodies read the page's first argument at index 1.
constexpr ArgumentSpec caldra{"caldra", K::State};
// Like the state argument, this takes index 0 as null and is not read from the page.
constexpr ArgumentSpec pending{"pending", K::Pending};

// The spec keeps the pointer and not a copy of the characters, so keys passed to these helpers
// must outlive the table; the rows pass string literals.
ArgumentSpec text(const char* key) { return {key, K::Text}; }
// Absent and null both read as null, so a body must fetch such an argument with `optional_text`
// and test the pointer; `text` expects a string to be there.
ArgumentSpec optional(const char* key) { return {key, K::OptionalText}; }
// A boolean is required: leaving out `confirmCost`, for instance, is refused and is not taken as
// false.
ArgumentSpec boolean(const char* key) { return {key, K::Boolean}; }
// The range is checked when the argument is read, so a body may narrow the number to 32 bits
// without loss, as the course hint does with `level`.
ArgumentSpec u32(const char* key) { return {key, K::U32}; }
// Takes whole numbers from 0 to 18446744073709551615; a negative or fractional one is refused.
ArgumentSpec u64(const char* key) { return {key, K::U64}; }

// Each row gets the error object as its failure shape. The reply form is A unless the row names
// another.
CommandRow real(std::string_view name, P path, std::vector<ArgumentSpec> args, CommandBody body, R form = R::A) {
    return CommandRow{name, path, std::move(args), body, nullptr, F::ErrorObject, form};
}

// A row whose calls for which `offload` holds run on the blocking pool.
CommandRow offloaded(std::string_view name, P path, std::vector<ArgumentSpec> args, CommandBody body,
                     OffloadTest offload) {
    // Built on the plain row, so it has the same failure shape and reply form A; only the test is
    // added. The test sees the arguments after they are read, so it can decide by their values, as
    // `rewrite` does when its name is "prove".
    CommandRow row = real(name, path, std::move(args), body);
    row.offload = offload;
    return row;
}

// For rows whose calls all go to the pool, whatever their arguments.
bool always(const CallArgs&) { return true; }

// The study's measures prove each participant's edits and compare their designs.
bool study_measures(const CallArgs& args) { return args.text(1) == "measure" || args.text(1) == "cohort"; }

// A proof of a rewrite runs the equivalence ladder, which may take a long time.
bool rewrite_proves(const CallArgs& args) { return args.text(0) == "prove"; }

// The order of a row's arguments is a contract with its body, which reads them by index. In
// `course_hint`, `lesson` is 1, `qasm` 2, `level` 3 and `locale` 4; an argument inserted before
// them shifts every later index, and the body and any offload test must change with it.
std::vector<CommandRow> build_table() {
    // A new row goes in byte order of its name. The underscore sorts before the small letters, so
    // `target_place` stands before `targets` and `provider_jobs` before `providers_list`.
    return {
        real("answer", P::Asynchronous, {caldra, text("op"), text("args")}, answer_command),
        real("cancel", P::Inline, {caldra}, cancel_command),
        real("chat", P::Asynchronous, {text("endpoint"), text("body")}, chat_command, R::C),
        real("compile", P::Asynchronous, {caldra, text("request")}, compile_command),
        offloaded("converge", P::Synchronous, {text("name"), text("args")}, converge_command, always),
        real("convert", P::Synchronous, {text("request")}, convert_command),
        real("course", P::Synchronous, {text("locale")}, course_command),
        real("course_check", P::Asynchronous, {caldra, text("lesson"), text("qasm"), text("locale")}, course_check_command),
        real("course_hint", P::Asynchronous, {caldra, text("lesson"), text("qasm"), u32("level"), text("locale")},
             course_hint_command),
        real("course_lesson", P::Inline, {text("lesson"), text("locale")}, course_lesson_command),
        real("critique", P::Synchronous, {text("qasm"), optional("inputs")}, critique_command),
        real("debug", P::Asynchronous, {text("name"), text("args")}, debug_body, R::B),
        offloaded("discover_evaluate", P::Inline, {text("spec"), text("source")}, discover_evaluate_command, always),
        offloaded("discover_novelty", P::Inline, {text("spec"), text("archive"), text("id")}, discover_novelty_command,
                  always),
        real("discover_search", P::Asynchronous,
             {caldra, text("spec"), text("archive"), u64("seed"), u64("evaluations")}, discover_search_command, R::B),
        offloaded("discover_start", P::Inline, {caldra, text("spec")}, discover_start_command, always),
        offloaded("discover_submit", P::Synchronous,
                  {caldra, text("spec"), text("archive"), text("source"), optional("parent"), text("proposer"),
                   optional("note")},
                  discover_submit_command, always),
        real("draw", P::Synchronous, {text("qasm"), u32("width")}, draw_body),
        offloaded("equivalent", P::Inline, {text("a"), text("b")}, equivalent_command, always),
        real("estimate", P::Asynchronous, {caldra, text("request")}, estimate_command),
        real("estimate_verify", P::Asynchronous, {text("body")}, estimate_verify_command, R::B),
        real("history", P::Synchronous, {caldra, text("name"), text("args")}, history_command),
        real("instantiate", P::Synchronous, {text("qasm"), text("inputs")}, instantiate_command),
        real("landscape", P::Asynchronous, {caldra, text("op"), text("request")}, landscape_command),
        real("layout", P::Synchronous, {text("qasm")}, layout_body),
        real("lint", P::Inline, {text("qasm"), optional("inputs")}, lint_command),
        real("locks", P::Synchronous, {text("name"), text("args")}, locks_command),
        real("methods", P::Synchronous, {caldra}, methods_command),
        real("models", P::Asynchronous, {text("endpoint")}, models_command, R::C),
        real("novelty", P::Synchronous, {text("args")}, novelty_command),
        real("picture", P::Synchronous, {text("qasm"), text("format")}, picture_body),
        offloaded("plan_job", P::Inline, {caldra, text("request")}, plan_job_command, plan_names_target),
        real("provider_estimate", P::Asynchronous, {text("name"), text("request")}, provider_estimate_command),
        real("provider_job", P::Asynchronous, {caldra, text("id"), boolean("cancel")}, provider_job_command),
        real("provider_jobs", P::Inline, {}, provider_jobs_command),
        real("providers_list", P::Synchronous, {}, providers_list_command),
        real("pulse", P::Asynchronous, {caldra, text("op"), text("args")}, pulse_command),
        real("qec", P::Asynchronous, {caldra, text("op"), text("args")}, qec_command),
        real("repair", P::Synchronous, {text("qasm"), text("options")}, repair_command),
        offloaded("rewrite", P::Synchronous, {text("name"), text("args")}, rewrite_command, rewrite_proves),
        real("run_job", P::Asynchronous, {caldra, text("request")}, run_job_command, R::D),
        real("run_on_provider", P::Asynchronous, {caldra, text("name"), text("request"), boolean("confirmCost")},
             run_on_provider_command),
        real("save_job", P::Synchronous, {text("name"), text("job")}, save_job_command),
        real("save_program", P::Synchronous, {text("name"), text("text")}, save_program_command),
        real("shortcuts", P::Asynchronous, {text("qasm"), boolean("thorough")}, shortcuts_body, R::B),
        real("signer", P::Synchronous, {caldra}, signer_command),
        offloaded("study", P::Synchronous, {caldra, text("name"), text("args")}, study_body, study_measures),
        real("target", P::Synchronous, {text("spec")}, target_command),
        offloaded("target_place", P::Synchronous, {text("qasm"), text("target")}, target_place_command, always),
        real("targets", P::Synchronous, {}, targets_command),
        offloaded("taste", P::Synchronous, {text("name"), text("args")}, taste_body, taste_runs_long),
        real("telemetry", P::Inline, {text("op"), text("args")}, telemetry_command),
        real("update_check", P::Asynchronous, {pending}, update_check_command),
        real("update_install", P::Asynchronous, {pending}, update_install_command),
        real("variants", P::Synchronous, {text("qasm")}, variants_command),
        real("verdict", P::Asynchronous, {caldra, text("job"), text("intent")}, verdict_command),
        offloaded("verify", P::Synchronous, {text("job")}, verify_job_command, always),
        real("visual_edit", P::Synchronous, {text("qasm"), text("edit")}, visual_edit_body),
    };
}

}  // namespace

// The span only points into the table and owns nothing. The table is static and const, so the rows
// stay where they are and a caller may keep the span while the program runs.
std::span<const CommandRow> command_table() {
    // Built once, on the first call; the language makes other threads that arrive meanwhile wait
    // until it is complete.
    static const std::vector<CommandRow> table = build_table();
    return table;
}

}  // namespace vop::desktop
