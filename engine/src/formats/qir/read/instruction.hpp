// One instruction line of the entry point read: a call of a QIR intrinsic or runtime function
// becomes statements, a value, a note or a refusal; a line that defines a register by a
// classical instruction is evaluated on reading (booleans on measured results become
// conditions). Nothing or the first refusal.
#pragma once

#include <optional>

#include "formats/qir/read/state.hpp"

namespace vop::formats::qir {

std::optional<Diagnostic> read_qir_instruction(QirReaderState& reader, std::string_view text, std::uint32_t line,
                                               ReadState& body, std::vector<Statement>& steps);

// The classical branch: the register and the instruction after its "=".
std::optional<Diagnostic> read_classical_instruction(QirReaderState& reader, std::string_view name,
                                                     std::string_view instruction, std::uint32_t line,
                                                     ReadState& body);

}  // namespace vop::formats::qir
