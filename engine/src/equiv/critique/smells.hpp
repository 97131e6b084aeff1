// The critique's smells: a gate that does nothing, two neighbouring gates that cancel, two
// neighbouring rotations that could be one, qubits nothing uses and qubits acted on but never
// measured. Each comes with its lines, ops and qubits and, where a mechanical edit of the text
// removes it, the line edits that do. The same walk, without messages, gives a job's verdict its
// memory estimate.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "equiv/rewrite/line_edits.hpp"
#include "qasm/elab/program.hpp"

namespace vop::equiv {

struct Smell {
    std::string kind;  // "does_nothing", "cancels", "merges", "idle", "unmeasured"
    std::string message;
    std::vector<std::uint64_t> lines;
    std::vector<std::uint64_t> ops;
    std::vector<std::uint32_t> qubits;
    std::optional<std::vector<LineEdit>> fix;
};

// The parts of one gate statement's source line.
struct GateLine {
    std::string indent;
    std::string name;
    std::optional<std::string> params;  // trimmed
    std::string operands;
    std::string comment;  // empty, or from its "//" on
};

// The gate smells in the order of the walk, then at most one "idle" and one "unmeasured".
std::vector<Smell> find_smells(std::string_view text, const qasm::Program& program,
                               const std::vector<std::uint64_t>& op_lines);

// The op is the identity up to a global phase.
bool does_nothing(const qasm::Op& op);
// Two ops on the same qubits that multiply to the identity.
bool cancels_with(const qasm::Op& earlier, const qasm::Op& later);
// Two ops on the same qubits that are one rotation with the angles added.
bool merges_with(const qasm::Op& earlier, const qasm::Op& later);

// The op's statement, when it is the only op of its line and the line is one simple statement.
std::optional<GateLine> read_gate_line(std::uint64_t op, const std::vector<std::uint64_t>& op_lines,
                                       const std::vector<std::uint64_t>& line_counts,
                                       const std::vector<std::string_view>& text_lines);

// "qubit 3", "qubits 1, 0".
std::string qubit_list_text(const std::vector<std::uint32_t>& qubits);

// 512 + 24 per qubit, and 256 + 12 per qubit of each op that does nothing and of the earlier
// op of each pair that cancels or merges: the bytes a verdict's check of the program needs.
std::uint64_t critique_for_job(const qasm::Program& program);

}  // namespace vop::equiv
