/*
 * Converts doubles to integers by testing NaN and the bounds before the cast, since casting a
 * value outside the target type's range is undefined behaviour.
 */
#include "core/saturating.hpp"

#include <limits>

namespace vop {

std::uint64_t saturating_u64(double value) {
    // Written as a negation so that NaN, which fails every ordered comparison, also gives 0.
    if (!(value > 0)) return 0;
    if (value >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();  // 2^64
    return static_cast<std::uint64_t>(value);
}

std::int64_t saturating_i64(double value) {
    if (value != value) return 0;
    if (value >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();  // 2^63
    if (value <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);
}

__int128 saturating_i128(double value) {
    // All ones shifted right once: 2^127 - 1.
    const __int128 max = static_cast<__int128>(~static_cast<unsigned __int128>(0) >> 1);
    if (value != value) return 0;
    if (value >= 1.7014118346046923e38) return max;  // 2^127
    if (value <= -1.7014118346046923e38) return -max - 1;
    return static_cast<__int128>(value);
}

}  // namespace vop
