// The evaluation of a jeff function on reading: the values of its ids while it runs, the state
// of one module read (counters, budgets, notes) and of one call, where a message points, and
// the operations every operation reader shares. Every classical value is computed while the
// module is read; what depends on a measurement is kept only as a condition on measured bits,
// and whatever cannot be known on reading is refused with a coded diagnostic.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "formats/jeff/eval/imported_glue.hpp"
#include "formats/jeff/eval/shared_slots.hpp"
#include "formats/jeff/layout.hpp"
#include "qasm/parse/diagnostic.hpp"

namespace vop::jeff {

using qasm::Diagnostic;
template <class T>
using JeffResult = qasm::QasmResult<T>;
using JeffStatus = qasm::QasmStatus;

// Limits of one module read.
inline constexpr std::uint32_t jeff_depth_limit = 32;
inline constexpr std::uint64_t jeff_operation_limit = 4194304;
inline constexpr std::uint64_t jeff_size_limit = 4194304;
inline constexpr std::uint32_t jeff_qubit_limit = 65536;
inline constexpr std::uint64_t jeff_step_limit = 1048576;
inline constexpr std::uint64_t jeff_qubit_reference_limit = 67108864;
inline constexpr std::uint64_t jeff_array_limit = 65536;

// A constant, or a condition on measured bits (shared between copies).
struct IntElement {
    std::uint64_t value = 0;
    std::shared_ptr<const Cond> cond;

    bool measured() const { return cond != nullptr; }
    // The condition this 1-bit element stands for: its own, or the constant's bit 0.
    Cond condition() const { return cond ? *cond : cond_constant((value & 1) != 0); }
    friend bool operator==(const IntElement& a, const IntElement& b) {
        if (a.measured() != b.measured()) return false;
        return a.measured() ? *a.cond == *b.cond : a.value == b.value;
    }
};

struct QubitSlot {
    bool present = false;
    std::uint32_t qubit = 0;
    friend bool operator==(const QubitSlot&, const QubitSlot&) = default;
};

struct JeffValue {
    struct Qubit { std::uint32_t index = 0; };
    struct Qureg { SharedSlots<QubitSlot> slots; };
    struct Int {
        IntElement element;
        std::uint8_t width = 0;
    };
    struct IntArray {
        SharedSlots<IntElement> elements;
        std::uint8_t width = 0;
    };
    struct Float { double value = 0.0; };
    struct FloatArray { SharedSlots<double> values; };
    struct Moved {};
    struct NotKnown { std::string reason; };

    std::variant<Qubit, Qureg, Int, IntArray, Float, FloatArray, Moved, NotKnown> v;

    static JeffValue constant(std::uint64_t value, std::uint8_t width) { return {Int{{value, nullptr}, width}}; }
    const Int* as_int() const { return std::get_if<Int>(&v); }
};

bool jeff_values_equal(const JeffValue& a, const JeffValue& b);
// Registers and arrays weigh their elements plus 1, every other value 1.
std::uint64_t jeff_value_weight(const JeffValue& value);

// One function of the decoded module.
struct JeffFunctionRecord {
    std::uint16_t name = 0;
    std::optional<JeffRegion> body;  // none for a declaration
    std::vector<JeffType> types;     // the declared values, by id
};

struct JeffModuleRecord {
    std::string tool;
    std::string tool_version;
    std::vector<JeffFunctionRecord> functions;
    std::vector<std::string> strings;
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    std::uint32_t patch = 0;
    std::uint16_t entrypoint = 0;
};

// "main", or "#3" when the function or its name is outside its list.
std::string jeff_function_name(const JeffModuleRecord& module, std::uint16_t index);

struct JeffReadContext {
    explicit JeffReadContext(const JeffModuleRecord& m) : module(m) {}

    const JeffModuleRecord& module;
    std::uint64_t operations = 0;
    std::uint64_t size = 0;
    std::uint32_t qubits = 0;
    std::uint32_t bits = 0;
    std::uint64_t steps_written = 0;
    std::uint64_t qubit_references = 0;
    std::map<std::string, std::string> notes;  // code to the first message under it
    std::map<std::string, std::uint64_t> custom_gates;
    std::uint64_t pauli_product_rotations = 0;
    std::uint64_t arbitrary_angles = 0;
    // Each region's running order, found once: it depends on the region alone.
    std::unordered_map<const JeffRegion*, std::vector<std::uint32_t>> orders;

    void note(const std::string& code, std::string message) { notes.emplace(code, std::move(message)); }
};

struct JeffFrame {
    std::vector<std::optional<JeffValue>> slots;
    const std::vector<JeffType>* types = nullptr;
    std::uint16_t function = 0;
};

JeffFrame jeff_new_frame(const JeffModuleRecord& module, std::uint16_t function);

// Where a message points; its text is made only when a message needs it.
struct JeffWhere {
    enum class Kind : std::uint8_t { Operation, Source, Targets, Arguments, EntryValues };
    const JeffModuleRecord* module = nullptr;
    std::uint16_t function = 0;
    Kind kind = Kind::Operation;
    std::uint64_t operation = 0;

    std::string text() const;
};

Diagnostic jeff_refusal(std::string message, std::string_view code);
// "{where}: {message}" [code].
Diagnostic jeff_refusal_at(const JeffWhere& where, const std::string& message, std::string_view code);

JeffResult<std::vector<JeffValue>> jeff_eval_region(JeffReadContext& context, JeffFrame& frame, const JeffRegion& region,
                                                    std::vector<JeffValue> arguments, std::vector<Statement>& steps,
                                                    std::uint32_t depth);
JeffResult<JeffValue> jeff_take_value(JeffFrame& frame, std::uint32_t id, const JeffWhere& where);
JeffStatus jeff_define_value(JeffFrame& frame, std::uint32_t id, JeffValue value, const JeffWhere& where);
JeffResult<std::uint64_t> jeff_known_integer(const JeffValue* value, const JeffWhere& where, const std::string& what);
JeffStatus jeff_charge_operation(JeffReadContext& context, const JeffWhere& where);
JeffStatus jeff_charge_size(JeffReadContext& context, std::uint64_t weight, const JeffWhere& where);
JeffResult<JeffValue> jeff_alloc_register(JeffReadContext& context, std::uint64_t count, const JeffWhere& where);
Diagnostic jeff_entry_not_defined();

// The operation readers: the inputs consumed, the outputs in order.
JeffResult<std::vector<JeffValue>> read_jeff_qubit_op(JeffReadContext& context, std::uint16_t kind, const JeffGate* gate,
                                                      std::vector<JeffValue> inputs, std::vector<Statement>& steps,
                                                      const JeffWhere& where);
JeffResult<std::vector<JeffValue>> read_jeff_qureg_op(JeffReadContext& context, std::uint16_t kind,
                                                      std::vector<JeffValue> inputs, const JeffWhere& where);
JeffStatus jeff_charge_step(JeffReadContext& context, const JeffWhere& where);
JeffResult<JeffValue> read_jeff_int_op(JeffReadContext& context, std::uint16_t kind, std::uint64_t constant,
                                       const std::vector<JeffType>& types, const std::vector<std::uint32_t>& outputs,
                                       std::vector<JeffValue> inputs, const JeffWhere& where);
JeffResult<JeffValue> jeff_condition_value(JeffReadContext& context, Cond cond, std::uint8_t width,
                                           const JeffWhere& where);
JeffResult<JeffValue> read_jeff_float_op(std::uint16_t kind, double constant, std::vector<JeffValue> inputs,
                                         std::optional<std::uint8_t> int_output_width, const JeffWhere& where);
JeffStatus jeff_check_array_size(JeffReadContext& context, std::uint64_t count, const JeffWhere& where);
JeffResult<JeffValue> read_jeff_int_array_op(JeffReadContext& context, std::uint16_t kind,
                                             const std::vector<std::uint64_t>& constants, std::uint8_t width,
                                             const std::vector<JeffType>& types,
                                             const std::vector<std::uint32_t>& outputs, std::vector<JeffValue> inputs,
                                             const JeffWhere& where);
JeffResult<JeffValue> read_jeff_float_array_op(JeffReadContext& context, std::uint16_t kind,
                                               const std::vector<double>& constants, std::vector<JeffValue> inputs,
                                               const JeffWhere& where);
JeffResult<JeffValue> jeff_join_branches(JeffReadContext& context, const Cond& cond, JeffValue one, JeffValue zero,
                                         const JeffWhere& where);

}  // namespace vop::jeff
