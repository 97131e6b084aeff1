#include "core/double_text.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(DoubleText, ExponentFormDropsThePlusSignAndLeadingZeros) {
    const struct {
        double value;
        int decimals;
        const char* text;
    } cases[] = {
        {6.6e10, 1, "6.6e10"},   {2.5e-3, 3, "2.500e-3"}, {1.0, 3, "1.000e0"},  {0.0, 1, "0.0e0"},
        {-4.25e-12, 2, "-4.25e-12"}, {9.96, 1, "1.0e1"},  {1e300, 1, "1.0e300"}, {INFINITY, 1, "inf"},
    };
    for (const auto& c : cases) EXPECT_EQ(vop::double_exponent_text(c.value, c.decimals), c.text) << c.text;
}

}  // namespace
