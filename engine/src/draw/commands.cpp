/*
 * Reads the arguments of the drawing commands out of a JSON object, runs the drawing code and
 * hands back text or an error. The argument readers share one path: argument finds the member,
 * text_argument or width_argument checks its kind, and refused words the failure. The command
 * bodies read their arguments in a fixed order and stop at the first error, so with two bad
 * arguments only the earlier one is reported.
 */
#include "draw/commands.hpp"

#include "compile/written_program.hpp"
#include "draw/layout.hpp"
#include "draw/picture.hpp"
#include "draw/text_drawing.hpp"
#include "draw/visual.hpp"
#include "json/json_text.hpp"
#include "json/json_write.hpp"

namespace vop::draw {

namespace {

using Json = nlohmann::ordered_json;

// How the dispatcher's reader names a value of the wrong kind.
std::string found_text(const Json& value) {
    // Scalars are shown with their value, arrays and objects by kind alone, so a large argument is
    // not echoed into the message.
    switch (value.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::boolean: return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned: return "integer `" + compact_json_text(value) + "`";
        case Json::value_t::number_float: return "floating point `" + compact_json_text(value) + "`";
        case Json::value_t::string: return "string " + compact_json_text(value);
        case Json::value_t::array: return "sequence";
        default: return "map";
    }
}

Error refused(const char* command, const char* key, const std::string& reason) {
    return fail(std::string("invalid args `") + key + "` for command `" + command + "`: " + reason);
}

// The member under `key`, or the dispatcher's refusal of a missing key.
Result<const Json*> argument(const Json& args, const char* command, const char* key) {
    // Tested before the lookup because operator[] on a const object must not be given a missing
    // key. A key holding null passes here and is refused later for its kind.
    if (!args.is_object() || !args.contains(key)) {
        return refused(command, key, std::string("command ") + command + " missing required key " + key);
    }
    // Points into `args`, so it is valid only as long as the caller's object.
    return &args[key];
}

Result<std::string> text_argument(const Json& args, const char* command, const char* key) {
    auto member = argument(args, command, key);
    if (!member) return fail(member.error());
    const Json& value = **member;
    if (!value.is_string()) return refused(command, key, "invalid type: " + found_text(value) + ", expected a string");
    return value.get<std::string>();
}

Result<std::uint32_t> width_argument(const Json& args, const char* command, const char* key) {
    auto member = argument(args, command, key);
    if (!member) return fail(member.error());
    const Json& value = **member;
    // Compared at 64 bits before narrowing: 4294967296 would otherwise become 0.
    if (value.is_number_unsigned() && value.get<std::uint64_t>() <= 0xFFFFFFFFull) {
        return static_cast<std::uint32_t>(value.get<std::uint64_t>());
    }
    // A non-negative integer may also be stored as signed, for instance when the object was built
    // from an int and not parsed.
    if (!value.is_number_unsigned() && value.is_number_integer() && value.get<std::int64_t>() >= 0 &&
        value.get<std::int64_t>() <= 0xFFFFFFFFll) {
        return static_cast<std::uint32_t>(value.get<std::int64_t>());
    }
    // An integer that gets here is out of range, such as -1, and is an invalid value; 80.0 is a
    // float and so an invalid type.
    if (value.is_number_integer()) {
        return refused(command, key, "invalid value: " + found_text(value) + ", expected u32");
    }
    return refused(command, key, "invalid type: " + found_text(value) + ", expected u32");
}

}  // namespace

Result<std::string> draw_command(const Json& args) {
    auto qasm = text_argument(args, "draw", "qasm");
    if (!qasm) return fail(qasm.error());
    auto width = width_argument(args, "draw", "width");
    if (!width) return fail(width.error());
    auto program = written_program(*qasm);
    if (!program) return fail(program.error());
    Json answer = Json::object();
    answer["text"] = draw_text(*program, *width);
    return compact_json_text(answer);
}

Result<std::string> layout_command(const Json& args) {
    auto qasm = text_argument(args, "layout", "qasm");
    if (!qasm) return fail(qasm.error());
    auto program = written_program(*qasm);
    if (!program) return fail(program.error());
    // Returned as it is, already text, with no compact_json_text around it.
    return circuit_layout_text(program->num_qubits, layout_columns(*program));
}

Result<std::string> picture_command(const Json& args) {
    auto qasm = text_argument(args, "picture", "qasm");
    if (!qasm) return fail(qasm.error());
    auto format = text_argument(args, "picture", "format");
    if (!format) return fail(format.error());
    // The program goes on as source text, and the format is checked here only for being a string.
    return render_picture(*qasm, *format);
}

Result<std::string> visual_edit_command(const Json& args) {
    auto qasm = text_argument(args, "visual_edit", "qasm");
    if (!qasm) return fail(qasm.error());
    auto edit_text = text_argument(args, "visual_edit", "edit");
    if (!edit_text) return fail(edit_text.error());
    // `edit` is a string that itself holds JSON, so it is parsed a second time, and a failure here
    // is told apart from a refused argument.
    auto edit = read_json_text(*edit_text);
    if (!edit) return fail("the edit is not JSON: " + edit.error());
    auto answer = apply_visual_edit(*qasm, *edit);
    if (!answer) return fail(answer.error());
    return compact_json_text(*answer);
}

}  // namespace vop::draw
