/*
 * Evaluates one numbered float operation on plain doubles, and turns doubles into 64-bit integer
 * patterns. The same kind number is read in three places that have to agree: how many operands are
 * taken, whether the answer stands for a bit, and which formula jeff_float_arith applies. The
 * functions keep no state and raise no error; a kind without a case comes back as NaN.
 */
#include "formats/jeff/eval/float_arith.hpp"

#include <cmath>
#include <limits>

#include "core/portable_math.hpp"

namespace vop::jeff {

bool jeff_float_gives_bit(std::uint16_t kind) { return (kind >= 6 && kind <= 8) || kind == 13 || kind == 14; }

std::uint32_t jeff_float_operands(std::uint16_t kind) {
    if (kind <= 1) return 0;
    if ((kind >= 2 && kind <= 8) || kind == 23 || kind == 30 || kind == 31 || kind == 32) return 2;
    return 1;
}

double jeff_float_arith(std::uint16_t kind, double a, double b) {
    switch (kind) {
        case 2: return a + b;
        case 3: return a - b;
        case 4: return a * b;
        case 5: return portable_pow(a, b);
        case 6: return a == b ? 1.0 : 0.0;
        case 7: return a < b ? 1.0 : 0.0;
        case 8: return a <= b ? 1.0 : 0.0;
        case 9: return std::sqrt(a);
        case 10: return std::fabs(a);
        case 11: return std::ceil(a);
        case 12: return std::floor(a);
        case 13: return std::isnan(a) ? 1.0 : 0.0;
        case 14: return std::isinf(a) ? 1.0 : 0.0;
        case 15: return portable_exp(a);
        case 16: return portable_log(a);
        case 17: return portable_sincos(a).first;
        case 18: return portable_sincos(a).second;
        case 19: {
            // One call gives both parts, so the quotient uses a sine and cosine of the same
            // reduction.
            const auto [s, c] = portable_sincos(a);
            return s / c;
        }
        case 20:
        case 21: {
            // Written as a negated test so that NaN, which fails the comparison, is turned away
            // together with values outside -1 to 1.
            if (!(std::fabs(a) <= 1.0)) return std::numeric_limits<double>::quiet_NaN();
            // The product form loses less near 1 than 1 - a * a would. With a = 0.6 it is sqrt(0.4
            // * 1.6) = 0.8, so kind 20 takes atan2(0.6, 0.8) and kind 21 swaps the two.
            const double other = std::sqrt((1.0 - a) * (1.0 + a));
            return kind == 20 ? portable_atan2(a, other) : portable_atan2(other, a);
        }
        case 22: return portable_atan(a);
        case 23: return portable_atan2(a, b);
        case 24: return (portable_exp(a) - portable_exp(-a)) * 0.5;
        case 25: return (portable_exp(a) + portable_exp(-a)) * 0.5;
        case 26: {
            const double e = portable_exp(a);
            const double f = portable_exp(-a);
            return (e - f) / (e + f);
        }
        case 27: return portable_log(std::sqrt(a * a + 1.0) + a);
        case 28: return portable_log(std::sqrt(a * a - 1.0) + a);
        case 29: return portable_log((a + 1.0) / (1.0 - a)) * 0.5;
        case 30:
            // A NaN operand yields the other one, so the result is NaN only when both are.
            if (std::isnan(a)) return b;
            if (std::isnan(b)) return a;
            return a > b ? a : b;
        case 31:
            if (std::isnan(a)) return b;
            if (std::isnan(b)) return a;
            return a < b ? a : b;
        case 32: return a / b;
        case 34: return a;
        case 35: {
            // Past the largest float (less half its last step) IEEE rounding overflows; casting
            // such a double is not defined in C++, so the two ends are written out.
            if (std::fabs(a) >= 0x1.ffffffp127) return std::copysign(std::numeric_limits<double>::infinity(), a);
            // Doubles between the largest float and the halfway point round down to that float,
            // yet lie outside the range a cast may take. NaN fails both tests and goes through the
            // cast.
            if (std::fabs(a) > std::numeric_limits<float>::max()) {
                return std::copysign(static_cast<double>(std::numeric_limits<float>::max()), a);
            }
            return static_cast<double>(static_cast<float>(a));
        }
        default: return std::numeric_limits<double>::quiet_NaN();
    }
}

std::uint64_t jeff_float_to_signed(double finite) {
    const double t = std::trunc(finite);
    // The bound is 2^63 because INT64_MAX has no exact double; -2^63 has one, so it may pass on to
    // the cast. NaN would fail both tests, hence the demand for a finite argument.
    if (t >= 9223372036854775808.0) return static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (t < -9223372036854775808.0) return static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::min());
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(t));
}

std::uint64_t jeff_float_to_unsigned(double finite) {
    const double t = std::trunc(finite);
    // Negatives and fractions below 1 end here: 0.9 truncates to 0.
    if (!(t > 0.0)) return 0;
    if (t >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(t);
}

}  // namespace vop::jeff
