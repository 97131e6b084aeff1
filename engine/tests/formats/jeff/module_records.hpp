// Decoded jeff modules written out by hand for the evaluator's tests: value types, operations
// and regions as records, one module of them, and its reading.
#pragma once

#include <string>
#include <vector>

#include "formats/jeff/reader.hpp"

namespace vop::jeff::test {

inline JeffType qubit_t() { return {JeffTypeKind::Qubit, 0, 0, std::nullopt}; }
// An empty `length` means that the type states none, which is not the same as a length of 0.
inline JeffType qureg_t(std::optional<std::uint32_t> length = std::nullopt) { return {JeffTypeKind::Qureg, 0, 0, length}; }
inline JeffType int_t(std::uint8_t width) { return {JeffTypeKind::Int, width, 0, std::nullopt}; }
inline JeffType int_array_t(std::uint8_t width) { return {JeffTypeKind::IntArray, width, 0, std::nullopt}; }
inline JeffType float_t() { return {JeffTypeKind::Float, 0, 1, std::nullopt}; }
inline JeffType float_array_t() { return {JeffTypeKind::FloatArray, 0, 1, std::nullopt}; }

// Takes the instruction first, while the record stores inputs, outputs and then the instruction.
// Both lists hold value numbers, which index the function's types.
inline JeffOperation op(JeffInstruction instruction, std::vector<std::uint32_t> inputs, std::vector<std::uint32_t> outputs) {
    return JeffOperation{std::move(inputs), std::move(outputs), std::move(instruction)};
}
inline JeffInstruction qubit_op(std::uint16_t kind) { return {JeffInstruction::QubitOp{kind}}; }
inline JeffInstruction qureg_op(std::uint16_t kind) { return {JeffInstruction::QuregOp{kind}}; }
// `value` matters for constants, such as kind 1 for 8 bits and kind 3 for 32; operations that
// compute from their inputs leave it at 0.
inline JeffInstruction int_op(std::uint16_t kind, std::uint64_t value = 0) { return {JeffInstruction::IntOp{kind, value}}; }
inline JeffInstruction float_op(std::uint16_t kind, double value = 0) { return {JeffInstruction::FloatOp{kind, value}}; }
// The width comes last here but sits before the values in the record, so the two orders must not
// be mixed up.
inline JeffInstruction int_array_op(std::uint16_t kind, std::vector<std::uint64_t> values = {}, std::uint8_t width = 0) {
    return {JeffInstruction::IntArrayOp{kind, width, std::move(values)}};
}
inline JeffInstruction float_array_op(std::uint16_t kind, std::vector<double> values = {}) {
    return {JeffInstruction::FloatArrayOp{kind, std::move(values)}};
}
// The evaluator writes code 0 as x, 1 as y, 8 as rz and 9 as h. An rz takes its angle as an input
// value after the qubit, not as part of the gate.
inline JeffInstruction well_known(std::uint16_t code, std::uint8_t controls = 0, bool adjoint = false, std::uint8_t power = 0) {
    JeffGate gate{JeffGate::WellKnown{code}, controls, adjoint, power};
    return {JeffInstruction::GateOp{std::move(gate)}};
}
inline JeffInstruction custom(std::uint16_t name, std::uint8_t qubits, std::uint8_t params, std::uint8_t controls = 0,
                              bool adjoint = false) {
    JeffGate gate{JeffGate::Custom{name, qubits, params}, controls, adjoint, 0};
    return {JeffInstruction::GateOp{std::move(gate)}};
}
inline JeffInstruction rotation(std::vector<std::uint16_t> paulis, std::uint8_t controls = 0) {
    JeffGate gate{JeffGate::PauliProductRotation{std::move(paulis)}, controls, false, 0};
    return {JeffInstruction::GateOp{std::move(gate)}};
}
inline JeffInstruction call(std::uint16_t function) { return {JeffInstruction::Call{function}}; }
// A region holds operations, whose instructions can hold regions again, so the nesting needs a
// pointer. Copies of an instruction share the boxed region: a change made through one shows in the
// others.
inline std::shared_ptr<JeffRegion> boxed(JeffRegion region) { return std::make_shared<JeffRegion>(std::move(region)); }
inline JeffInstruction for_op(JeffRegion body) { return {JeffInstruction::For{boxed(std::move(body))}}; }
inline JeffInstruction while_op(JeffRegion before, JeffRegion after) {
    return {JeffInstruction::While{boxed(std::move(before)), boxed(std::move(after))}};
}
// The position in `branches` is the selector value that picks the branch. Without a default,
// `fallback` stays null.
inline JeffInstruction switch_op(std::vector<JeffRegion> branches, std::optional<JeffRegion> fallback = std::nullopt) {
    JeffInstruction::Switch s;
    s.branches = std::move(branches);
    if (fallback) s.fallback = boxed(std::move(*fallback));
    return {std::move(s)};
}

inline JeffRegion region(std::vector<std::uint32_t> sources, std::vector<std::uint32_t> targets,
                         std::vector<JeffOperation> operations) {
    return JeffRegion{std::move(sources), std::move(targets), std::move(operations)};
}

// A function of a module: its body and the types of its values.
struct FunctionText {
    std::string name;
    JeffRegion body;
    // Indexed by value number; its size is also the bound that value numbers are checked against.
    std::vector<JeffType> types;
};

// Functions keep their order, so an index given to `call` is a position in `functions`. The
// argument is taken by value, which lets the bodies and types be moved out.
inline JeffModuleRecord module_of(std::vector<FunctionText> functions, std::vector<std::string> extra_strings = {}) {
    JeffModuleRecord module;
    module.minor = 3;
    module.patch = 0;
    module.tool = "tests";
    for (auto& f : functions) {
        JeffFunctionRecord record;
        // The index must be taken before the name is added: the first function gets 0, the second
        // 1.
        record.name = static_cast<std::uint16_t>(module.strings.size());
        module.strings.push_back(f.name);
        record.body = std::move(f.body);
        record.types = std::move(f.types);
        module.functions.push_back(std::move(record));
    }
    // Extra strings follow the function names, so with main alone the first one has index 1.
    for (auto& s : extra_strings) module.strings.push_back(std::move(s));
    return module;
}

inline JeffModuleRecord main_of(JeffRegion body, std::vector<JeffType> types, std::vector<std::string> strings = {}) {
    std::vector<FunctionText> functions;
    functions.push_back(FunctionText{"main", std::move(body), std::move(types)});
    return module_of(std::move(functions), std::move(strings));
}

// The program text after the header comment, or the refusal as "message [code]".
inline std::string body_text(const JeffModuleRecord& module) {
    // A refusal returns at once with its full text; only a successful reading is cut.
    auto read = read_jeff_module(module);
    if (!read) return qasm::diagnostic_text(read.diagnostic());
    const std::string& text = read->text;
    // Cutting at the qubit register keeps the bit register, which is written after it. A program
    // with no qubits has nothing to cut at and comes back whole, header included.
    const auto start = text.find("qubit[");
    return text.substr(start == std::string::npos ? 0 : start);
}

}  // namespace vop::jeff::test
