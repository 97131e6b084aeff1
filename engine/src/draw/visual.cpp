/*
 * Applies one insert, move or delete, described as JSON, to a program's text and answers the
 * changed text. apply_visual_edit reads the program, indexes its text and gathers both into a
 * Context; one draft_ function then splices strings and returns a Drafted with the new text and
 * the gate count it should have. Nothing is answered until that text has been read again and its
 * count matches. The edit_ functions validate single members of the edit, and the first failure
 * ends the whole edit with its message.
 */
#include "draw/visual.hpp"

#include <algorithm>
#include <set>

#include "compile/program_text.hpp"
#include "core/double_text.hpp"
#include "draw/angle_text.hpp"
#include "draw/text_bridge.hpp"
#include "editor/index.hpp"
#include "qasm/lex.hpp"

namespace vop::draw {

namespace {

using Json = nlohmann::ordered_json;

// A member that is null counts as absent, as does any member of an edit that is not an object. The
// pointer points into `edit` and lasts only as long as it does.
const Json* member(const Json& edit, const char* key) {
    if (!edit.is_object()) return nullptr;
    const auto it = edit.find(key);
    if (it == edit.end() || it->is_null()) return nullptr;
    return &*it;
}

// The JSON library keeps signed and unsigned integers apart, so a non-negative value stored as
// signed is accepted too. Negative numbers and floats, 2.0 included, give nothing.
std::optional<std::uint64_t> as_index(const Json& value) {
    if (value.is_number_unsigned()) return value.get<std::uint64_t>();
    if (value.is_number_integer() && value.get<std::int64_t>() >= 0) {
        return static_cast<std::uint64_t>(value.get<std::int64_t>());
    }
    return std::nullopt;
}

std::string visual_joined(const std::vector<std::string>& parts, const char* separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += separator;
        out += parts[i];
    }
    return out;
}

// Checks characters only, which keeps spaces, brackets and semicolons out of the statement built
// from the name. Whether such a gate exists shows when the new text is read again.
bool gate_name_characters(const std::string& name) {
    if (name.empty()) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    });
}

// What an edit changed, before the new text is checked.
struct Drafted {
    std::string text;
    std::string summary;
    // Compared with the number of gates found when `text` is read again; a difference refuses the
    // edit.
    std::uint64_t expected_gates = 0;
    // The written call by which find_new_gate looks for the edited gate in the new text; a delete
    // leaves it empty and answers a null gate.
    std::optional<std::string> hint;
};

// Holds a view and references to what apply_visual_edit owns, so it must not outlive that call.
struct Context {
    std::string_view text;
    const qasm::Program& program;
    const editor::EditorIndex& index;
    const RegisterTable& registers;
    const Json& edit;

    std::uint64_t gate_count() const { return program.ops.size(); }
    std::string label(std::uint64_t g) const { return gate_line_text(program.ops[g]); }
};

// read_position lets at most one of the two be set; both stay empty when the edit names no place.
struct Position {
    std::optional<std::uint64_t> before, after;
};

Result<Position> read_position(const Context& c) {
    auto before = edit_gate_member(c.edit, "before", c.gate_count());
    if (!before) return fail(before.error());
    auto after = edit_gate_member(c.edit, "after", c.gate_count());
    if (!after) return fail(after.error());
    if (*before && *after) return fail("give \"before\" or \"after\", not both");
    return Position{*before, *after};
}

// Builds the statement as name, optional parameters and operands, then puts it on a line of its
// own at the offset insert_position gives. Everything in the edit is validated before the text is
// cut.
Result<Drafted> draft_insert(const Context& c) {
    const Json* name_value = member(c.edit, "name");
    if (!name_value || !name_value->is_string()) return fail("give \"name\": the gate's name, as h or cx");
    const std::string name = name_value->get<std::string>();
    if (!gate_name_characters(name)) return fail(name + ": a gate's name is letters, digits and _");
    auto qubits = edit_qubits(c.edit, c.registers.total);
    if (!qubits) return fail(qubits.error());
    if (!*qubits) return fail("give \"qubits\": the wires it goes on");
    auto params = edit_params(c.edit);
    if (!params) return fail(params.error());
    std::string param_part;
    // An empty list is treated like a missing one, so no empty parentheses are written.
    if (*params && !(*params)->empty()) {
        for (const auto& p : **params) {
            // These characters could end the statement early, open or close a block, or start a
            // new line, so one angle could become more than a parameter.
            if (p.find_first_of(";{}\n") != std::string::npos) return fail("an angle is an expression, as pi/4");
        }
        param_part = "(" + visual_joined(**params, ", ") + ")";
    }
    const std::string statement =
        name + param_part + " " + visual_joined(qubit_refs(c.registers.registers, **qubits), ", ") + ";";
    auto position = read_position(c);
    if (!position) return fail(position.error());
    const auto place = insert_position(c.index, c.program.op_lines, position->before, position->after);
    // Kept within the text because substr throws when its start is past the end.
    const std::uint64_t p = std::min<std::uint64_t>(place.offset, c.text.size());
    std::string line = place.indent + statement + "\n";
    // At the end of a text whose last line is unfinished, a line feed goes first. Inserting after
    // "h q[0];" with no line end would otherwise join both statements on one line.
    if (p == c.text.size() && !c.text.empty() && c.text.back() != '\n') line = "\n" + line;
    Drafted d;
    d.text = std::string(c.text.substr(0, p)) + line + std::string(c.text.substr(p));
    d.summary = "put " + statement + " on the circuit";
    d.expected_gates = c.gate_count() + 1;
    d.hint = statement;
    return d;
}

// The gate a move or delete names, with its call in the text.
struct NamedGate {
    std::uint64_t g = 0;
    GateCallSpan call;
};

// edit_gate_index checks only the form of the number, so the callers index ops and op_lines with
// it only after locate_gate_call has also succeeded.
Result<NamedGate> named_gate(const Context& c) {
    auto g = edit_gate_index(c.edit);
    if (!g) return fail(g.error());
    auto call = locate_gate_call(c.index, c.program.ops, c.program.op_lines, *g);
    if (!call) return fail(call.error());
    return NamedGate{*g, std::move(call).value()};
}

Result<Drafted> draft_delete(const Context& c) {
    auto named = named_gate(c);
    if (!named) return fail(named.error());
    const std::uint64_t g = named->g;
    // The bytes from s up to e are cut out; the range comes from the index and may differ from the
    // call's own span.
    const auto [s, e] = statement_range(c.index, named->call.start, named->call.end);
    Drafted d;
    d.text = std::string(c.text.substr(0, s)) + std::string(c.text.substr(e));
    d.summary = "deleted " + c.label(g) + " (line " + std::to_string(c.program.op_lines[g]) + ")";
    // One gate fewer is expected. If the removed statement stood for three gates, the new text
    // would read as two fewer than this and the edit would be refused.
    d.expected_gates = c.gate_count() - 1;
    return d;
}

// A move can change the wires, the place or both, and needs at least one. New wires are first
// written into a copy of the call; without a new place that copy replaces the call where it
// stands, otherwise the old statement is cut out and the copy goes on its own line at the new
// offset.
Result<Drafted> draft_move(const Context& c) {
    auto named = named_gate(c);
    if (!named) return fail(named.error());
    const std::uint64_t g = named->g;
    const GateCallSpan& call = named->call;
    const std::uint64_t u = call.start, t = call.end;
    std::string moved(c.text.substr(u, t - u));
    std::vector<std::string> parts;
    auto qubits = edit_qubits(c.edit, c.registers.total);
    if (!qubits) return fail(qubits.error());
    if (*qubits) {
        const auto& q = **qubits;
        const auto arity = c.program.ops[g].qubits.size();
        // The new wires must match both the qubits the reader found and the operands written in
        // the text, since each written operand is replaced by exactly one wire.
        if (q.size() != arity || q.size() != call.operands.size()) {
            return fail(c.label(g) + " acts on " + std::to_string(arity) + " qubits");
        }
        // The spans are about to become offsets inside `moved`. One outside the call would make
        // the unsigned subtraction wrap or the replacement hit the wrong bytes.
        for (const auto& span : call.operands) {
            if (span.start < u || span.end > t || span.end < span.start) {
                return fail("line " + std::to_string(c.program.op_lines[g]) +
                            " holds a gate call whose operands the editor cannot place: change it in the text");
            }
        }
        // Goes from the last operand to the first so that earlier offsets stay valid. In "cx q[0],
        // q[1]" the second operand starts at 9; writing q[10] over the first one before it would
        // push it to 10.
        for (std::size_t j = call.operands.size(); j-- > 0;) {
            const auto& span = call.operands[j];
            moved.replace(span.start - u, span.end - span.start, qubit_ref(c.registers.registers, q[j]));
        }
        parts.push_back("onto " + visual_joined(wire_names(q), ", "));
    }
    const bool placed = member(c.edit, "before") || member(c.edit, "after");
    Drafted d;
    if (!placed) {
        if (!*qubits) return fail("give \"qubits\", \"before\" or \"after\": where the gate goes");
        d.text = std::string(c.text.substr(0, u)) + moved + std::string(c.text.substr(t));
    } else {
        auto position = read_position(c);
        if (!position) return fail(position.error());
        const auto place = insert_position(c.index, c.program.op_lines, position->before, position->after);
        const std::uint64_t p = std::min<std::uint64_t>(place.offset, c.text.size());
        const auto [s, e] = statement_range(c.index, u, t);
        // Only offsets strictly inside are refused; p equal to s or e puts the gate back beside
        // where it was.
        if (s < p && p < e) return fail("a gate cannot go inside its own statement");
        std::string line = place.indent + moved + "\n";
        std::string head;
        std::string tail;
        // The old statement is left out on whichever side of p it lies. With s = 0, e = 10 and p =
        // 30, head is bytes 10 to 30 and tail starts at 30; with s = 20, e = 30 and p = 10, head
        // is bytes 0 to 10 and tail is 10 to 20 followed by the rest from 30.
        if (p >= e) {
            head = std::string(c.text.substr(0, s)) + std::string(c.text.substr(e, p - e));
            tail = std::string(c.text.substr(p));
        } else {
            head = std::string(c.text.substr(0, p));
            tail = std::string(c.text.substr(p, s - p)) + std::string(c.text.substr(e));
        }
        // Tested on head rather than on the original text, because cutting the statement may have
        // changed what comes before the insertion.
        if (!head.empty() && head.back() != '\n') line = "\n" + line;
        d.text = head + line + tail;
        // Since `placed` holds and read_position refuses both, exactly one is set, so `after` can
        // be dereferenced here. The labels use the indices of the program before the edit.
        parts.push_back(position->before ? "before " + c.label(*position->before) : "after " + c.label(*position->after));
    }
    d.summary = "moved " + c.label(g) + " " + visual_joined(parts, " and ");
    d.expected_gates = c.gate_count();
    d.hint = moved;
    return d;
}

}  // namespace

// Expects a string or a number, which edit_params checks first; get throws for other types.
// Integers pass through double as well, so those beyond 2^53 may be rounded.
std::string param_text(const Json& element) {
    if (element.is_string()) return element.get<std::string>();
    return double_plain_text(element.get<double>());
}

// The gate is required, and its upper bound is not checked because no program is known here.
Result<std::uint64_t> edit_gate_index(const Json& edit) {
    const Json* value = member(edit, "gate");
    const auto index = value ? as_index(*value) : std::nullopt;
    if (!index) return fail("give \"gate\": the gate's index");
    return *index;
}

// Has three outcomes: a failure for a bad list, an empty optional when the member is absent, and
// otherwise the numbers in the order given, which is the operand order.
Result<std::optional<std::vector<std::uint32_t>>> edit_qubits(const Json& edit, std::uint64_t total) {
    const Json* value = member(edit, "qubits");
    if (!value) return std::optional<std::vector<std::uint32_t>>{};
    const char* const list_message = "\"qubits\" is a list of qubit numbers";
    if (!value->is_array()) return fail(list_message);
    std::vector<std::uint64_t> numbers;
    for (const auto& element : *value) {
        const auto n = as_index(element);
        if (!n) return fail(list_message);
        numbers.push_back(*n);
    }
    for (const auto n : numbers) {
        if (n >= total) return fail("qubit " + std::to_string(n) + " of a " + std::to_string(total) + "-qubit program");
    }
    const std::set<std::uint64_t> distinct(numbers.begin(), numbers.end());
    if (numbers.empty() || distinct.size() != numbers.size()) return fail("a gate's qubits are distinct, one at least");
    // The values keep their size when narrowed as long as `total` fits in 32 bits; in an edit,
    // `total` equals the program's qubit count.
    std::vector<std::uint32_t> qubits(numbers.begin(), numbers.end());
    return std::optional<std::vector<std::uint32_t>>(std::move(qubits));
}

// An absent member gives an empty optional and an empty array an empty list. The strings are not
// examined here; draft_insert does that.
Result<std::optional<std::vector<std::string>>> edit_params(const Json& edit) {
    const Json* value = member(edit, "params");
    if (!value) return std::optional<std::vector<std::string>>{};
    const char* const message = "\"params\" is a list of angles, as \"pi/4\"";
    if (!value->is_array()) return fail(message);
    std::vector<std::string> texts;
    for (const auto& element : *value) {
        if (!element.is_string() && !element.is_number()) return fail(message);
        texts.push_back(param_text(element));
    }
    return std::optional<std::vector<std::string>>(std::move(texts));
}

// Valid indices run from 0 to count - 1, so a program without gates refuses every index.
Result<std::optional<std::uint64_t>> edit_gate_member(const Json& edit, const char* key, std::uint64_t count) {
    const Json* value = member(edit, key);
    if (!value) return std::optional<std::uint64_t>{};
    const auto index = as_index(*value);
    if (!index) return fail('"' + std::string(key) + "\" is a gate's index");
    if (*index >= count) {
        return fail("the program has " + std::to_string(count) + " gates; there is no gate " + std::to_string(*index));
    }
    return std::optional<std::uint64_t>(*index);
}

Result<nlohmann::ordered_json> apply_visual_edit(std::string_view text, const Json& edit) {
    // A failure here is not reported; program_from_qasm reads the same text next and returns its
    // own error.
    const auto inputs = qasm::integer_inputs(text);
    if (inputs && !inputs->empty()) {
        return fail("this program is a generator, and its circuit depends on its inputs: edit its text");
    }
    auto program = program_from_qasm(text);
    if (!program) return fail(program.error());
    const auto index = editor::editor_index(text);
    auto registers = register_table(index);
    if (!registers) return fail(registers.error());
    // Flat wire numbers are written as register references through this table, so it has to cover
    // the same qubits as the program the reader made.
    if (registers->total != program->num_qubits) {
        return fail("the registers declared hold " + std::to_string(registers->total) + " qubits and the program " +
                    std::to_string(program->num_qubits) + ": change its gates in the text");
    }
    // The contains test must come first: operator[] on a const object requires the key to exist.
    const Json* op = edit.is_object() && edit.contains("op") ? &edit["op"] : nullptr;
    if (!op || !op->is_string()) return fail("give \"op\": insert, move or delete");
    const std::string word = op->get<std::string>();
    const Context context{text, *program, index, *registers, edit};
    // A placeholder that is never answered, since each branch below either assigns it or returns.
    Result<Drafted> drafted = fail("");
    if (word == "insert") {
        drafted = draft_insert(context);
    } else if (word == "move") {
        drafted = draft_move(context);
    } else if (word == "delete") {
        drafted = draft_delete(context);
    } else {
        return fail(word + ": an edit is insert, move or delete");
    }
    if (!drafted) return fail(drafted.error());

    // The draft is spliced text, so reading it again shows what it really means. An insert into a
    // program of 5 gates must read as 6; if it landed where it runs three times, it would read as
    // 8 and be refused.
    auto reread = program_from_qasm(drafted->text);
    if (!reread) return fail("the edit does not read: " + reread.error());
    if (reread->ops.size() != drafted->expected_gates) {
        return fail("the edit reads as " + std::to_string(reread->ops.size()) + " gates, not " +
                    std::to_string(drafted->expected_gates) + ": change it in the text");
    }
    // Stays null for a delete, and also when find_new_gate does not find the call.
    Json gate = nullptr;
    if (drafted->hint) {
        const auto new_index = editor::editor_index(drafted->text);
        if (const auto found = find_new_gate(new_index, reread->op_lines, *drafted->hint)) gate = *found;
    }
    Json answer = Json::object();
    answer["ok"] = true;
    answer["qasm"] = drafted->text;
    answer["edit"] = text_change_json(text_change(text, drafted->text));
    answer["gate"] = std::move(gate);
    answer["summary"] = drafted->summary;
    return answer;
}

}  // namespace vop::draw
