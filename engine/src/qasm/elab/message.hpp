// Messages built from pieces in one pass (g++ 12 warns falsely on `"text" + std::string`).
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace vop::qasm {

inline std::string qasm_message(std::initializer_list<std::string_view> pieces) {
    std::size_t size = 0;
    for (std::string_view piece : pieces) size += piece.size();
    std::string out;
    out.reserve(size);
    for (std::string_view piece : pieces) out.append(piece);
    return out;
}

}  // namespace vop::qasm
