// The two lists of reserved words, side by side because they differ: the elaborator's 79,
// which a program may not declare, and the editor's 81, which its index never takes for a
// declaration or a reference. The editor's adds "defcalgrammar", "void", "#dim" and "pragma"
// and leaves out "U" and "CX". Both compare exactly, case included.
#pragma once

#include <string_view>

namespace vop::qasm {

// One of the 79 words a program may not declare (Q106).
bool qasm_is_reserved_name(std::string_view name);

}  // namespace vop::qasm

namespace vop::editor {

// One of the 81 words the editor's index never declares nor records as a reference (keywords,
// type words and the built-in constants and functions).
bool is_reserved_word(std::string_view word);

}  // namespace vop::editor
