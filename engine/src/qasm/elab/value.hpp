// Classical values computed on reading, the results of evaluating an expression, and the
// evaluation entry points of the elaborator (literals, names, operators, indexing, sizes).
//
// Types: the resolved classical type is the front end's `ValueType` (qasm/value_type.hpp),
// whose kinds are the elaborator's type kinds in the same order; the syntax tree's
// `ClassicalType` is the type as written, with unevaluated widths. `qasm_type_text` writes a
// `ValueType` back as OpenQASM.
//
// Every operation answers its result or one `Diagnostic`; the first refusal ends reading.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "qasm/parse/diagnostic.hpp"
#include "qasm/parse/syntax.hpp"
#include "qasm/value_type.hpp"

namespace vop::qasm {

struct ElabContext;  // qasm/elab/context.hpp

using Int128 = __int128;

// ---------------------------------------------------------------------------------------
// Values.

enum class ValueKind : std::uint8_t {
    Integer = 0,
    Float = 1,
    Angle = 2,
    Bool = 3,
    Complex = 4,
    Bits = 5,
    Duration = 6,
    Array = 7,
};

struct ClassicalValue;

struct AngleValue {
    // With a width n the angle is held as raw / 2^n of a turn and `radians` follows from
    // it; without one, `radians` alone, not reduced to a turn.
    std::optional<std::uint32_t> width;
    std::uint64_t raw = 0;
    double radians = 0;
};

struct ComplexValue {
    double re = 0;
    double im = 0;
};

struct BitsValue {
    std::vector<std::uint8_t> bits;  // each 0 or 1; element 0 is the least significant
};

enum class DurationForm : std::uint8_t { Nanoseconds = 0, Dt = 1, Symbolic = 2 };

struct DurationValue {
    DurationForm form = DurationForm::Nanoseconds;
    double amount = 0;   // Nanoseconds, Dt
    std::string symbol;  // Symbolic: as written, such as a stretch's name
};

// The elements are shared by copies of the value until one copy is changed: copies of the
// scope stack kept for the paths of a condition on measured bits then cost no element copy.
struct ArrayValue {
    std::shared_ptr<std::vector<ClassicalValue>> items;
};

struct BoolValue {
    bool value = false;
};

struct ClassicalValue {
    // In the order of ValueKind.
    using Payload = std::variant<Int128, double, AngleValue, BoolValue, ComplexValue, BitsValue,
                                 DurationValue, ArrayValue>;
    Payload payload;

    ClassicalValue() : payload(std::in_place_index<0>, Int128(0)) {}
    explicit ClassicalValue(Payload payload_) : payload(std::move(payload_)) {}

    ValueKind kind() const { return static_cast<ValueKind>(payload.index()); }

    static ClassicalValue integer(Int128 v);
    static ClassicalValue real(double v);
    static ClassicalValue boolean(bool v);
    static ClassicalValue complex(double re, double im);
    static ClassicalValue angle(double radians);  // without a width
    static ClassicalValue sized_angle(std::uint32_t width, std::uint64_t raw);
    static ClassicalValue bits(std::vector<std::uint8_t> bits);
    static ClassicalValue duration(DurationValue d);
    static ClassicalValue array(std::vector<ClassicalValue> items);

    Int128 as_integer() const { return std::get<Int128>(payload); }
    double as_float() const { return std::get<double>(payload); }
    const AngleValue& as_angle() const { return std::get<AngleValue>(payload); }
    bool as_bool() const { return std::get<BoolValue>(payload).value; }
    const ComplexValue& as_complex() const { return std::get<ComplexValue>(payload); }
    const std::vector<std::uint8_t>& as_bits() const { return std::get<BitsValue>(payload).bits; }
    const DurationValue& as_duration() const { return std::get<DurationValue>(payload); }
    const std::vector<ClassicalValue>& as_array() const { return *std::get<ArrayValue>(payload).items; }
    // The elements for writing: copied first when another value shares them.
    std::vector<ClassicalValue>& as_array();
    // Whether another value shares this array's elements (a write would copy them).
    bool shares_array() const { return std::get<ArrayValue>(payload).items.use_count() > 1; }
    // Whether two arrays hold the very same elements.
    bool same_array(const ClassicalValue& other) const {
        return std::get<ArrayValue>(payload).items == std::get<ArrayValue>(other.payload).items;
    }
};

// Same kind and equal contents; floating-point parts compare as numbers (0.0 equals -0.0,
// a NaN equals nothing). The merge of paths on measured bits keeps a value only when equal.
bool classical_values_equal(const ClassicalValue& a, const ClassicalValue& b);

// "an integer", "a float", "an angle", "a bool", "a complex number", "bits", "a duration",
// "an array".
std::string_view value_kind_word(const ClassicalValue& value);
std::string_view value_kind_word(ValueKind kind);

// 2π as the elaborator uses it for angles.
inline constexpr double qasm_two_pi = 6.283185307179586;

// ---------------------------------------------------------------------------------------
// Results of evaluation.

// The bit or qubit numbers of a register, shared by a register, its aliases and the
// results that read it whole; indexing and concatenation make new lists.
using RegisterList = std::shared_ptr<const std::vector<std::uint32_t>>;

RegisterList make_register_list(std::vector<std::uint32_t> entries);

struct RegisterRef {
    RegisterList entries;
    std::string name;  // as written

    std::size_t size() const { return entries ? entries->size() : 0; }
};

enum class ExprResultKind : std::uint8_t { Value = 0, BitRegister = 1, QubitRegister = 2, NotKnown = 3 };

struct BitRegisterResult : RegisterRef {};
struct QubitRegisterResult : RegisterRef {};
struct NotKnownResult {
    std::string reason;  // why the value is not known on reading
};

struct ExprResult {
    // In the order of ExprResultKind.
    using Payload = std::variant<ClassicalValue, BitRegisterResult, QubitRegisterResult, NotKnownResult>;
    Payload payload;

    ExprResultKind kind() const { return static_cast<ExprResultKind>(payload.index()); }
    bool is_value() const { return kind() == ExprResultKind::Value; }

    static ExprResult value(ClassicalValue v) { return ExprResult{Payload(std::in_place_index<0>, std::move(v))}; }
    static ExprResult bit_register(RegisterList entries, std::string name) {
        return ExprResult{Payload(std::in_place_index<1>, BitRegisterResult{{std::move(entries), std::move(name)}})};
    }
    static ExprResult qubit_register(RegisterList entries, std::string name) {
        return ExprResult{Payload(std::in_place_index<2>, QubitRegisterResult{{std::move(entries), std::move(name)}})};
    }
    static ExprResult not_known(std::string reason) {
        return ExprResult{Payload(std::in_place_index<3>, NotKnownResult{std::move(reason)})};
    }

    ClassicalValue& as_value() { return std::get<0>(payload); }
    const ClassicalValue& as_value() const { return std::get<0>(payload); }
    const BitRegisterResult& as_bit_register() const { return std::get<1>(payload); }
    const QubitRegisterResult& as_qubit_register() const { return std::get<2>(payload); }
    const NotKnownResult& as_not_known() const { return std::get<3>(payload); }
};

// ---------------------------------------------------------------------------------------
// Types and conversions.

// A written type resolved: widths known on reading and checked (Q122), array sizes
// evaluated.
QasmResult<ValueType> qasm_resolve_type(ElabContext& context, const ClassicalType& written);

// The implicit conversion of a declaration or an assignment to `type`; `name` is the
// variable's as written, `span` places refusals and the Q121 warning.
QasmResult<ClassicalValue> qasm_coerce_value(ElabContext& context, ClassicalValue value, const ValueType& type,
                                             std::string_view name, const Span& span);

// An array value given the declared element type and dimensions (outermost first): a flat
// list of the full length read as rows, every innermost element converted.
QasmResult<ClassicalValue> qasm_shape_array(ElabContext& context, std::vector<ClassicalValue> elements,
                                            const ValueType& element_type,
                                            std::span<const std::uint64_t> dimensions, std::string_view name,
                                            const Span& span);

// The half-precision value nearest a double (round half to even), as float[16] holds it.
double qasm_round_to_half(double x);

// An output's value as JSON (integers beyond 64 bits as decimal text).
nlohmann::ordered_json qasm_output_json(const ClassicalValue& value);

// ---------------------------------------------------------------------------------------
// Expression evaluation.

// One expression node, with the shared nesting guard (Q006 at 256 levels).
QasmResult<ExprResult> qasm_eval_expr(ElabContext& context, const Expression& expression);

// `qasm_eval_expr` followed by `qasm_result_value`.
QasmResult<ExprResult> qasm_eval_value(ElabContext& context, const Expression& expression);

// As `qasm_eval_value` for an operand that must be a value: measured bits (Q306) and
// qubits (Q110) refused at the operand; a value, or a `NotKnown` to pass on.
QasmResult<ExprResult> qasm_eval_value_operand(ElabContext& context, const Expression& expression);

// A bit register none of whose bits a measurement writes becomes its bits value; every
// other result passes unchanged.
ExprResult qasm_result_value(const ElabContext& context, ExprResult result);

// A value known on reading (Q110 for qubits, Q116 for measured bits or unknown values).
QasmResult<ClassicalValue> qasm_eval_known(ElabContext& context, const Expression& expression);

// A whole number known on reading (Q110 "… is not an integer").
QasmResult<Int128> qasm_eval_int(ElabContext& context, const Expression& expression);

// A register size or an index: a whole number from 0 to 2^32 - 1 known on reading
// (Q110 "… is not a register size or index"). Sizes of `qubit[n]`, `bit[n]` and arrays.
QasmResult<std::uint32_t> qasm_eval_size_or_index(ElabContext& context, const Expression& expression);

// Literals, and the three kinds that are never a value (measure, range, durationof).
QasmResult<ClassicalValue> qasm_eval_literal(ElabContext& context, const Expression& expression);

// ---------------------------------------------------------------------------------------
// Shared readings of values.

// An integer; a float when whole and within 2^53 - 1; a bool; bits of at most 120.
std::optional<Int128> qasm_value_as_integer(const ClassicalValue& value);

// As `qasm_value_as_integer`, but never a float: the integer reading of the operators.
std::optional<Int128> qasm_value_as_exact_integer(const ClassicalValue& value);

// An integer, a float, an angle's radians or a bool as a double.
std::optional<double> qasm_value_real(const ClassicalValue& value);

// True or false as a condition reads it: integers and reals when not 0 (NaN is true), a
// bool, bits when any is 1; nothing for complex numbers, durations and arrays.
std::optional<bool> qasm_value_truth(const ClassicalValue& value);

// A number as a double for a built-in function; Q110 naming `use` otherwise.
QasmResult<double> qasm_value_as_real(const ElabContext& context, const ClassicalValue& value,
                                      std::string_view use, const Span& span);

// The text of a value inside a message: digits, shortest floats, "true", or the kind word.
std::string qasm_value_text(const ClassicalValue& value);

// Decimal digits of a signed or unsigned 128-bit integer.
std::string int128_text(Int128 v);
std::string uint128_text(UInt128 v);

// The width between a type's brackets (none when not written), 1 to `maximum` (Q122).
QasmResult<std::optional<std::uint32_t>> qasm_type_width(ElabContext& context, const Expression* width,
                                                         std::string_view type_name, std::uint32_t maximum);

// One index against a length (negative counts from the end); Q107 outside.
QasmResult<std::uint64_t> qasm_resolve_index(std::uint64_t length, std::string_view name, Int128 index,
                                             const Expression& index_expression, std::string_view text);

// The name an operand refers to: a name, or the root of an index; nothing otherwise.
std::optional<std::string_view> qasm_expr_root_name(const Expression& expression);

// Bits a .. b-1 of the two's complement form of v (positions 127 and up read 0).
ClassicalValue qasm_integer_bits(Int128 v, std::uint64_t first, std::uint64_t end);

// Q110 "`x` is int[8]; a float does not convert to it implicitly: cast it".
Diagnostic qasm_convert_refusal(const ElabContext& context, std::string_view name, const ValueType& type,
                                const ClassicalValue& value, const Span& span);

// Q306 "`c` holds measured bits, known only at run time; …".
Diagnostic qasm_measured_bits_error(const ElabContext& context, std::string_view name, const Span& span);

// Q110 "`q` is qubits, not a value".
Diagnostic qasm_qubits_not_value(const ElabContext& context, std::string_view name, const Span& span);

// ---------------------------------------------------------------------------------------
// Operators.

// One binary operator on two values known on reading; `op` as the parser spells it.
QasmResult<ClassicalValue> qasm_binary_op(ElabContext& context, std::string_view op, ClassicalValue left,
                                          ClassicalValue right, const Span& span);

// A binary node other than `&&` and `||`: both operands evaluated and settled.
QasmResult<ExprResult> qasm_eval_binary(ElabContext& context, std::string_view op, const Expression& left,
                                        const Expression& right, const Span& span);

// An operator applied to two evaluated operands (registers and unknown values decided here).
QasmResult<ExprResult> qasm_apply_binary(ElabContext& context, std::string_view op, ExprResult left,
                                         ExprResult right, const Span& span);

// `&&` and `||`: the right operand evaluated only when the left one does not decide.
QasmResult<ExprResult> qasm_eval_logical(ElabContext& context, std::string_view op, const Expression& left,
                                         const Expression& right);

// As `qasm_eval_logical` with the left operand already evaluated and settled; `left_span`
// places refusals about it.
QasmResult<ExprResult> qasm_apply_logical(ElabContext& context, std::string_view op, ExprResult left,
                                          const Span& left_span, const Expression& right);

// `!`, `~` and `-`.
QasmResult<ExprResult> qasm_unary_op(ElabContext& context, std::string_view op, const Expression& operand,
                                     const Span& span);

// A run of operators of one precedence level, left to right, one statement charged per pair.
QasmResult<ExprResult> qasm_eval_operator_run(ElabContext& context, const Expression::OperatorChain& run,
                                              const Expression& node);

// ---------------------------------------------------------------------------------------
// Casts, built-in functions and durations.

// `type(operand)`; `span` is the cast's and places every refusal.
QasmResult<ExprResult> qasm_eval_cast(ElabContext& context, const ClassicalType& type, const Expression& operand,
                                      const Span& span);

// Whether a call name is one of the built-in functions (exact text).
bool qasm_is_builtin_function(std::string_view name);

// A call of a built-in function (`sin`, `mod`, `sizeof`, …); `call` is the call node.
QasmResult<ExprResult> qasm_eval_builtin(ElabContext& context, std::string_view name,
                                         std::span<const Expression> arguments, const Expression& call);

// The step of `qasm_binary_op` taken when either operand is a duration.
QasmResult<ClassicalValue> qasm_duration_binary_op(ElabContext& context, std::string_view op,
                                                   const ClassicalValue& left, const ClassicalValue& right,
                                                   const Span& span);

// ---------------------------------------------------------------------------------------
// Bit operations, concatenation and array literals.

// `a ++ b` of two bit registers or two qubit registers.
QasmResult<ExprResult> qasm_eval_concat(ElabContext& context, const Expression& expression);

// `{a, b, …}` as an array value.
QasmResult<ExprResult> qasm_eval_array_literal(ElabContext& context, std::span<const Expression> elements,
                                               const Span& span);

// The n of an operand declared `uint[n]` (and the forms built from it), for wrapping shifts.
std::optional<std::uint32_t> declared_uint_width(const ElabContext& context, const Expression& expression);

// `x << k` with x of declared width n: wraps to n bits.
QasmResult<ExprResult> qasm_shift_left_sized(ElabContext& context, ExprResult left, ExprResult right,
                                             std::uint32_t width, const Span& span);

// Element-wise `&`, `|`, `^` of bits of one length (Q110 otherwise).
QasmResult<ClassicalValue> qasm_bits_elementwise(const ElabContext& context, std::string_view op,
                                                 const std::vector<std::uint8_t>& left,
                                                 const std::vector<std::uint8_t>& right, const Span& span);

// Bits shifted by n places (`<<` toward the most significant end); zeros shifted in.
std::vector<std::uint8_t> qasm_bits_shifted(const std::vector<std::uint8_t>& bits, bool left, Int128 amount);

// Every element moved r places toward the most significant end, wrapping (length >= 1).
std::vector<std::uint8_t> rotated_bits(const std::vector<std::uint8_t>& bits, Int128 r);

// ---------------------------------------------------------------------------------------
// Indexing and slicing.

// The positions one index list selects from a sequence of `length` (one item only).
QasmResult<std::vector<std::uint64_t>> qasm_index_positions(ElabContext& context, std::string_view name,
                                                            std::uint64_t length,
                                                            std::span<const Expression> items,
                                                            const Span& whole);

// An index list applied to a value: bits of an integer or of bits, elements of an array.
QasmResult<ClassicalValue> qasm_index_value(ElabContext& context, const ClassicalValue& value,
                                            std::span<const Expression> items, const Span& whole);

// A register's entries at resolved positions, as a new list.
RegisterList register_entries_at(const RegisterList& entries, std::span<const std::uint64_t> positions);

// ---------------------------------------------------------------------------------------
// Size bounds on classical values.

inline constexpr std::uint64_t qasm_value_byte_limit = 64ull << 20;
inline constexpr std::uint64_t qasm_held_byte_limit = 512ull << 20;

struct TypeBytes {
    bool known = true;  // false when the estimate overflowed
    std::uint64_t bytes = 0;
};

TypeBytes qasm_type_bytes(const ValueType& type);
std::uint64_t qasm_value_bytes(const ClassicalValue& value);

// Q130 for a value above 64 MiB or holdings above 512 MiB; then charges its statements.
QasmStatus qasm_charge_value_memory(ElabContext& context, bool known, std::uint64_t bytes, const Span& span);

}  // namespace vop::qasm
