// The elaborator's entry: set up the context, scan physical qubits and register names, walk
// the top-level statements, then the checks and the work after the walk (inputs, bits left
// at 1, `end` jumps, the implicit final measurement, local bits, outputs) and the hand-over.
#include <algorithm>
#include <functional>
#include <optional>
#include <string>

#include "qasm/elab.hpp"
#include "qasm/elab/gate_calls.hpp"
#include "qasm/elab/streamed_calls.hpp"
#include "qasm/fed_text.hpp"
#include "core/huge_pages.hpp"
#include "qasm/parse.hpp"
#include "qasm/parse/plain_calls.hpp"

namespace vop::qasm {

namespace {

// The largest physical qubit `$n` the tokens name, with the first token naming it.
QasmStatus scan_physical_qubits(ElabContext& context) {
    const Token* first_largest = nullptr;
    std::uint32_t largest = 0;
    for (const Token& token : context.tokens) {
        // Only `$n` names a physical qubit: the first byte rules out nearly every token.
        if (token.kind != TokenKind::Identifier || token.text.empty() || token.text.front() != '$') continue;
        const std::optional<std::uint32_t> n = qasm_physical_qubit(token.text);
        if (!n) continue;
        if (first_largest == nullptr || *n > largest) {
            largest = *n;
            first_largest = &token;
        }
    }
    if (first_largest == nullptr) return {};
    if (largest >= qasm_qubit_limit) {
        std::string message = "$";
        message += std::to_string(largest);
        message += ": this service reads programs of at most " + std::to_string(qasm_qubit_limit) + " qubits";
        return qasm_error(context, "Q111", token_span(*first_largest), std::move(message));
    }
    context.physical_qubits = true;
    qasm_set_qubit_count(context, largest + 1);
    return {};
}

// Room for the gates and steps the top-level statements write at least once each, so the
// lists of a long program are not grown by doubling (each growth copies and touches anew).
// Steps get an eighth more for measurements of whole registers: room not written is never
// touched.
void reserve_for_statements(ElabContext& context, std::span<const Statement> statements) {
    std::size_t gates = 0;
    std::size_t others = 0;
    for (const Statement& statement : statements) {
        const StatementKind kind = statement.kind();
        gates += kind == StatementKind::GateCall;
        others += kind == StatementKind::Measure || kind == StatementKind::Reset || kind == StatementKind::Assignment;
    }
    gates = std::min(gates, qasm_gate_limit);
    others = std::min(others, qasm_gate_limit);
    context.ops.reserve(gates);
    context.op_lines.reserve(gates);
    context.steps.reserve(gates + others + (gates + others) / 8);
    advise_huge_pages(context.ops.data(), context.ops.capacity() * sizeof(Op));
    advise_huge_pages(context.op_lines.data(), context.op_lines.capacity() * sizeof(std::uint64_t));
    advise_huge_pages(context.steps.data(), context.steps.capacity() * sizeof(Step));
}

void note_register_and_gate_names(ElabContext& context, std::span<const Statement> statements) {
    for (const Statement& statement : statements) {
        if (const auto* qubits = std::get_if<Statement::QubitDeclaration>(&statement.payload)) {
            context.name_kinds[qubits->name.text] = "a register";
        } else if (const auto* classical = std::get_if<Statement::ClassicalDeclaration>(&statement.payload)) {
            if (classical->type->kind == ClassicalTypeKind::Bit && classical->qualifier != Qualifier::Const) {
                context.name_kinds[classical->name.text] = "a register";
            }
        } else if (const auto* gate = std::get_if<Statement::GateDefinition>(&statement.payload)) {
            context.name_kinds.emplace(gate->name.text, "a gate");
        }
    }
}

QasmStatus check_inputs(const ElabContext& context) {
    for (const auto& [name, value] : context.inputs) {
        (void)value;
        if (context.declared_inputs.count(name) == 0) {
            return qasm_program_error("Q114", "the program declares no `input " + name + "`");
        }
    }
    return {};
}

QasmStatus check_bits_left_set(const ElabContext& context) {
    for (const std::uint32_t bit : context.bits_set_on_reading) {
        if (bit >= local_bit_base) break;
        return qasm_program_error(
            "Q319", "bit " + std::to_string(bit) +
                        " of the program holds 1 from a declaration or an assignment and no measurement writes it: "
                        "the results carry what measurement writes; measure into it, or give it 0");
    }
    return {};
}

void renumber_local_bits(std::vector<Step>& steps, std::uint32_t bit_count) {
    auto renumber = [bit_count](std::uint32_t& bit) {
        if (bit >= local_bit_base) bit = bit_count + (bit - local_bit_base);
    };
    for (Step& step : steps) {
        if (auto* measure = std::get_if<Step::Measure>(&step.payload)) {
            renumber(measure->bit);
        } else if (auto* jump = std::get_if<Step::JumpIf>(&step.payload)) {
            for (std::uint32_t& bit : jump->bits) renumber(bit);
        }
    }
}

QasmResult<std::vector<OutputEntry>> build_outputs(const ElabContext& context) {
    std::vector<OutputEntry> outputs;
    const Scope& global = context.scopes.front();
    for (const auto& [name, span] : context.output_declarations) {
        auto found = global.find(name);
        if (found == global.end() || found->second.is_qubits()) continue;
        const Binding& binding = found->second;
        if (binding.is_bits()) {
            const RegisterList& bits = binding.as_bits().bits;
            outputs.push_back(OutputEntry{name, "bit[" + std::to_string(bits->size()) + "]", *bits});
            continue;
        }
        const VariableBinding& variable = binding.as_variable();
        if (!variable.value) {
            const std::string reason = variable.reason ? *variable.reason : "`" + name + "` is not known on reading";
            return qasm_error(context, "Q601", span, "the output " + name + " is not known at the end: " + reason);
        }
        outputs.push_back(OutputEntry{name, qasm_type_text(variable.type), qasm_output_json(*variable.value)});
    }
    return outputs;
}

void set_up(ElabContext& context, std::string_view text, std::span<const Token> tokens, QasmVersion openqasm_version,
            const ProgramInputs& inputs, bool controls_whole) {
    context.scopes.emplace_back();
    context.openqasm_version = openqasm_version;
    context.inputs = inputs;
    context.controls_whole = controls_whole;
    context.text = text;
    context.tokens = tokens;
}

// The checks and the work after the walk, and the hand-over.
QasmResult<Program> finish(ElabContext& context) {
    if (context.qubit_count == 0) return qasm_program_error("Q100", "the program declares no qubits");
    if (auto checked = check_inputs(context); !checked) return std::move(checked).take_diagnostic();
    if (auto checked = check_bits_left_set(context); !checked) return std::move(checked).take_diagnostic();
    qasm_patch_jumps(context.steps, context.pending_end_jumps, context.steps.size());

    std::uint32_t bit_count = context.bit_count;
    if (context.measurement_pairs.empty()) {
        context.measurement_pairs.reserve(context.qubit_count);
        for (std::uint32_t q = 0; q < context.qubit_count; ++q) {
            context.measurement_pairs.push_back(MeasurementPair{q, q});
            context.steps.push_back(Step{Step::Measure{q, q}});
        }
        bit_count = context.qubit_count;
    }
    if (context.local_bit_count != 0) renumber_local_bits(context.steps, bit_count);

    auto outputs = build_outputs(context);
    if (!outputs) return std::move(outputs).take_diagnostic();

    Program program;
    program.ops = std::move(context.ops);
    program.measurements = std::move(context.measurement_pairs);
    program.outputs = std::move(*outputs);
    program.timing = std::move(context.timing);
    program.calibrations = std::move(context.calibrations);
    program.controlled_gates = std::move(context.controlled_gates);
    if (context.dynamic) program.steps = std::move(context.steps);
    program.num_qubits = context.qubit_count;
    program.num_bits = bit_count;
    program.op_lines = std::move(context.op_lines);
    program.warnings = std::move(context.warnings);
    return program;
}

QasmResult<Program> elaborate_in(ElabContext& context, std::string_view text, std::span<const Token> tokens,
                                 std::span<const Statement> statements, QasmVersion openqasm_version,
                                 const ProgramInputs& inputs, bool controls_whole) {
    set_up(context, text, tokens, openqasm_version, inputs, controls_whole);
    if (auto scanned = scan_physical_qubits(context); !scanned) return std::move(scanned).take_diagnostic();
    note_register_and_gate_names(context, statements);
    reserve_for_statements(context, statements);

    for (const Statement& statement : statements) {
        QasmResult<FlowSignal> outcome = qasm_elab_guarded(context, statement);
        if (!outcome) return std::move(outcome).take_diagnostic();
        if (*outcome != FlowSignal::Normal) break;
    }
    return finish(context);
}

// The top-level statements a streamed reading walks as a whole reading does: none defines a
// name that a statement read before it could meet (a gate, a subroutine, a variable), opens a
// block, or needs the tree once walked.
bool streams(const Statement& statement) {
    switch (statement.kind()) {
        case StatementKind::Header:
        case StatementKind::Include:
        case StatementKind::QubitDeclaration:
        case StatementKind::GateCall:
        case StatementKind::Measure:
        case StatementKind::Barrier:
        case StatementKind::Assignment:
            return true;
        case StatementKind::ClassicalDeclaration: {
            const auto& declaration = std::get<Statement::ClassicalDeclaration>(statement.payload);
            return declaration.type && declaration.type->kind == ClassicalTypeKind::Bit;
        }
        default:
            return false;
    }
}

}  // namespace

QasmResult<Program> qasm_elaborate(std::string_view text, std::span<const Token> tokens,
                                   std::span<const Statement> statements, QasmVersion openqasm_version,
                                   const ProgramInputs& inputs, bool controls_whole) {
    return qasm_elaborate(text, tokens, statements, openqasm_version, inputs, controls_whole, nullptr);
}

QasmResult<Program> qasm_elaborate(std::string_view text, std::span<const Token> tokens,
                                   std::span<const Statement> statements, QasmVersion openqasm_version,
                                   const ProgramInputs& inputs, bool controls_whole, bool* controls_form_used) {
    ElabContext context;
    auto program = elaborate_in(context, text, tokens, statements, openqasm_version, inputs, controls_whole);
    if (controls_form_used != nullptr) *controls_form_used = context.controls_form_used;
    return program;
}

}  // namespace vop::qasm

namespace vop::qasm {

namespace {

using ElabStreamTake = std::function<bool(std::span<const Op>, std::uint32_t)>;
using ElabPlainTake = std::function<bool(std::span<const PlainGate>, std::uint32_t)>;

// A stretch's gates in the order they were made, ops and plain gates in runs of one kind: where
// each run ends in its own list.
struct StreamRun {
    bool plain;
    std::size_t end;
};

// The streamed walk over the stretches `read` gives, the text's bytes at `text`.
std::optional<StreamedProgram> stream_program_with(std::string_view text, const ProgramInputs& inputs,
                                                   const ElabStreamTake& take, const ElabPlainTake& take_plain,
                                                   const std::function<QasmResult<bool>(const PlainStretchTake&)>& read) {
    ElabContext context;
    PlainCallCache cache;
    std::vector<PlainGate> plain_gates;
    std::vector<StreamRun> runs;
    // How far each list's runs are closed; one run is open at a time, the last one's kind.
    std::size_t ops_closed = 0;
    std::size_t plain_closed = 0;
    const auto close_run = [&](bool plain) {
        std::size_t& closed = plain ? plain_closed : ops_closed;
        const std::size_t size = plain ? plain_gates.size() : context.ops.size();
        if (size > closed) runs.push_back(StreamRun{plain, size});
        closed = size;
    };
    // The stretch's gates to the takers in order, with the qubits declared by its end.
    const auto hand_on = [&] {
        close_run(true);
        close_run(false);
        std::size_t op = 0, gate = 0;
        for (const StreamRun& run : runs) {
            std::size_t& from = run.plain ? gate : op;
            const bool taken = run.plain ? take_plain(std::span<const PlainGate>(plain_gates).subspan(from, run.end - from),
                                                      context.qubit_count)
                                         : take(std::span<const Op>(context.ops).subspan(from, run.end - from),
                                                context.qubit_count);
            if (!taken) return false;
            from = run.end;
        }
        runs.clear();
        plain_gates.clear();
        qasm_hand_on_gates(context);
        ops_closed = plain_closed = 0;
        return true;
    };
    bool set = false;
    bool declined = false;
    auto done = read([&](QasmVersion version, std::span<const Statement> statements, const PlainCallStretch& plain) {
        if (!set) {
            set_up(context, text, {}, version, inputs, false);
            set = true;
        }
        // The plain calls stand between the statements, each before the statement its count names.
        cache.add_names(plain);
        std::size_t call = 0;
        for (std::size_t i = 0;; ++i) {
            std::size_t run_end = call;
            while (run_end < plain.calls.size() && plain.calls[run_end].statements_before == i) ++run_end;
            if (run_end != call) {
                close_run(false);
                if (!qasm_streamed_plain_calls(context, cache, plain, call, run_end, plain_gates)) {
                    return !(declined = true);
                }
            }
            call = run_end;
            if (i == statements.size()) break;
            const Statement& statement = statements[i];
            if (!streams(statement) || !statement.annotations.empty()) return !(declined = true);
            close_run(true);
            // A statement walked the general way may bind a name the plain calls looked up.
            cache.forget_registers();
            QasmResult<FlowSignal> outcome = qasm_elab_guarded(context, statement);
            // A refusal is the whole reading's to give, with everything it reads before it.
            if (!outcome || *outcome != FlowSignal::Normal || context.dynamic) return !(declined = true);
        }
        if (!hand_on()) return !(declined = true);
        return true;
    });
    if (!done || !*done || declined || !set) return std::nullopt;
    StreamedProgram streamed;
    streamed.gates = qasm_op_count(context);
    qasm_hand_on_gates(context);
    auto program = finish(context);
    if (!program || program->steps) return std::nullopt;
    streamed.program = std::move(program).value();
    return streamed;
}

// The plain gates as ops, for a taker of ops alone.
ElabPlainTake plain_gates_as_ops(const ElabStreamTake& take) {
    return [&take](std::span<const PlainGate> gates, std::uint32_t declared) {
        std::vector<Op> ops;
        ops.reserve(gates.size());
        for (const PlainGate& gate : gates) {
            Op& op = ops.emplace_back();
            op.kind = gate.kind;
            op.qubits.assign(gate.qubits.begin(), gate.qubits.begin() + gate_arity(gate.kind));
        }
        return take(ops, declared);
    };
}

}  // namespace

std::optional<StreamedProgram> qasm_stream_program(std::string_view text, const ProgramInputs& inputs,
                                                   const ElabStreamTake& take, const ElabPlainTake& take_plain) {
    // `$n` names a physical qubit, which only a scan of every token before the walk finds.
    if (text.find('$') != std::string_view::npos) return std::nullopt;
    return stream_program_with(text, inputs, take, take_plain, [&](const PlainStretchTake& each) {
        return qasm_read_plain_stretches(text, each);
    });
}

std::optional<StreamedProgram> qasm_stream_program(FedText& fed, const ProgramInputs& inputs, const ElabStreamTake& take,
                                                   const ElabPlainTake& take_plain) {
    // As above, without the scan first: a `$` anywhere fails the filling, and so the read.
    fed.fail_on("$");
    return stream_program_with(fed.whole(), inputs, take, take_plain, [&](const PlainStretchTake& each) {
        return qasm_read_plain_stretches(fed, each);
    });
}

std::optional<StreamedProgram> qasm_stream_program(std::string_view text, const ProgramInputs& inputs,
                                                   const ElabStreamTake& take) {
    return qasm_stream_program(text, inputs, take, plain_gates_as_ops(take));
}

std::optional<StreamedProgram> qasm_stream_program(FedText& fed, const ProgramInputs& inputs, const ElabStreamTake& take) {
    return qasm_stream_program(fed, inputs, take, plain_gates_as_ops(take));
}

}  // namespace vop::qasm
