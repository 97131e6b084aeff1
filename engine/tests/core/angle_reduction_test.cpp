#include "core/angle_reduction.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "core/portable_math.hpp"

namespace {

using vop::bits_double;
using vop::double_bits;
using vop::reduce_gate_angle;

struct AngleReductionCase {
    std::uint64_t x;
    std::uint64_t reduced;
};

// Named angles, integers nearest to multiples of 4π, 2π, π and π/2 (so the reduction cancels
// 50 to 58 bits), the doubles that come closest to a multiple of 4π at their exponent, and
// random doubles of every exponent from 2^20 up.
constexpr AngleReductionCase kAngleReductionCases[] = {
#include "core/angle_reduction_cases.inc"
};

TEST(AngleReduction, MatchesTheCorrectlyRoundedReductionBitForBit) {
    for (const AngleReductionCase& c : kAngleReductionCases) {
        const double x = bits_double(c.x);
        EXPECT_EQ(double_bits(reduce_gate_angle(x)), c.reduced) << x;
        // The reduction is odd: the table holds each sign once.
        EXPECT_EQ(double_bits(reduce_gate_angle(-x)), c.reduced ^ (std::uint64_t{1} << 63)) << x;
    }
}

TEST(AngleReduction, LandsWhereTheSineAndCosineAreDefined) {
    for (const AngleReductionCase& c : kAngleReductionCases) {
        const double r = reduce_gate_angle(bits_double(c.x));
        EXPECT_LE(std::fabs(r), 6.283185307179587) << bits_double(c.x);
        const auto [s, co] = vop::portable_sincos(r);
        EXPECT_TRUE(std::isfinite(s) && std::isfinite(co)) << bits_double(c.x);
    }
}

TEST(AngleReduction, AnglesBelowTwoToTheTwentyKeepTheirBits) {
    const double kept[] = {0.0,     -0.0,      5e-324,    1e-300,   0.1,      3.141592653589793, 6.283185307179586,
                           12.6,    1e6,       -1e6,      1048575.9999999999, -1048575.9999999999, 777777.125};
    for (const double x : kept) EXPECT_EQ(double_bits(reduce_gate_angle(x)), double_bits(x)) << x;
}

TEST(AngleReduction, NotFiniteGivesNaN) {
    const double inf = std::numeric_limits<double>::infinity();
    for (const double x : {inf, -inf, std::nan(""), -std::nan("")}) EXPECT_TRUE(std::isnan(reduce_gate_angle(x)));
}

}  // namespace
