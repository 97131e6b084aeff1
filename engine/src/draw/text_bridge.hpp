// The bridge between gates named by index and wires named by flat qubit number, and the text
// of the program that makes them: the text's qubit registers and the operand that writes a
// qubit, the one gate call that makes a gate, what removing a statement takes away, where a
// new statement goes and with what indentation, the edited gate found again in the new
// program, and the difference of two texts as one replacement. All pure; offsets are bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "editor/index.hpp"
#include "qasm/library.hpp"

namespace vop::draw {

// One top-level qubit register: flat numbers count through the registers in text order.
struct EditRegister {
    std::string name;
    std::uint32_t size = 0;
    bool indexed = false;  // written name[i]; clear for a register written by its bare name
};

struct RegisterTable {
    std::vector<EditRegister> registers;
    std::uint64_t total = 0;  // the sum of the sizes
};

// Fails when a register's size is not a plain number ("qubit[n] q;").
Result<RegisterTable> register_table(const editor::EditorIndex& index);

// The operand of flat qubit q, which must be below the total: "q[2]", "anc".
std::string qubit_ref(std::span<const EditRegister> registers, std::uint32_t q);
std::vector<std::string> qubit_refs(std::span<const EditRegister> registers, std::span<const std::uint32_t> qubits);

// "q0", "q7": the drawing's names of wires.
std::vector<std::string> wire_names(std::span<const std::uint32_t> qubits);

struct GateCallSpan {
    std::uint64_t start = 0;  // the statement's first token
    std::uint64_t end = 0;    // just past its ";"
    std::vector<editor::EditorSpan> operands;
};

// The one call statement that makes gate g; refused when g is past the gate list, when its line
// makes several gates, or when that line does not hold exactly one call outside definitions.
Result<GateCallSpan> locate_gate_call(const editor::EditorIndex& index, std::span<const qasm::Op> gates,
                                      std::span<const std::uint64_t> lines, std::uint64_t g);

// [s, e): the whole line with its line end when nothing else stands on it, else the statement
// and the blanks after it. A statement over several lines counts from its first line to its
// last.
std::pair<std::uint64_t, std::uint64_t> statement_range(const editor::EditorIndex& index, std::uint64_t start,
                                                        std::uint64_t end);

struct LineIndent {
    std::uint64_t start = 0;
    std::string indent;
};
// Line k (from 1): its start and its leading spaces and tabs; past the last line, the text's end.
LineIndent line_indent(const editor::EditorIndex& index, std::uint64_t k);

struct InsertPlace {
    std::uint64_t offset = 0;
    std::string indent;
};
// Before gate B's line, after gate A's line, or after the last line that makes a gate.
InsertPlace insert_position(const editor::EditorIndex& index, std::span<const std::uint64_t> lines,
                            std::optional<std::uint64_t> before, std::optional<std::uint64_t> after);

// The first gate on the line of the first gate call of the new text that starts with `hint`
// (followed by a line feed, else alone).
std::optional<std::uint64_t> find_new_gate(const editor::EditorIndex& new_index,
                                           std::span<const std::uint64_t> new_lines, std::string_view hint);

struct TextChange {
    std::uint64_t from = 0;
    std::uint64_t to = 0;
    std::string insert;
    std::uint64_t from_utf16 = 0;
    std::uint64_t to_utf16 = 0;
};

// The one replacement of old[from, to) by `insert` that makes the new text, prefix first, cut on
// character boundaries.
TextChange text_change(std::string_view old_text, std::string_view new_text);
nlohmann::ordered_json text_change_json(const TextChange& change);

}  // namespace vop::draw
