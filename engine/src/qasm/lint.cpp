/*
 * Reads a program once and turns the result into a JSON object: the first diagnostic when the
 * reading fails, otherwise figures taken from the elaborated program. An op holding more qubits
 * than its kind's arity is weighed by the gates it lowers to, any other op by 1. These weights add
 * up in saturating 128-bit sums, which are capped only as they enter the answer.
 */
#include "qasm/lint.hpp"

#include <algorithm>

#include "core/saturating.hpp"
#include "qasm/checked_read.hpp"
#include "qasm/controls.hpp"

namespace vop::qasm {

namespace {

using Json = nlohmann::ordered_json;
using UInt128 = unsigned __int128;

// 2^53 - 1: up to here a reader that keeps JSON numbers as doubles, as JavaScript does, gets every
// integer exactly.
constexpr std::uint64_t kLargestExactInteger = (std::uint64_t{1} << 53) - 1;

// The minimum is taken at 128 bits, before narrowing, so a total of 2^64 + 5 gives 2^53 - 1 and
// not 5.
std::uint64_t capped(UInt128 total) {
    return static_cast<std::uint64_t>(std::min<UInt128>(total, kLargestExactInteger));
}

// Controls built into the kind do not count: a Cx on 2 qubits gives 0, an X on 3 gives 2. The
// comparison keeps the unsigned subtraction from wrapping.
std::uint64_t extra_qubits(const Op& op) {
    const std::uint64_t own = gate_arity(op.kind);
    return op.qubits.size() > own ? op.qubits.size() - own : 0;
}

// How many standard gates the op is written as: its lowering under controls, else 1.
UInt128 standard_gates(const Op& op) {
    const std::uint64_t controls = extra_qubits(op);
    return controls ? controlled_gate_count(op.kind, op.params, controls) : 1;
}

// `line` is present even without a position, as null, while `column` and `length` are then left
// out.
Json error_answer(const Diagnostic& diagnostic) {
    Json answer = Json::object();
    answer["ok"] = false;
    answer["error"] = diagnostic_text(diagnostic);
    answer["line"] = diagnostic.position ? Json(diagnostic.position->line) : Json(nullptr);
    answer["code"] = std::string(diagnostic.code);
    if (diagnostic.position) {
        answer["column"] = diagnostic.position->column;
        answer["length"] = diagnostic.position->length;
    }
    return answer;
}

}  // namespace

Json lint_program(std::string_view text, const ProgramInputs& inputs) {
    const auto read = qasm_read_with_diagnostics(text, inputs);
    if (!read) return error_answer(read.diagnostic());
    const Program& program = *read;

    const bool any_controls = std::any_of(program.ops.begin(), program.ops.end(),
                                          [](const Op& op) { return extra_qubits(op) > 0; });
    UInt128 lowered = 0;
    if (any_controls)
        for (const Op& op : program.ops) lowered = sat_add_u128(lowered, standard_gates(op));

    // The ordered JSON type keeps insertion order, so the order of these assignments is the order
    // of the keys in the output.
    Json answer = Json::object();
    answer["ok"] = true;
    answer["qubits"] = program.num_qubits;
    answer["gates"] = any_controls ? capped(lowered) : static_cast<std::uint64_t>(program.ops.size());
    answer["bits"] = program.num_bits;
    answer["measured"] = program.measurements.size();
    if (program.steps) {
        UInt128 steps = 0;
        for (const Step& step : *program.steps) {
            const auto* gate = std::get_if<Step::Gate>(&step.payload);
            // A step that is not a gate, or whose op index is out of range, weighs 1.
            const UInt128 weight = gate && gate->op < program.ops.size() ? standard_gates(program.ops[gate->op]) : 1;
            steps = sat_add_u128(steps, weight);
        }
        answer["dynamic_steps"] = capped(steps);
    } else {
        answer["dynamic_steps"] = nullptr;
    }
    if (any_controls) answer["operations"] = program.ops.size();
    if (!program.warnings.empty()) {
        Json diagnostics = Json::array();
        for (const Diagnostic& warning : program.warnings) diagnostics.push_back(write_diagnostics(warning));
        answer["diagnostics"] = std::move(diagnostics);
    }
    return answer;
}

}  // namespace vop::qasm
