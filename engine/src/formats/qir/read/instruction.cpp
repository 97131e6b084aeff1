/*
 * Turns one line of an entry point's body into effects on the reader: statements appended to
 * `steps`, values stored in the body's register table, notes, recorded outputs, or a diagnostic
 * that refuses the program. The line is split into an optional destination register and a call;
 * the callee's prefix then selects quantum intrinsics or runtime functions, and a line without a
 * readable call goes to the classical reader if it defines a register. The handlers share
 * ReadState, whose measured and touched marks carry the base profile's ordering rules and whose
 * generations number the measurements into a result. Those marks describe the lines read so far,
 * so lines must arrive in program order.
 */
#include "formats/qir/read/instruction.hpp"

#include <cmath>

#include "formats/qir/names.hpp"
#include "formats/qir/read/text.hpp"
#include "formats/qir/read/values.hpp"

namespace vop::formats::qir {

namespace {

// A call's arguments are taken as `angles` angles first and then `qubits` qubits, so both numbers
// fix the accepted argument count and where the qubits begin.
struct GateRow {
    std::string_view intrinsic;
    std::string_view gate;
    std::uint32_t angles;
    std::uint32_t qubits;
};

// Matched by exact name on the first column. Two rows may lead to one gate: cnot and cx both
// become cx, while r1 becomes p. The row order is also the order of the names in the message for
// an unknown intrinsic.
constexpr GateRow gate_table[] = {
    {"x", "x", 0, 1},     {"y", "y", 0, 1},     {"z", "z", 0, 1},     {"h", "h", 0, 1},     {"s", "s", 0, 1},
    {"t", "t", 0, 1},     {"sx", "sx", 0, 1},   {"rx", "rx", 1, 1},   {"ry", "ry", 1, 1},   {"rz", "rz", 1, 1},
    {"r1", "p", 1, 1},    {"cnot", "cx", 0, 2}, {"cx", "cx", 0, 2},   {"cy", "cy", 0, 2},   {"cz", "cz", 0, 2},
    {"swap", "swap", 0, 2}, {"ccx", "ccx", 0, 3}, {"ccz", "ccz", 0, 3}, {"rxx", "rxx", 1, 2}, {"ryy", "ryy", 1, 2},
    {"rzz", "rzz", 1, 2},
};

// Takes the gate column, not the intrinsic, so cnot is covered through cx. A gate wrongly added
// here would have its `adj` form read as the plain gate.
bool self_adjoint(std::string_view gate) {
    for (std::string_view g : {"h", "x", "y", "z", "cx", "cy", "cz", "ccx", "ccz", "swap"}) {
        if (g == gate) return true;
    }
    return false;
}

// Lists the table's gates only; measurement, reset, barrier and read_result are matched by name in
// read_qir_instruction and do not appear.
std::string known_intrinsics() {
    std::string out;
    for (const GateRow& row : gate_table) {
        if (!out.empty()) out += ", ";
        out += row.intrinsic;
    }
    return out;
}

Diagnostic instruction_q700(std::uint32_t line, std::string message) { return coded_diagnostic("Q700", line, std::move(message)); }
Diagnostic q706(std::uint32_t line, std::string message) { return coded_diagnostic("Q706", line, std::move(message)); }
Diagnostic instruction_q707(std::uint32_t line, std::string message) { return coded_diagnostic("Q707", line, std::move(message)); }

// The arguments are views into the instruction text, so a Call must not outlive the line it was
// parsed from; the callee is an own copy.
struct Call {
    std::string callee;
    std::vector<std::string_view> arguments;
};

// Expects text that starts with "call ". Nothing is returned when the "@", the opening parenthesis
// or its match is absent, and the caller then treats the line as no call at all.
std::optional<Call> parse_call(std::string_view instruction) {
    // Position 5 is just past "call ". Looking for the parenthesis only after the "@" steps over a
    // function type written before the name, as in `call void (i8*, ...) @f(...)`.
    const std::size_t at = instruction.find('@', 5);
    if (at == std::string_view::npos) return std::nullopt;
    const std::size_t open = instruction.find('(', at);
    if (open == std::string_view::npos) return std::nullopt;
    // Arguments may hold parentheses of their own, as in `inttoptr (i64 1 to %Qubit*)`, so the
    // list ends where the depth returns to 0 and not at the first ")".
    long depth = 0;
    std::size_t close = std::string_view::npos;
    for (std::size_t i = open; i < instruction.size(); ++i) {
        if (instruction[i] == '(') ++depth;
        if (instruction[i] == ')' && --depth == 0) {
            close = i;
            break;
        }
    }
    if (close == std::string_view::npos) return std::nullopt;
    Call call;
    call.callee = std::string(trim_quotes(instruction.substr(at + 1, open - at - 1)));
    call.arguments = split_top_level(instruction.substr(open + 1, close - open - 1));
    return call;
}

// A missing argument comes back as an empty view instead of reading past the end; handlers that do
// not check the count rely on this.
std::string_view argument(const Call& call, std::size_t i) {
    return i < call.arguments.size() ? first_operand(call.arguments[i]) : std::string_view();
}

// Whether an angle is a dyadic multiple of 2π, to the tolerance the bit-exact method takes.
bool dyadic(double a) {
    // Works in fractions of a full turn, so whole turns drop out. fmod keeps the sign, and a
    // negative fraction is moved up by one: -π/2 gives -0.25 and then 0.75.
    double f = std::fmod(a / 6.283185307179586, 1.0);
    if (f < 0) f += 1.0;
    // Looks for a k up to 32 where 2^k times the fraction is an integer. For π/2 the fraction is
    // 0.25 and k = 2 gives 1, so it is dyadic; for 2π/3 each k leaves a distance of about 1/3 and
    // the answer is no.
    for (int k = 0; k <= 32; ++k) {
        const double scale = std::ldexp(1.0, k);
        const double x = scale * f;
        // The tolerance grows with the scale, which keeps the allowed error in the fraction itself
        // at 1e-14 of a turn for each k.
        if (std::fabs(x - std::round(x)) <= scale * 1e-14) return true;
    }
    return false;
}

// Checks form, argument count, angles and qubits before any statement is made, so a refused gate
// adds nothing to `steps`.
std::optional<Diagnostic> read_table_gate(QirReaderState& reader, const GateRow& row, const Call& call,
                                          std::string_view form, std::uint32_t line, ReadState& body,
                                          std::vector<Statement>& steps) {
    bool inverse = false;
    if (form == "body") {
        inverse = false;
    } else if (form == "adj") {
        inverse = true;
    } else if (form == "ctl" || form == "ctladj") {
        return reader_refuses(line, call.callee + ": a controlled form, whose controls come in an array");
    } else {
        return q706(line, call.callee + ": the form `" + std::string(form) + "` is not one the reader knows");
    }
    // For rzz this is 1 + 2 = 3: argument 0 is the angle and arguments 1 and 2 are the qubits.
    const std::size_t wanted = row.angles + row.qubits;
    if (call.arguments.size() != wanted) {
        return instruction_q700(line, call.callee + " takes " + std::to_string(wanted) + " arguments, not " +
                              std::to_string(call.arguments.size()));
    }
    std::vector<double> angles;
    for (std::uint32_t i = 0; i < row.angles; ++i) {
        const std::string_view operand = argument(call, i);
        auto value = read_qir_value(operand, body.values(), line);
        if (!value) return std::move(value).take_diagnostic();
        const auto& payload = value.value().payload;
        // An infinite or NaN angle fails this test and, not being an integer either, ends in the
        // Q707 below.
        if (const auto* f = std::get_if<QirValue::Float>(&payload); f && std::isfinite(f->value)) {
            angles.push_back(f->value);
        } else if (const auto* n = std::get_if<QirValue::Int>(&payload)) {
            angles.push_back(static_cast<double>(n->value));
        } else {
            return instruction_q707(line, "the angle " + std::string(operand) + " is not a finite number known on reading");
        }
    }
    std::vector<std::uint32_t> qubits;
    for (std::uint32_t i = 0; i < row.qubits; ++i) {
        auto q = qubit_operand(reader, argument(call, row.angles + i), line);
        if (!q) return std::move(q).take_diagnostic();
        // The gate needs distinct qubits, so each new index is compared with those already taken
        // from this call.
        for (std::uint32_t earlier : qubits) {
            if (earlier == q.value()) {
                return instruction_q707(line, call.callee + ": qubit " + std::to_string(q.value()) + " named twice");
            }
        }
        // The per-qubit tables must reach index q before they are read below. Widening to 64 bits
        // first keeps the largest 32-bit index from wrapping to 0 when one is added.
        grow_read_state(body, std::uint64_t{q.value()} + 1);
        // Under the base profile a measured qubit takes no further gates; the adaptive profile
        // allows them.
        if (!reader.adaptive() && body.measured[q.value()]) {
            return profile_forbids(false, line, "a gate on qubit " + std::to_string(q.value()) + " after its measurement");
        }
        qubits.push_back(q.value());
    }
    // Marked only once all operands have passed. read_reset uses the mark to tell a fresh qubit
    // from a used one under the base profile.
    for (std::uint32_t q : qubits) body.touched[q] = 1;
    for (double a : angles) {
        // Counts angles, not gates, over the whole program; read_qir turns the total into one Q709
        // note.
        if (!dyadic(a)) ++reader.non_dyadic_angles;
    }
    // The inverse is dropped for a gate that is its own inverse; s, t, sx and the rotations pass
    // it on.
    auto made = gate_steps_from_name(row.gate, angles, qubits, self_adjoint(row.gate) ? false : inverse);
    reader.statements += made.size();
    for (Statement& s : made) steps.push_back(std::move(s));
    return std::nullopt;
}

// Serves m, mz and mresetz alike; `resets` is true for mresetz, which adds a Reset of the same
// qubit after the Measure.
std::optional<Diagnostic> read_measurement(QirReaderState& reader, const Call& call, bool resets, std::uint32_t line,
                                           ReadState& body, std::vector<Statement>& steps) {
    if (call.arguments.size() != 2) return instruction_q700(line, call.callee + " takes a qubit and a result");
    auto q = qubit_operand(reader, argument(call, 0), line);
    if (!q) return std::move(q).take_diagnostic();
    auto r = result_operand(reader, argument(call, 1), line);
    if (!r) return std::move(r).take_diagnostic();
    // One call has to cover both the qubit index and the result index, hence the larger of the
    // two.
    grow_read_state(body, std::uint64_t{std::max(q.value(), r.value())} + 1);
    if (!reader.adaptive() && body.measured[q.value()]) {
        return profile_forbids(false, line, "measuring qubit " + std::to_string(q.value()) + " twice");
    }
    body.measured[q.value()] = 1;
    // Numbers this write to the result. A boolean read from it stores the number current at that
    // time, so a later measurement into the same result can be told apart from the one the boolean
    // came from.
    ++body.generations[r.value()];
    steps.push_back(Statement{Statement::Measure{q.value(), r.value()}});
    if (resets) {
        if (!reader.adaptive()) return profile_forbids(false, line, "a reset after a measurement (`mresetz`)");
        steps.push_back(Statement{Statement::Reset{q.value()}});
    }
    ++reader.statements;
    return std::nullopt;
}

// The adaptive profile gets a real Reset statement. The base profile accepts a reset only on a
// qubit no gate or measurement has used, where it changes nothing and so yields no statement.
std::optional<Diagnostic> read_reset(QirReaderState& reader, const Call& call, std::uint32_t line, ReadState& body,
                                     std::vector<Statement>& steps) {
    auto q = qubit_operand(reader, argument(call, 0), line);
    if (!q) return std::move(q).take_diagnostic();
    grow_read_state(body, std::uint64_t{q.value()} + 1);
    if (reader.adaptive()) {
        steps.push_back(Statement{Statement::Reset{q.value()}});
    } else if (body.touched[q.value()] || body.measured[q.value()]) {
        return profile_forbids(false, line,
                               "a reset of qubit " + std::to_string(q.value()) + " after a gate or a measurement");
    }
    // A reset qubit counts as unmeasured again.
    body.measured[q.value()] = 0;
    ++reader.statements;
    return std::nullopt;
}

// Emits no statement: the destination register is bound to a condition on the result's bit,
// together with the generation it was read at. Without a destination the call has no effect beyond
// its checks.
std::optional<Diagnostic> read_result_value(QirReaderState& reader, const Call& call,
                                            const std::optional<std::string>& destination, ReadState& body,
                                            std::uint32_t line) {
    if (!reader.adaptive()) return profile_forbids(false, line, "reading a result");
    auto r = result_operand(reader, argument(call, 0), line);
    if (!r) return std::move(r).take_diagnostic();
    grow_read_state(body, std::uint64_t{r.value()} + 1);
    const std::uint32_t count = body.generations[r.value()];
    if (destination) {
        body.set_value(*destination, QirValue{QirValue::Bool{Cond::bit_of(r.value()), {{r.value(), count}}}});
    }
    return std::nullopt;
}

// True when the register was set by result_get_one; an unknown name gives false.
bool holds_one(const ValueTable& values, std::string_view name) {
    const auto found = values.find(trim_blanks(name));
    return found != values.end() && std::holds_alternative<QirValue::One>(found->second.payload);
}

// Decides on the name left after the runtime prefix. Names that are neither handled nor knowingly
// refused reach the Q706 at the end.
std::optional<Diagnostic> read_runtime(QirReaderState& reader, const Call& call, std::string_view name,
                                       const std::optional<std::string>& destination, std::uint32_t line,
                                       ReadState& body) {
    // These calls carry nothing the reader keeps, so they pass without a note.
    if (name == "initialize" || name == "tuple_record_output" || name == "array_record_output") return std::nullopt;
    if (name == "read_result") return read_result_value(reader, call, destination, body, line);
    if (name == "result_get_one") {
        if (!reader.adaptive()) return profile_forbids(false, line, "reading a result");
        // Stores only a marker for the constant one, which result_equal later looks for through
        // holds_one.
        if (destination) body.set_value(*destination, QirValue{QirValue::One{}});
        return std::nullopt;
    }
    if (name == "result_get_zero") return reader_refuses(line, call.callee);
    if (name == "result_record_output") {
        auto r = result_operand(reader, argument(call, 0), line);
        if (!r) return std::move(r).take_diagnostic();
        // Kept in call order, repeats included; read_qir writes the list to the record as
        // `recorded`.
        reader.outputs.push_back(r.value());
        return std::nullopt;
    }
    if (name == "bool_record_output" || name == "int_record_output" || name == "double_record_output" ||
        name == "float_record_output") {
        reader.notes.push_back(coded_diagnostic(
            "Q721", line, call.callee + ": a classical value recorded as output is not carried; the program's bits are its results"));
        return std::nullopt;
    }
    const bool qubit_management = name == "qubit_allocate" || name == "qubit_release" ||
                                  name == "qubit_array_allocate" || name == "qubit_array_release";
    const bool result_management = name == "result_allocate" || name == "result_release";
    const bool array_management =
        name == "result_array_allocate" || name == "result_array_release" || name == "result_array_record_output";
    if (qubit_management || result_management || array_management) {
        // Arrays of qubits fall under the qubit flag, while arrays of results fall under `arrays`.
        const bool declared = qubit_management    ? reader.caps.dynamic_qubit_management
                              : result_management ? reader.caps.dynamic_result_management
                                                  : reader.caps.arrays;
        // Both outcomes refuse the call, with different reasons: a program that declared the
        // capability meets a limit of the reader, and one that did not breaks its own profile.
        if (reader.adaptive() && declared) return reader_refuses(line, call.callee + " (dynamic allocation)");
        return profile_forbids(reader.adaptive(), line,
                               call.callee + " (its module flags do not declare dynamic management)");
    }
    if (name == "result_equal") {
        if (!reader.adaptive()) return profile_forbids(false, line, "comparing results");
        const auto operands = operand_texts(call.arguments);
        const auto refused = [&] {
            return reader_refuses(line, call.callee + " between two measured results");
        };
        if (operands.size() != 2) return refused();
        std::string_view measured;
        // One side must be the constant one, in either position. Comparing a bit with one gives
        // the bit itself, so the destination gets the same condition as read_result would give.
        if (holds_one(body.values(), operands[1])) {
            measured = operands[0];
        } else if (holds_one(body.values(), operands[0])) {
            measured = operands[1];
        } else {
            return refused();
        }
        auto r = result_operand(reader, measured, line);
        if (!r) return std::move(r).take_diagnostic();
        grow_read_state(body, std::uint64_t{r.value()} + 1);
        if (destination) {
            body.set_value(*destination,
                           QirValue{QirValue::Bool{Cond::bit_of(r.value()), {{r.value(), body.generations[r.value()]}}}});
        }
        return std::nullopt;
    }
    return q706(line, call.callee + ": a runtime function the reader does not take");
}

// The register a line defines, by the rule of its first "=": the trimmed text before it,
// beginning with "%"; with `no_call_test`, a "(" before the "=" does not stop it.
std::optional<std::string> defined_register(std::string_view text, bool paren_test, std::string_view* rest) {
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    const std::string_view before = text.substr(0, equals);
    const std::string_view name = trim_blanks(before);
    if (name.empty() || name.front() != '%') return std::nullopt;
    // With `paren_test`, an "=" that comes after a "(" is not taken as the one that defines a
    // register.
    if (paren_test && before.find('(') != std::string_view::npos) return std::nullopt;
    // Written only on success, so a caller's preset value survives when no register is defined.
    if (rest) *rest = trim_blanks(text.substr(equals + 1));
    return std::string(name);
}

}  // namespace

std::optional<Diagnostic> read_qir_instruction(QirReaderState& reader, std::string_view given, std::uint32_t line,
                                               ReadState& body, std::vector<Statement>& steps) {
    const std::string_view text = trim_blanks(given);
    std::string_view instruction = text;
    // `instruction` starts as the whole line and shrinks to the part after "=" only if a register
    // is defined.
    const std::optional<std::string> destination = defined_register(text, true, &instruction);
    for (std::string_view marker : {"tail ", "notail ", "musttail "}) {
        while (starts_with(instruction, marker)) instruction.remove_prefix(marker.size());
    }
    instruction = trim_blanks(instruction);
    std::optional<Call> call;
    if (starts_with(instruction, "call ")) call = parse_call(instruction);
    if (call) {
        const std::string& callee = call->callee;
        if (const auto after = after_prefix(callee, qis_prefix, earlier_qis_prefix)) {
            const std::string_view rest = *after;
            // The last "__" parts the gate from its form: `rz__adj` gives rz and adj, and a bare
            // `rz` counts as the body form.
            const std::size_t split = rest.rfind("__");
            const std::string_view name = split == std::string_view::npos ? rest : rest.substr(0, split);
            const std::string_view form = split == std::string_view::npos ? std::string_view("body") : rest.substr(split + 2);
            for (const GateRow& row : gate_table) {
                if (row.intrinsic == name) return read_table_gate(reader, row, *call, form, line, body, steps);
            }
            if (name == "m" || name == "mz" || name == "mresetz") {
                return read_measurement(reader, *call, name == "mresetz", line, body, steps);
            }
            if (name == "reset") return read_reset(reader, *call, line, body, steps);
            if (name == "barrier") {
                reader.notes.push_back(coded_diagnostic("Q721", line, "a barrier changes nothing computed: left out"));
                return std::nullopt;
            }
            if (name == "read_result") return read_result_value(reader, *call, destination, body, line);
            return q706(line, callee + ": a quantum intrinsic the reader does not know; it reads " + known_intrinsics());
        }
        if (const auto after = after_prefix(callee, rt_prefix, earlier_rt_prefix)) {
            return read_runtime(reader, *call, *after, destination, line, body);
        }
        // Functions defined in the module are told apart from unknown ones, so the message can say
        // whether the reader or the declared capabilities stand in the way.
        if (reader.defined_functions.count(callee) != 0) {
            if (reader.adaptive() && reader.caps.ir_functions) {
                return reader_refuses(line, "a call of the IR-defined function @" + callee);
            }
            return profile_forbids(reader.adaptive(), line,
                                   "a call of the IR-defined function @" + callee +
                                       " (its module flags do not declare IR functions)");
        }
        return q706(line, "@" + callee + ": a function the reader does not know");
    }
    std::string_view after;
    // Also reached by a `call` that parse_call could not read; with a register before its "=" it
    // goes to the classical reader, otherwise to the Q706 below.
    if (const auto name = defined_register(text, false, &after)) {
        return read_classical_instruction(reader, *name, after, line, body);
    }
    return q706(line, "`" + std::string(text) + "`: an instruction the reader does not know");
}

}  // namespace vop::formats::qir
