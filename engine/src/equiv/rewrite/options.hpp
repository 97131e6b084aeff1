// The rewrites of one program text that can be written back into that very text as an edit of
// a few of its lines, each with the whole rewritten text. Only the lines of the gates a rewrite
// touches change; every option is read back and its gates compared with the rewrite's, up to the
// order of gates on disjoint qubits, before it is offered.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "qasm/library.hpp"

namespace vop::equiv {

// A gate's statement on its line: slices of the line.
struct GateStatement {
    std::string indent;
    std::string name;
    std::string operands;               // trimmed
    std::optional<std::string> params;  // as written, not trimmed
};

// {"ok": true, "options": [...]}, with a "note" naming the lines of several statements whose
// gates have rewrites that no whole-line edit can write; or the generator note, the
// measurement note, or {"ok": false, "unread": message}.
nlohmann::ordered_json rewrite_options(std::string_view text);

std::optional<GateStatement> locate_gate_statement(const std::vector<std::string_view>& lines,
                                                   const std::vector<std::uint64_t>& op_lines,
                                                   std::span<const qasm::Op> ops, std::uint64_t gate);

// "pi" for z, "pi/2" for s, "-pi/2" for sdg, "pi/4" for t, "-pi/4" for tdg, p's own text.
std::optional<std::string> phase_angle_text(qasm::GateKind kind, const std::optional<std::string>& params);

}  // namespace vop::equiv
