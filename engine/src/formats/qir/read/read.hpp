// The QIR reader: a module in LLVM text (QIR base or adaptive profile) read line by line, its
// entry point chosen, its profile and flags settled and its blocks walked along every path, each
// instruction turned into statements or a value known on reading; the program is handed back as
// OpenQASM 3 text with the notes of what was read approximately and the import record.
#pragma once

#include <cstdint>
#include <string_view>

#include "formats/front_end.hpp"

namespace vop::formats {

inline constexpr std::uint64_t qir_max_module_bytes = 16777216;

QasmResult<ReadResult> read_qir(std::string_view text);

}  // namespace vop::formats
