/*
 * Decodes a debugger command and runs it. debug_work checks the outer arguments, parses the JSON
 * text inside them and passes it to run_debug_op, which picks branches or step. A step call opens
 * a session, fixes the outcomes, reads the report options, moves along the path and reports the
 * state reached. Failures come back as messages in the Result, including the parser's exception,
 * which is caught here.
 */
#include "debug/command.hpp"

#include "core/unicode_props.hpp"
#include "core/utf8.hpp"
#include "debug/branches.hpp"
#include "debug/lines.hpp"
#include "debug/report.hpp"
#include "debug/stepping.hpp"

namespace vop::debug {

namespace {

// Upper bound for probe.top, so a request cannot ask for a report of any length.
constexpr std::uint64_t top_limit = 65536;

constexpr const char* outcomes_message =
    "give \"outcomes\" as a list of 0 and 1, one for each measurement in the order the path meets them";

// Accepts a text or a list and gives one byte, 0 or 1, per outcome; missing or null gives an empty
// list. In a text, commas and white space are optional: "0, 1 1" and "011" both give 0, 1, 1.
Result<std::vector<std::uint8_t>> read_outcomes(const Json& args) {
    std::vector<std::uint8_t> out;
    const auto found = args.find("outcomes");
    if (found == args.end() || found->is_null()) return out;
    if (found->is_string()) {
        const std::string& text = found->get_ref<const std::string&>();
        for (std::size_t at = 0; at < text.size();) {
            char32_t code = 0;
            // Read by code point and not by byte, so that white space outside ASCII counts as a
            // separator too.
            const std::size_t length = utf8_decode(text, at, code);
            if (length == 0) return fail(outcomes_message);
            at += length;
            if (code == U'0' || code == U'1') {
                out.push_back(code == U'1' ? 1 : 0);
            } else if (code != U',' && !unicode_white_space(code)) {
                return fail(outcomes_message);
            }
        }
        return out;
    }
    if (!found->is_array()) return fail(outcomes_message);
    for (const Json& element : *found) {
        const auto whole = whole_unsigned(element);
        // true and false stand for 1 and 0 in a list.
        if (element.is_boolean()) {
            out.push_back(element.get<bool>() ? 1 : 0);
        } else if (whole && *whole <= 1) {
            out.push_back(static_cast<std::uint8_t>(*whole));
        } else {
            return fail(outcomes_message);
        }
    }
    return out;
}

// Keeps absent and empty apart: a missing or null member gives no value, while [] gives an empty
// list. One element that is not a whole number refuses the entire list.
Result<std::optional<std::vector<std::uint32_t>>> qubit_list(const Json& probe, const char* name) {
    const auto found = probe.find(name);
    if (found == probe.end() || found->is_null()) return std::optional<std::vector<std::uint32_t>>();
    std::vector<std::uint32_t> out;
    bool good = found->is_array();
    if (good) {
        for (const Json& element : *found) {
            const auto whole = whole_unsigned(element);
            if (!whole) {
                good = false;
                break;
            }
            out.push_back(static_cast<std::uint32_t>(*whole));
        }
    }
    if (!good) return fail(std::string("probe.") + name + ": a list of qubit numbers");
    return std::optional<std::vector<std::uint32_t>>(std::move(out));
}

Result<ReportOptions> read_options(const Json& args) {
    ReportOptions options;
    const auto probe = args.find("probe");
    // A probe that is not an object is ignored and leaves the defaults, but a malformed list
    // inside a proper probe is an error.
    if (probe != args.end() && probe->is_object()) {
        const auto top = probe->find("top");
        if (top != probe->end()) {
            // Brought into 1 to 65536: 0 becomes 1 and 70000 becomes 65536. A value that is not a
            // whole number keeps the default.
            if (const auto k = whole_unsigned(*top)) options.top = *k == 0 ? 1 : std::min(*k, top_limit);
        }
        auto qubits = qubit_list(*probe, "qubits");
        if (!qubits) return fail(qubits.error());
        options.probe_qubits = std::move(*qubits);
        auto cut = qubit_list(*probe, "cut");
        if (!cut) return fail(cut.error());
        options.cut = std::move(*cut);
    }
    const auto flag = [&](const char* name) {
        const auto found = args.find(name);
        // Only a JSON true switches a flag on; 1 or "true" leaves it off.
        return found != args.end() && found->is_boolean() && found->get<bool>();
    };
    options.length = flag("length");
    options.outline = flag("outline");
    return options;
}

// Steps until the next step stands on the line (true) or the path ends (false).
Result<bool> advance_to_line(DebugSession& session, std::uint64_t line) {
    while (true) {
        // A step is taken before the line is compared, so a caller already on the line must test
        // for that first. After the last step next_step lies past the end, hence the bounds check.
        auto taken = evolve_path(session);
        if (!taken) return fail(taken.error());
        if (!*taken) return false;
        if (session.next_step < session.steps.size() && session.next_step < session.step_lines.size() &&
            session.step_lines[session.next_step] == line) {
            return true;
        }
    }
}

// Moves the path to a position, to its end, or to the next step on a line; with neither member
// given the session stays where it is.
Status move_to_position(DebugSession& session, const Json& args) {
    const bool has_to = args.contains("to");
    const bool has_line = args.contains("line");
    if (has_to && has_line) return fail("give \"to\" (a position) or \"line\", not both");
    if (has_to) {
        const Json& to = args["to"];
        if (const auto t = whole_unsigned(to)) {
            if (auto done = seek_position(session, *t); !done) return done;
            // A path can be shorter than asked, and then the seek leaves the session at its end:
            // asking for 12 on a path of 9 steps reports an end at position 9.
            if (session.position < *t) {
                return fail("this path ends at position " + std::to_string(session.position) + ", before " +
                            std::to_string(*t));
            }
            return {};
        }
        if (to.is_string() && to.get_ref<const std::string&>() == "end") {
            while (true) {
                auto taken = evolve_path(session);
                if (!taken) return fail(taken.error());
                if (!*taken) return {};
            }
        }
        return fail("\"to\" is a position (a number of steps) or \"end\"");
    }
    if (has_line) {
        const auto line = whole_unsigned(args["line"]);
        if (!line) return fail("\"line\" is a line number");
        // Checked up front, so a line without steps gets its own message instead of a walk to the
        // end and a misleading one.
        if (!lines_of_steps(session).contains(*line)) {
            return fail("no step of the program is on line " + std::to_string(*line));
        }
        // Already there: advancing would leave the line and look for a later visit to it.
        if (current_step_line(session) == *line) return {};
        auto reached = advance_to_line(session, *line);
        if (!reached) return fail(reached.error());
        if (!*reached) return fail("this path ends before it reaches line " + std::to_string(*line));
    }
    return {};
}

Result<Json> step(const Json& args) {
    auto opened = open_debug_session(args);
    if (!opened) return fail(opened.error());
    DebugSession& session = *opened;
    auto outcomes = read_outcomes(args);
    if (!outcomes) return fail(outcomes.error());
    // The outcomes must be in place before any move, because the measurements met on the way take
    // them in order.
    if (auto started = start_debug_session(session, std::move(*outcomes)); !started) return fail(started.error());
    auto options = read_options(args);
    if (!options) return fail(options.error());
    if (auto moved = move_to_position(session, args); !moved) return fail(moved.error());
    return debug_state_report(session, *options);
}

}  // namespace

Result<Json> run_debug_op(std::string_view name, const Json& args) {
    if (name == "branches") return branches(args);
    if (name == "step") return step(args);
    return fail("no debugger call " + std::string(name) + "; the calls are step and branches");
}

Result<Json> debug_work(const Json& command_arguments) {
    // Presence is tested for both members in turn, and the type too, because get_ref below throws
    // when the value is not a string.
    for (const char* key : {"name", "args"}) {
        if (!command_arguments.is_object() || !command_arguments.contains(key)) {
            return fail(std::string("invalid args `") + key + "` for command `debug`: command debug missing required key " +
                        key);
        }
        if (!command_arguments[key].is_string()) {
            return fail(std::string("invalid args `") + key + "` for command `debug`: invalid type: " +
                        command_arguments[key].type_name() + ", expected a string");
        }
    }
    const std::string& name = command_arguments["name"].get_ref<const std::string&>();
    const std::string& text = command_arguments["args"].get_ref<const std::string&>();
    Json args;
    try {
        // "args" is a text that holds JSON, so it is parsed a second time here; the message starts
        // with the call's name.
        args = Json::parse(text);
    } catch (const Json::exception& error) {
        return fail(name + ": the arguments are not JSON: " + error.what());
    }
    return run_debug_op(name, args);
}

}  // namespace vop::debug
