// A classical type as the elaborator resolves it: widths and sizes are known numbers. The
// front end only writes it back as OpenQASM text for messages (`qasm_type_text`).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "qasm/parse/owned.hpp"

namespace vop::qasm {

enum class ValueTypeKind : std::uint8_t {
    Int = 0,
    Uint = 1,
    Float = 2,
    Angle = 3,
    Bool = 4,
    Bit = 5,
    Complex = 6,
    Duration = 7,
    Stretch = 8,
    Array = 9,
};

struct ValueType {
    ValueTypeKind kind = ValueTypeKind::Int;
    // Int, Uint, Float, Angle, Bit: the width; Complex: the width of its float parts.
    std::optional<std::uint32_t> width;
    // Array: the sizes, in order, and the element type (always present).
    std::vector<std::uint64_t> sizes;
    Owned<ValueType> element;
};

}  // namespace vop::qasm
