/*
 * Strips a trailing measurement of every qubit when the text itself never says so. Two tests must
 * agree: the program has the exact shape of such a measurement, and no word of the text is
 * "measure". Only then are the measurements and their steps removed and the bits recounted from
 * the declarations.
 */
#include "compile/written_program.hpp"

#include <algorithm>

#include "compile/program_text.hpp"
#include "core/decimal.hpp"
#include "editor/index.hpp"

namespace vop {

namespace {

// The shape the reader's own final measurement has: qubit i into bit i, every qubit once, and in
// a step list the last steps.
bool looks_added(const qasm::Program& p) {
    if (p.measurements.size() != p.num_qubits || p.num_bits != p.num_qubits) return false;
    for (std::uint32_t i = 0; i < p.measurements.size(); ++i) {
        if (p.measurements[i].qubit != i || p.measurements[i].bit != i) return false;
    }
    if (!p.steps) return true;
    const auto& steps = *p.steps;
    // Keeps the unsigned subtraction below from wrapping.
    if (steps.size() < p.num_qubits) return false;
    const std::size_t first = steps.size() - p.num_qubits;
    for (std::uint32_t i = 0; i < p.num_qubits; ++i) {
        const auto* m = std::get_if<qasm::Step::Measure>(&steps[first + i].payload);
        if (!m || m->qubit != i || m->bit != i) return false;
    }
    return true;
}

}  // namespace

Result<qasm::Program> written_program(std::string_view text) {
    auto program = program_from_qasm(text);
    if (!program) return program;
    return written_program(std::move(*program), text);
}

// The cheap shape test comes first, so the text is indexed only for programs that pass it; each
// early return gives back the reading with only its warnings cleared.
Result<qasm::Program> written_program(qasm::Program read, std::string_view text) {
    read.warnings.clear();  // as program_from_qasm gives it
    Result<qasm::Program> program(std::move(read));
    if (!looks_added(*program)) return program;
    const auto index = editor::editor_index(text);
    for (const auto& token : index.lex.tokens) {
        if (token.cls != editor::EditorTokenClass::Word) continue;
        // Whole words are compared, so a longer name containing "measure" does not count.
        if (text.substr(token.start, token.end - token.start) == "measure") return program;
    }
    std::uint64_t bits = 0;
    for (const auto& d : index.declarations) {
        if (d.kind != editor::EditorDeclKind::BitRegister || d.scope != 0) continue;
        // A declaration without a size is one bit: "bit a; bit[4] b;" adds up to 5.
        const auto size = unsigned_decimal(d.size_text ? *d.size_text : "1");
        if (!size) return program;  // a size the drawing cannot tell: keep the reader's count
        bits += *size;
    }
    program->measurements.clear();
    // looks_added has already checked that the last num_qubits steps are these measurements, so
    // the erased range is within the list.
    if (program->steps) program->steps->erase(program->steps->end() - program->num_qubits, program->steps->end());
    // The sum is 64 bits wide and is capped to fit the 32-bit count.
    program->num_bits = static_cast<std::uint32_t>(std::min<std::uint64_t>(bits, 0xFFFFFFFFull));
    return program;
}

}  // namespace vop
