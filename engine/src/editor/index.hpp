// The editor's index of one program text, built without the real parser and tolerant of any
// text: declarations with their kinds, type texts and spans, the scopes that bodies and blocks
// open, every use of a name resolved to the declaration it means, every gate call with its
// parameters, modifiers and operand spans, and where each line starts. Positions are byte
// offsets; a span's end is just after its last byte; indices are positions in the index's own
// lists.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "editor/lex.hpp"
#include "qasm/reserved_words.hpp"

namespace vop::editor {

enum class EditorScopeKind : std::uint8_t {
    WholeProgram = 0,
    GateScope = 1,
    SubroutineScope = 2,
    LoopScope = 3,
    BlockScope = 4,
};

struct EditorScope {
    std::optional<std::uint64_t> parent;  // only scope 0 has none
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    EditorScopeKind kind = EditorScopeKind::WholeProgram;

    friend bool operator==(const EditorScope&, const EditorScope&) = default;
};

enum class EditorDeclKind : std::uint8_t {
    QubitRegister = 0,
    BitRegister = 1,
    ClassicalVariable = 2,
    ConstantVariable = 3,
    InputVariable = 4,
    OutputVariable = 5,
    AliasDeclaration = 6,
    GateDeclaration = 7,
    SubroutineDeclaration = 8,
    ExternDeclaration = 9,
    GateAngle = 10,
    GateQubit = 11,
    SubroutineParameter = 12,
    LoopVariable = 13,
};

struct EditorDeclaration {
    std::optional<std::uint64_t> opened_scope;  // gates, subroutines, loop variables
    std::string name;
    std::string type_text;
    std::vector<std::uint64_t> members;  // a gate's parameters and qubits, a subroutine's parameters
    std::optional<std::string> size_text;  // registers: the bracket's text, or "1"
    std::uint64_t name_start = 0;
    std::uint64_t name_end = 0;
    std::uint64_t statement_start = 0;
    std::uint64_t statement_end = 0;
    std::uint64_t scope = 0;
    std::uint8_t opaque = 0;
    EditorDeclKind kind = EditorDeclKind::QubitRegister;

    friend bool operator==(const EditorDeclaration&, const EditorDeclaration&) = default;
};

enum class EditorRefRole : std::uint8_t {
    GateName = 0,  // the gate named by a gate call
    Operand = 1,   // operands of gate calls and qubit operations
    ValueUse = 2,  // any other use
    CallName = 3,  // a name followed at once by `(`
};

struct EditorReference {
    std::optional<std::uint64_t> resolution;  // the declaration it means
    std::string name;
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    std::uint64_t scope = 0;
    EditorRefRole role = EditorRefRole::ValueUse;

    friend bool operator==(const EditorReference&, const EditorReference&) = default;
};

struct EditorSpan {
    std::uint64_t start = 0;
    std::uint64_t end = 0;

    friend bool operator==(const EditorSpan&, const EditorSpan&) = default;
};

struct EditorGateCall {
    bool has_parameters = false;
    EditorSpan parameters;  // between the `(` and the `)`
    std::optional<EditorSpan> modifiers;  // from the statement's start to the last modifier's `@`
    std::string gate_name;
    std::vector<EditorSpan> operands;
    std::uint64_t name_start = 0;
    std::uint64_t name_end = 0;
    std::uint64_t statement_start = 0;
    std::uint64_t statement_end = 0;
    std::uint64_t scope = 0;

    friend bool operator==(const EditorGateCall&, const EditorGateCall&) = default;
};

struct EditorIndex {
    std::string text;
    EditorLexResult lex;  // comments and the scanner's diagnostics included
    std::vector<EditorDeclaration> declarations;
    std::vector<EditorReference> references;
    std::vector<EditorScope> scopes;  // scope 0 is the whole program
    std::vector<EditorGateCall> gate_calls;
    std::vector<std::uint64_t> line_starts;  // 0, then just after every line end (core/line_ends.hpp)
};

// Cannot fail.
EditorIndex editor_index(std::string_view text);

// The 1-based line of a byte position, by the index's line starts.
std::uint64_t editor_line_of(const EditorIndex& index, std::uint64_t position);

// The index as JSON for the page: {"tokens", "diagnostics", "declarations", "references",
// "scopes", "gate_calls", "line_starts"}, each record with the members of its fields in order.
nlohmann::ordered_json editor_index_json(const EditorIndex& index);

}  // namespace vop::editor
