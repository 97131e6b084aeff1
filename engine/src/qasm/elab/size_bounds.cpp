// Size bounds on classical values: every value counted at its width plus 32 bytes, checked
// before it is made (64 MiB for one value, 512 MiB held in all).
#include <string>

#include "core/saturating.hpp"
#include "qasm/elab/context.hpp"
#include "qasm/elab/value.hpp"

namespace vop::qasm {

namespace {

constexpr std::uint64_t overhead = 32;
constexpr std::uint64_t saturated = ~std::uint64_t{0};

}  // namespace

// Works from the type alone, before a value exists. Each array dimension multiplies the size so
// far and adds 32: four elements of 32 bytes give 4 * 32 + 32 = 160. `known` is false when the
// size does not fit in 64 bits.
TypeBytes qasm_type_bytes(const ValueType& type) {
    switch (type.kind) {
    case ValueTypeKind::Bit: return TypeBytes{true, (type.width ? *type.width : 1) + overhead};
    case ValueTypeKind::Array: {
        TypeBytes size = type.element ? qasm_type_bytes(*type.element) : TypeBytes{true, overhead};
        if (!size.known) return size;
        for (std::uint64_t dimension : type.sizes) {
            const UInt128 product = UInt128(size.bytes) * dimension;
            // From 2^64 - 32 on, adding the overhead would wrap to a small number that passes the
            // limit.
            if (product >= UInt128(saturated - overhead + 1)) return TypeBytes{false, 0};
            size.bytes = static_cast<std::uint64_t>(product) + overhead;
        }
        return size;
    }
    default: return TypeBytes{true, overhead};
    }
}

std::uint64_t qasm_value_bytes(const ClassicalValue& value) {
    switch (value.kind()) {
    case ValueKind::Bits: return sat_add(value.as_bits().size(), overhead);
    case ValueKind::Array: {
        std::uint64_t total = overhead;
        for (const ClassicalValue& item : value.as_array()) total = sat_add(total, qasm_value_bytes(item));
        return total;
    }
    default: return overhead;
    }
}

// Refuses an oversized value first, then adds to the total held, then charges steps for the bytes.
// A value of exactly the limit passes the first test. Nothing here gives the bytes back.
QasmStatus qasm_charge_value_memory(ElabContext& context, bool known, std::uint64_t bytes, const Span& span) {
    if (!known || bytes > qasm_value_byte_limit)
        return qasm_error(context, "Q130", span,
                          "this value would take more than 64 MiB (each element counted at its width); the reader "
                          "holds no classical value larger");
    context.held_bytes = sat_add(context.held_bytes, bytes);
    if (context.held_bytes > qasm_held_byte_limit) return qasm_held_too_much(context, span);
    return qasm_charge_value_steps(context, bytes, span);
}

}  // namespace vop::qasm
