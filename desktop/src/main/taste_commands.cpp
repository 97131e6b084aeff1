/*
 * Turns the text arguments of the study commands into typed values, passes them to the taste
 * engine and wraps what comes back as a command reply. For novelty and converge, a problem in the
 * JSON or its inputs becomes a refusal before the engine is called. Calls that can run long hold a
 * BoardEntry throughout and give the engine a callback that asks it whether to stop. Once the
 * engine returns, entry.leave() is asked first, so a stopped call answers the stopped message
 * rather than a result.
 */
#include "main/taste_commands.hpp"

#include <limits>

#include "equiv/critique/variants.hpp"
#include "main/arguments.hpp"
#include "taste/command.hpp"
#include "taste/converge/cohort.hpp"
#include "taste/converge/history.hpp"
#include "versions/records.hpp"

namespace vop::desktop {
namespace {

using shell::CommandReply;

CommandReply json_reply(const Json& document) { return {true, compact_json_text(document)}; }
// The flag is true here as in json_reply: a refusal travels as an error document inside an
// ordinary reply, so only the text tells the two apart.
CommandReply refused(std::string_view message) { return {true, error_reply(message)}; }

// The pointer looks into `args` and holds only as long as that document does. A member present
// with the value null gives a non-null pointer, so callers test the type themselves.
const Json* arg_member(const Json& args, const char* name) {
    if (!args.is_object()) return nullptr;
    const auto it = args.find(name);
    return it == args.end() ? nullptr : &*it;
}

// These commands take whole numbers of zero or more as inputs; null counts as none.
Result<qasm::ProgramInputs> read_whole_inputs(const Json& args) {
    qasm::ProgramInputs inputs;
    const Json* given = arg_member(args, "inputs");
    if (given == nullptr || given->is_null()) return inputs;
    if (!given->is_object()) return fail("inputs: " + invalid_type_text(*given, "a map"));
    for (const auto& [name, v] : given->items()) {
        // The unsigned test has to come first, because is_number_integer is true for unsigned
        // numbers as well.
        if (v.is_number_unsigned()) {
            // Inputs are stored as signed 64-bit numbers: 9223372036854775808 would turn negative
            // in the cast below, so it is refused.
            if (v.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
                return fail("inputs: " + invalid_value_text(v, "a whole number up to 9223372036854775807"));
            }
            inputs[name] = static_cast<std::int64_t>(v.get<std::uint64_t>());
        } else if (v.is_number_integer()) {
            if (v.get<std::int64_t>() < 0) return fail("inputs: " + invalid_value_text(v, "u64"));
            inputs[name] = v.get<std::int64_t>();
        } else {
            return fail("inputs: " + invalid_type_text(v, "u64"));
        }
    }
    return inputs;
}

CommandReply converge_cohort_call(const Json& args, const qasm::ProgramInputs& inputs, const StopAsked& stop_asked) {
    const Json* programs = arg_member(args, "programs");
    if (programs == nullptr || !programs->is_array()) return refused("cohort: give \"programs\": [{name, qasm, at?}]");
    std::vector<taste::CohortProgram> cohort;
    // One element that does not read refuses the whole cohort, unlike the "against" list of
    // novelty_command, where such elements are skipped.
    for (const Json& element : *programs) {
        auto item = equiv::read_program_item(element);
        if (!item) return refused(item.error());
        cohort.push_back({std::move(item->name), std::move(item->qasm), item->at});
    }
    // A negative number, a fraction or a string as "windows" leaves the 3 in place without an
    // error, while 0 is passed on as given.
    std::uint64_t windows = 3;
    if (const Json* w = arg_member(args, "windows")) {
        if (w->is_number_unsigned()) windows = w->get<std::uint64_t>();
        if (w->is_number_integer() && !w->is_number_unsigned() && w->get<std::int64_t>() >= 0) {
            windows = static_cast<std::uint64_t>(w->get<std::int64_t>());
        }
    }
    auto answer = taste::converge_cohort(cohort, inputs, windows, stop_asked);
    return answer ? json_reply(*answer) : refused(answer.error());
}

CommandReply converge_history_call(const Json& args, const qasm::ProgramInputs& inputs, const StopAsked& stop_asked) {
    const Json* given = arg_member(args, "history");
    if (given == nullptr) return refused("history: give \"history\"");
    auto history = versions::read_history(*given);
    if (!history) return refused(history.error());
    auto answer = taste::converge_history(*history, inputs, stop_asked);
    return answer ? json_reply(*answer) : refused(answer.error());
}

}  // namespace

std::optional<taste::NamedProgram> read_named_program(Json::const_iterator& at, Json::const_iterator end) {
    for (; at != end; ++at) {
        const Json& element = *at;
        if (!element.is_object()) continue;
        const auto name = element.find("name");
        const auto qasm = element.find("qasm");
        if (name == element.end() || !name->is_string() || qasm == element.end() || !qasm->is_string()) continue;
        // Stepping on before returning lets the next call resume behind this element; without it
        // the loop in novelty_command would get the same program for ever.
        ++at;
        return taste::NamedProgram{name->get<std::string>(), qasm->get<std::string>()};
    }
    return std::nullopt;
}

CommandReply taste_body(Caldra& caldra, const CallArgs& args) {
    if (!taste_runs_long(args)) {
        auto answer = taste::taste_command(args.text(0), args.text(1));
        if (!answer) return refused(answer.error());
        return {true, std::move(answer).value()};
    }
    // On the blocking pool with a record on the run board, so `cancel` ends it.
    BoardEntry entry(*caldra.running);
    auto answer = taste::taste_command(args.text(0), args.text(1), [&entry] { return entry.cancelled(); });
    if (entry.leave()) return refused(stopped_message);
    if (!answer) return refused(answer.error());
    return {true, std::move(answer).value()};
}

// taste_body branches on this same test, so a name added here also gets a board record and a stop
// callback there.
bool taste_runs_long(const CallArgs& args) { return args.text(0) == "next"; }

CommandReply novelty_command(Caldra&, const CallArgs& args) {
    auto parsed = read_json_text(args.text(0));
    if (!parsed) return refused("the arguments are not JSON: " + parsed.error());
    const Json& value = *parsed;
    const Json* qasm = arg_member(value, "qasm");
    if (qasm == nullptr || !qasm->is_string()) return refused("give \"qasm\": the program");
    auto inputs = read_whole_inputs(value);
    if (!inputs) return refused(inputs.error());
    std::vector<taste::NamedProgram> against;
    // A missing or non-array "against" leaves the list empty. From [{"name":"a","qasm":"x"}, 5,
    // {"name":"b"}] one program is taken: 5 is no object and b has no "qasm".
    if (const Json* list = arg_member(value, "against"); list && list->is_array()) {
        auto at = list->cbegin();
        while (auto named = read_named_program(at, list->cend())) against.push_back(std::move(*named));
    }
    std::vector<std::string> weighed;
    if (const Json* list = arg_member(value, "weighed"); list && list->is_array()) {
        for (const Json& name : *list) {
            if (name.is_string()) weighed.push_back(name.get<std::string>());
        }
    }
    std::optional<std::string> reference;
    if (const Json* r = arg_member(value, "reference"); r && r->is_string()) reference = r->get<std::string>();
    const Json answer = taste::measure_novelty(qasm->get_ref<const std::string&>(), *inputs, against, reference, weighed);
    // value() throws on a document that is not an object, so is_object is tested first; a missing
    // "ok" counts as a failure.
    if (answer.is_object() && answer.value("ok", false) == true) return json_reply(answer);
    const auto error = answer.find("error");
    if (error != answer.end() && error->is_string()) return refused(error->get<std::string>());
    return refused("the program does not read");
}

// Runs on the blocking pool with a record on the run board, so `cancel` ends it.
CommandReply converge_command(Caldra& caldra, const CallArgs& args) {
    // Declared before the entry, so this copy of the pointer is destroyed after the entry made
    // from its board.
    const auto board = caldra.running;
    BoardEntry entry(*board);
    const StopAsked stop_asked = [&entry] { return entry.cancelled(); };
    const std::string& name = args.text(0);
    auto parsed = read_json_text(args.text(1));
    if (!parsed) return refused(name + ": the arguments are not JSON: " + parsed.error());
    auto inputs = read_whole_inputs(*parsed);
    if (!inputs) return refused(inputs.error());
    // The name is judged only here, after the inputs, so an unknown call with unreadable inputs is
    // answered with the inputs' error.
    CommandReply reply = name == "history" ? converge_history_call(*parsed, *inputs, stop_asked)
                         : name == "cohort" ? converge_cohort_call(*parsed, *inputs, stop_asked)
                                            : refused(name + ": no such call on the convergence monitor");
    if (entry.leave()) return refused(stopped_message);
    return reply;
}

}  // namespace vop::desktop
