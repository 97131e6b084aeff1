/*
 * Converts doubles to integers that clamp at the target type's limits, and uses that to count the
 * whole steps in an angle.
 */
#include "qasm/forms/angle_counts.hpp"

#include <cmath>
#include <limits>

namespace vop::qasm {

std::int64_t saturating_i64(double x) {
    if (x != x) return 0;
    if (x >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
    if (x <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(x);
}

std::uint64_t saturating_u64(double x) {
    // Negated so that NaN, which fails every comparison, gives 0 too.
    if (!(x > 0)) return 0;
    if (x >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(x);
}

__int128 saturating_i128(double x) {
    const __int128 max = static_cast<__int128>(~static_cast<unsigned __int128>(0) >> 1);
    if (x != x) return 0;
    if (x >= 1.7014118346046923e38) return max;  // 2^127
    if (x <= -1.7014118346046923e38) return -max - 1;
    return static_cast<__int128>(x);
}

AngleCount angle_count(double a, double step) {
    const double x = a / step;
    const double r = std::round(x);
    // The tolerance is in steps, not angle units; a zero step makes x - r NaN, so the flag is
    // false.
    return AngleCount{std::fabs(x - r) <= 1e-12, saturating_i64(r)};
}

}  // namespace vop::qasm
