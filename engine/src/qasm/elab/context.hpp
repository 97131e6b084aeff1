// The context of one elaboration and the operations every arm of the elaborator shares:
// coded diagnostics, the scope stack and its names, warnings, the statement walker with its
// flow signals and forward jumps, the budgets, measurements, resets and the bits known on
// reading. One elaboration owns one context on one thread, from start to end; nothing
// survives it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "qasm/elab/program.hpp"
#include "qasm/elab/value.hpp"
#include "qasm/lex.hpp"
#include "qasm/parse/diagnostic.hpp"
#include "qasm/parse/syntax.hpp"
#include "qasm/reserved_words.hpp"
#include "qasm/value_type.hpp"

namespace vop::qasm {

// Program inputs given with a job: integer values by name, in byte order of the names.
using ProgramInputs = std::map<std::string, std::int64_t>;

// ---------------------------------------------------------------------------------------
// Bounds of reading.

inline constexpr std::uint64_t qasm_depth_limit = 256;          // Q006
inline constexpr std::uint32_t qasm_qubit_limit = 65536;        // Q111
inline constexpr std::uint64_t qasm_statement_limit = 20000000;  // Q312
inline constexpr std::uint32_t qasm_definition_depth_limit = 32;  // Q209

// ---------------------------------------------------------------------------------------
// Names.

// How a statement ended. The order matters: a join keeps the smallest, a loop stops on
// Break and above.
enum class FlowSignal : std::uint8_t { Normal = 0, Continue = 1, Break = 2, Return = 3, End = 4 };

// What a classical variable's binding is, for the assignment refusals.
enum class VariableRole : std::uint8_t {
    Ordinary = 0,
    Constant = 1,
    Input = 2,
    LoopVariable = 3,
    Output = 4,
    ReadonlyArray = 5,
};

// A qubit register, a qubit alias or a gate's qubit parameter.
struct QubitsBinding {
    RegisterList qubits;
};

// A bit register or a bit alias; the list is shared by the register and its aliases.
struct BitsBinding {
    RegisterList bits;
    bool subroutine_argument = false;  // read, never written, inside the subroutine
};

// A classical variable: its declared type and its value, or why it is not known on reading.
struct VariableBinding {
    ValueType type;
    std::optional<ClassicalValue> value;
    std::optional<std::string> reason;  // when `value` is empty
    VariableRole role = VariableRole::Ordinary;
};

struct Binding {
    std::variant<QubitsBinding, BitsBinding, VariableBinding> payload;

    bool is_qubits() const { return payload.index() == 0; }
    bool is_bits() const { return payload.index() == 1; }
    bool is_variable() const { return payload.index() == 2; }
    const QubitsBinding& as_qubits() const { return std::get<0>(payload); }
    const BitsBinding& as_bits() const { return std::get<1>(payload); }
    const VariableBinding& as_variable() const { return std::get<2>(payload); }
    VariableBinding& as_variable() { return std::get<2>(payload); }

    static Binding qubits(RegisterList list) { return Binding{QubitsBinding{std::move(list)}}; }
    static Binding bits(RegisterList list, bool subroutine_argument = false) {
        return Binding{BitsBinding{std::move(list), subroutine_argument}};
    }
    static Binding variable(ValueType type, std::optional<ClassicalValue> value, VariableRole role,
                            std::optional<std::string> reason = std::nullopt) {
        return Binding{VariableBinding{std::move(type), std::move(value), std::move(reason), role}};
    }
};

// One level of the scope stack: names in byte order.
using Scope = std::map<std::string, Binding, std::less<>>;
// The whole stack; element 0 is the global scope, the last the innermost.
using ScopeStack = std::vector<Scope>;

// A copy of the scope stack kept until the paths of a condition on measured bits join, with
// the bytes it holds in the memory estimate until it is released.
struct HeldScopes {
    ScopeStack scopes;
    std::uint64_t bytes = 0;
};

// ---------------------------------------------------------------------------------------
// Frames.

// A loop being elaborated: its jumps out under conditions on measured bits and the scope
// states those paths carried.
struct LoopFrame {
    std::vector<std::uint64_t> break_jumps;
    std::vector<HeldScopes> break_states;
    std::vector<std::uint64_t> continue_jumps;
    std::vector<HeldScopes> continue_states;
    std::size_t frame_count_at_entry = 0;
    std::uint32_t measured_depth_at_entry = 0;
};

// One gate or subroutine body being inlined. A lookup inside sees the scopes from
// `scope_base` up and the global scope, never the caller's.
struct SubroutineFrame {
    std::optional<ValueType> return_type;
    std::optional<ClassicalValue> return_value;
    std::size_t scope_base = 0;
    std::uint32_t measured_depth_at_entry = 0;
    std::uint64_t step_count_at_entry = 0;
    std::optional<RegisterList> destination;    // bits the call's result goes into
    std::optional<RegisterRef> returned_bits;   // set by a `return` of bits
    std::vector<std::uint64_t> return_jumps;
    std::vector<HeldScopes> scope_states;
    std::uint32_t local_bit_count_at_entry = 0;
    bool gate_body = false;     // gates of a gate body carry the calling statement's line
    bool plain_return = false;  // a `return` outside any condition on measured bits ended the body
    // A gate call's derivative rows by parameter name, when the call carries rows.
    std::optional<std::map<std::string, std::vector<double>, std::less<>>> parameter_rows;
};

// How the branches of an `if` on measured bits ended, while they are read.
struct BranchMerge {
    std::vector<std::uint64_t> end_jumps;
    std::optional<HeldScopes> before;        // the state before the first measured branch
    std::optional<HeldScopes> fall_through;  // merged state of the branches that fell through
    std::uint8_t smallest_signal = 255;      // of the branches that ended with a signal
};

// The program's own definitions are the statements themselves, which outlive the context.
using GateDefinition = Statement::GateDefinition;
using SubroutineDefinition = Statement::SubroutineDefinition;

// A program's gate under a standard name, checked once per name and bit-exact parameters.
using OwnGateKey = std::pair<std::string, std::vector<std::uint64_t>>;

// ---------------------------------------------------------------------------------------
// The context.

struct ElabContext {
    // The program under construction, moved into the Program at the end.
    std::vector<Op> ops;
    std::vector<std::uint64_t> op_lines;
    std::vector<Step> steps;
    std::vector<OutputEntry> outputs;
    std::vector<TimingEntry> timing;
    std::vector<std::string> calibrations;
    std::vector<ControlledGateEntry> controlled_gates;
    std::vector<Diagnostic> warnings;
    std::unordered_set<std::string> warning_keys;  // code, position and message of each warning
    std::vector<MeasurementPair> measurement_pairs;
    std::vector<std::uint8_t> measured_qubits;  // 1 once measured
    std::vector<std::uint8_t> qubits_in_gates;  // nonzero once a gate acted on it
    std::uint32_t qubit_count = 0;
    std::uint32_t bit_count = 0;
    std::uint32_t local_bit_count = 0;

    // Names and definitions.
    ScopeStack scopes;  // never empty
    std::unordered_map<std::string, std::string_view> name_kinds;  // "a register" or "a gate"
    std::unordered_map<std::string, const GateDefinition*> gate_definitions;
    std::unordered_map<std::string, const SubroutineDefinition*> subroutines;
    std::map<OwnGateKey, bool> own_gate_checks;
    std::unordered_set<std::string> own_gate_warned;
    std::unordered_set<std::string> calibrated_gates;
    std::unordered_set<std::string> opaque_gates;
    std::unordered_set<std::string> extern_names;
    std::set<std::string> declared_inputs;
    ProgramInputs inputs;
    std::vector<std::pair<std::string, Span>> output_declarations;

    // Control.
    std::vector<LoopFrame> loop_stack;
    std::vector<SubroutineFrame> call_frames;
    std::vector<std::uint64_t> pending_end_jumps;
    std::uint64_t nesting_depth = 0;
    std::uint32_t subroutine_depth = 0;
    std::uint32_t measured_condition_depth = 0;
    std::uint64_t current_line = 0;

    // Budgets: statements charged, bytes held, and what the estimate has counted so far.
    std::uint64_t statement_count = 0;
    std::uint64_t held_bytes = 0;
    std::size_t ops_mark = 0;
    std::size_t steps_mark = 0;
    std::size_t pairs_mark = 0;
    std::size_t timing_mark = 0;
    std::uint64_t whole_gate_qubits = 0;
    // A streamed reading hands its gates on as they are made and drops them with their steps:
    // how many it has handed on (gate numbers count them), and the bytes they and their steps
    // added that no charge had counted yet (the next charge counts them).
    std::uint64_t ops_handed_on = 0;
    std::uint64_t handed_on_bytes = 0;

    // Bits on reading: known to hold 1, or written at run time; every other bit holds 0.
    std::set<std::uint32_t> bits_set_on_reading;
    std::set<std::uint32_t> measured_bits;

    // Flags and inputs of the reading.
    bool dynamic = false;
    bool bits_declared = false;
    bool physical_qubits = false;
    bool inexact_division = false;
    bool controls_whole = false;
    // Set once `controls_whole` was consulted (a control modifier, or a step under controls):
    // while clear, the reading in standard gates is the same, answer and diagnostics alike.
    bool controls_form_used = false;
    QasmVersion openqasm_version = QasmVersion::Unstated;
    // Derivative rows: the inputs whose derivatives are followed (none in every reading the
    // system starts itself), the rows of the gate call being elaborated, and how many gate
    // arguments are being evaluated (a followed name is read nowhere else).
    std::optional<std::vector<std::string>> followed_inputs;
    std::optional<DerivativeRows> call_rows;
    std::uint32_t gate_argument_evaluations = 0;
    std::string_view text;
    std::span<const Token> tokens;
};

// The gates made so far, those handed on included: the number the next gate gets.
inline std::uint64_t qasm_op_count(const ElabContext& context) { return context.ops_handed_on + context.ops.size(); }

// ---------------------------------------------------------------------------------------
// Coded diagnostics: the position always from the node's span through `diagnostic_position`.

Diagnostic qasm_diagnostic(std::string_view text, std::string_view code, const Span& span, std::string_view message);
Diagnostic qasm_diagnostic_owned(std::string_view text, std::string_view code, const Span& span,
                                 std::string message);
// The same, against the context's program text.
Diagnostic qasm_error(const ElabContext& context, std::string_view code, const Span& span, std::string message);
// Q313 "a range's step is not 0".
Diagnostic qasm_range_step_zero(std::string_view text, const Span& span);
// A diagnostic about the whole program (no position).
Diagnostic qasm_program_error(std::string_view code, std::string message);

// The span of an annotation, a modifier or a switch case, which carry their places inline.
Span annotation_span(const StatementAnnotation& annotation);

// ---------------------------------------------------------------------------------------
// Scopes, names and warnings.

// Binds in the innermost scope, replacing what the name had there.
void scope_bind(ScopeStack& scopes, std::string_view name, Binding binding);
// Innermost scope down to the innermost frame's floor, then the global scope.
const Binding* scope_lookup(const ElabContext& context, std::string_view name);
Binding* scope_lookup_mut(ElabContext& context, std::string_view name);
// Q106 for a word of the language, Q101 for a register or gate name or a second declaration
// in the innermost scope; `what` is the thing declared ("integer", "variable").
QasmStatus qasm_check_new_name(const ElabContext& context, const Identifier& name, std::string_view what);
// Records a warning once (same code, position and message).
void qasm_warn(ElabContext& context, std::string_view code, const Span& span, std::string message);

// A statement list in a scope of its own; the scope is popped on every way out.
QasmResult<FlowSignal> qasm_elab_scoped_block(ElabContext& context, std::span<const Statement> statements);
// The merge of scope states where paths on measured bits join, cut to `depth` scopes.
ScopeStack qasm_merge_scope_states(std::vector<ScopeStack> states, std::size_t depth);
// What a copy of the stack holds in the memory estimate.
std::uint64_t qasm_scope_stack_bytes(const ScopeStack& scopes);
// A copy of the current scope stack, held in the memory estimate (Q130 past 512 MiB) and
// its arrays and bits charged as values copied, until it is released.
QasmResult<HeldScopes> qasm_hold_scopes(ElabContext& context, const Span& span);
// Gives a held copy's bytes back to the estimate and hands its stack over.
ScopeStack qasm_release_scopes(ElabContext& context, HeldScopes& held);
// Patches the jumps to the current step count and merges the saved states into the scopes.
void qasm_join_paths(ElabContext& context, std::vector<std::uint64_t>& jumps, std::vector<HeldScopes>& states);
// The same for the innermost loop's `continue` jumps and states.
void qasm_join_continues(ElabContext& context);
// Records how one branch of an `if` on measured bits ended, with the current scopes.
QasmStatus qasm_record_branch_outcome(ElabContext& context, FlowSignal signal, BranchMerge& record,
                                      const Span& span);

// ---------------------------------------------------------------------------------------
// The statement walker.

// One statement: charged, its line noted, its annotations warned about, then its arm.
QasmResult<FlowSignal> qasm_elab_statement(ElabContext& context, const Statement& statement);
// One nested statement through the depth guard (Q006 at 256 levels).
QasmResult<FlowSignal> qasm_elab_guarded(ElabContext& context, const Statement& statement);
// A statement list in the current scope, each through the depth guard, up to the first
// diagnostic or signal other than Normal.
QasmResult<FlowSignal> qasm_elab_statements(ElabContext& context, std::span<const Statement> statements);
// Q006 "the program nests deeper than 256 levels in all …" at `span`.
Diagnostic qasm_too_deep_here(const ElabContext& context, const Span& span);

// ---------------------------------------------------------------------------------------
// Budgets.

// What the estimate counts for a gate on `qubits` with `params`, and for a step.
constexpr std::uint64_t qasm_gate_bytes(std::size_t qubits, std::size_t params) { return 48 + 4 * qubits + 8 * params; }
inline constexpr std::uint64_t qasm_step_bytes = 48;

// One statement charged, and what was appended since the last charge added to the estimate
// (Q312 past 20,000,000 statements, Q130 past 512 MiB).
QasmStatus qasm_charge_statement(ElabContext& context, const Span& span);
// A streamed reading's hand-over: the gates and steps made so far dropped, their bytes kept
// for the next charge, so the estimate and every refusal stay those of a whole reading.
void qasm_hand_on_gates(ElabContext& context);
// The charges of `count` statements in a row that each make one gate and its step and nothing
// else, as qasm_charge_statement charges each before its gate is made. The gates are not
// listed: `bytes` is what they and their steps hold together, `last_bytes` the last one's,
// left for the next charge as a gate handed on is. Each holds less than a step's worth.
QasmStatus qasm_charge_gate_run(ElabContext& context, const Span& span, std::uint64_t count, std::uint64_t bytes,
                                std::uint64_t last_bytes);
// Q130 "reading the program would hold more than 512 MiB (…)" at `span`.
Diagnostic qasm_held_too_much(const ElabContext& context, const Span& span);
// One statement per 128 bytes of a value made or copied (Q312).
QasmStatus qasm_charge_value_steps(ElabContext& context, std::uint64_t bytes, const Span& span);

// ---------------------------------------------------------------------------------------
// Qubits, measurements, resets and bits.

// The number of a physical qubit `$n` (n fitting 32 bits), or nothing.
std::optional<std::uint32_t> qasm_physical_qubit(std::string_view name);
// Sets the qubit count and sizes both per-qubit marks to it.
void qasm_set_qubit_count(ElabContext& context, std::uint32_t count);
// Whether a gate acted on, or a measurement read, any of the qubits.
bool qasm_any_qubit_used(std::span<const std::uint32_t> qubits, const std::vector<std::uint8_t>& in_gates,
                         const std::vector<std::uint8_t>& measured);
void qasm_append_resets(std::vector<Step>& steps, std::span<const std::uint32_t> qubits);
// The reset statement's steps after its operand is resolved.
void qasm_reset_qubits(ElabContext& context, std::span<const std::uint32_t> qubits);
// Measures qubits[i] into bits[i] (Q321 when the counts differ, Q319 for a bit set on
// reading measured under a condition on measured bits).
QasmStatus qasm_measure_into_bits(ElabContext& context, std::span<const std::uint32_t> qubits,
                                  std::span<const std::uint32_t> bits, const Span& span);
// Bit i of the list holds bit i of the value (for a bits value; other kinds change nothing).
void qasm_set_bits_on_reading(ElabContext& context, std::span<const std::uint32_t> bits,
                              const ClassicalValue& value);
// `width` fresh local bits.
RegisterList qasm_local_bits(ElabContext& context, std::uint32_t width);
// Q112 "too many bits".
Diagnostic qasm_too_many_bits(std::string_view text, const Span& span);
// The value of a declaration without an initial value; nothing for a stretch.
std::optional<ClassicalValue> qasm_default_value(const ValueType& type);
// "bit", "int", …, "array": the keyword of a written type kind.
std::string_view qasm_type_keyword(ClassicalTypeKind kind);
// A duration of a `delay`, a `box` or a gate (Q406; Q403 warning for a stretch).
QasmResult<DurationValue> qasm_duration(ElabContext& context, const Expression& expression);
// Whether the expression names a variable of type `stretch`.
bool qasm_mentions_stretch(const ElabContext& context, const Expression& expression);
// A duration value as the program's timing carries it.
TimingDuration qasm_timing_duration(const DurationValue& duration);

}  // namespace vop::qasm
