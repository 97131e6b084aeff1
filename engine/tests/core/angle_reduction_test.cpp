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

// A whole multiple reduced from the exact product: 1·x as x itself over the whole table, and
// products past the largest double and below the smallest (by mpmath, to 6000 bits).
TEST(AngleReduction, WholeMultiplesFromTheExactProduct) {
    const vop::WholeNumber one = vop::whole_number_of(__int128{1});
    for (const AngleReductionCase& c : kAngleReductionCases) {
        const double x = bits_double(c.x);
        EXPECT_EQ(double_bits(vop::reduce_gate_angle_multiple(one, x)), c.reduced) << x;
        EXPECT_EQ(double_bits(vop::reduce_gate_angle_multiple(vop::whole_number_of(-1.0), x)),
                  c.reduced ^ (std::uint64_t{1} << 63)) << x;
    }
    const __int128 top = static_cast<__int128>((static_cast<unsigned __int128>(1) << 127) - 1);
    const struct {
        vop::WholeNumber k;
        double theta, reduced;
    } cases[] = {
        {vop::whole_number_of(std::ldexp(1.0, 1023)), 1.7976931348623157e308, 2.9175289944793872},
        {vop::whole_number_of(top), 1.7976931348623157e308, 3.5239816551551693},
        {vop::whole_number_of(-top - 1), 5e-324, -8.4060913690590746e-286},
        {vop::whole_number_of(__int128{3}), 5e-324, 1.4821969375237396e-323},
        {vop::whole_number_of((__int128{1} << 100) + 7), 2.5, 2.2845080564404334},
        {vop::whole_number_of(0.0), 1e300, 0.0},
    };
    for (const auto& c : cases) EXPECT_EQ(vop::reduce_gate_angle_multiple(c.k, c.theta), c.reduced) << c.theta;
    EXPECT_TRUE(std::isnan(vop::reduce_gate_angle_multiple(one, std::numeric_limits<double>::infinity())));
}

}  // namespace
