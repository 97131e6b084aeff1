// The arithmetic of jeff integer operations on constants known on reading: 64-bit patterns
// kept masked to their widths, read signed or unsigned at an operating width, wrapping on
// overflow, with no undefined behaviour (no shift by the width or more, INT64_MIN / -1 defined).
#pragma once

#include <cstdint>
#include <optional>

namespace vop::jeff {

// The low `width` bits (all 64 from 64 on).
std::uint64_t jeff_mask(std::uint64_t pattern, std::uint32_t width);
// The pattern sign-extended from bit width - 1 for widths 1 to 63; else read as 64 bits.
std::int64_t jeff_signed(std::uint64_t pattern, std::uint32_t width);

enum class IntArithFailure : std::uint8_t { DivisionByZero, UnknownKind };

struct IntArith {
    std::uint64_t value = 0;
    std::optional<IntArithFailure> failure;
};

// Integer operation `kind` (5 to 32) on the stored patterns a, b, c at operating width w; the
// result masked to the output width `out`.
IntArith jeff_int_arith(std::uint16_t kind, std::uint64_t a, std::uint64_t b, std::uint64_t c, std::uint32_t w,
                        std::uint32_t out);

// How many operands kind reads (1 to 3).
std::uint32_t jeff_int_operands(std::uint16_t kind);

}  // namespace vop::jeff
