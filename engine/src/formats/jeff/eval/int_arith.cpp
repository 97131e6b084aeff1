/*
 * Computes integer operations on 64-bit patterns whose operands may be narrower. jeff_int_arith
 * first reads a and b as signed and as unsigned numbers at width w, each kind picks the reading it
 * needs, and the result is cut to the output width at the end. Sums, products and negations are
 * done in unsigned arithmetic, where overflow wraps by definition. A zero divisor or a kind
 * without a case is reported in the result's failure field.
 */
#include "formats/jeff/eval/int_arith.hpp"

#include <limits>

namespace vop::jeff {

std::uint64_t jeff_mask(std::uint64_t pattern, std::uint32_t width) {
    // Shifting a 64-bit one by 64 is undefined, so full width returns early. Width 0 gives a mask
    // of 0.
    if (width >= 64) return pattern;
    return pattern & ((std::uint64_t{1} << width) - 1);
}

// At width 4 the pattern 1111 gives (15 ^ 8) - 8 = -1, and 0111 gives (7 ^ 8) - 8 = 7.
std::int64_t jeff_signed(std::uint64_t pattern, std::uint32_t width) {
    if (width == 0 || width >= 64) return static_cast<std::int64_t>(pattern);
    const std::uint64_t low = jeff_mask(pattern, width);
    const std::uint64_t sign = std::uint64_t{1} << (width - 1);
    // (low ^ sign) - sign sign-extends without a signed overflow.
    return static_cast<std::int64_t>((low ^ sign) - sign);
}

std::uint32_t jeff_int_operands(std::uint16_t kind) {
    if (kind == 14 || kind == 24 || (kind >= 30 && kind <= 34)) return 1;
    if (kind == 29) return 3;
    return 2;
}

IntArith jeff_int_arith(std::uint16_t kind, std::uint64_t a, std::uint64_t b, std::uint64_t c, std::uint32_t w,
                        std::uint32_t out) {
    const auto sa = jeff_signed(a, w);
    const auto sb = jeff_signed(b, w);
    const auto ua = jeff_mask(a, w);
    const auto ub = jeff_mask(b, w);
    constexpr auto smallest = std::numeric_limits<std::int64_t>::min();
    std::uint64_t r = 0;
    switch (kind) {
        case 5: r = a + b; break;
        case 6: r = a - b; break;
        case 7: r = a * b; break;
        case 8:
        case 9:
        case 25:
        case 26:
            // The divisor is tested after masking to w, so once this passes sb is not zero either.
            if (ub == 0) return {0, IntArithFailure::DivisionByZero};
            // INT64_MIN / -1 overflows, so a divisor of -1 becomes an unsigned negation here and a
            // remainder of 0 below.
            if (kind == 8) r = sb == -1 ? 0 - static_cast<std::uint64_t>(sa) : static_cast<std::uint64_t>(sa / sb);
            if (kind == 9) r = ua / ub;
            if (kind == 25) r = sb == -1 ? 0 : static_cast<std::uint64_t>(sa % sb);
            if (kind == 26) r = ua % ub;
            break;
        case 10: {
            // The cap keeps the squaring loop to 32 rounds. For 3 to the power 5, the bits 101
            // multiply r by 3 and then by 81, giving 243.
            std::uint64_t exponent = b > 0xFFFFFFFFu ? 0xFFFFFFFFu : b;
            std::uint64_t base = a;
            r = 1;
            while (exponent != 0) {
                if (exponent & 1) r *= base;
                base *= base;
                exponent >>= 1;
            }
            break;
        }
        case 11: r = a & b; break;
        case 12: r = a | b; break;
        case 13: r = a ^ b; break;
        case 14: r = ~a; break;
        case 15: r = static_cast<std::uint64_t>(sa < sb ? sa : sb); break;
        case 16: r = ua < ub ? ua : ub; break;
        case 17: r = static_cast<std::uint64_t>(sa > sb ? sa : sb); break;
        case 18: r = ua > ub ? ua : ub; break;
        case 19: r = jeff_mask(a ^ b, w) == 0 ? 1 : 0; break;
        case 20: r = sa < sb ? 1 : 0; break;
        case 21: r = sa <= sb ? 1 : 0; break;
        case 22: r = ua < ub ? 1 : 0; break;
        case 23: r = ua <= ub ? 1 : 0; break;
        // The 64-bit minimum has no positive counterpart and is returned unchanged.
        case 24: r = sa < 0 && sa != smallest ? 0 - static_cast<std::uint64_t>(sa) : static_cast<std::uint64_t>(sa); break;
        // C++ does not define a shift of a 64-bit value by 64 or more, so such counts give 0
        // directly.
        case 27: r = b >= 64 ? 0 : a << b; break;
        case 28: r = b >= 64 ? 0 : ua >> b; break;
        case 29: r = (a & 1) ? b : c; break;
        // Widening 0xFF from 8 to 16 bits gives 0xFFFF here and 0x00FF for the next two kinds.
        case 30: r = static_cast<std::uint64_t>(sa); break;
        case 31:
        case 32: r = ua; break;
        default: return {0, IntArithFailure::UnknownKind};
    }
    return {jeff_mask(r, out), std::nullopt};
}

}  // namespace vop::jeff
