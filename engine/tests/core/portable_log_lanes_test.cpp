/*
 * Compares the eight-lane logarithm with the one-double routine bit for bit, on the sampler's
 * uniforms and on normal doubles across the exponent range. Each test fills a vector and hands it
 * to one helper, which walks it in blocks of eight. Fixed seeds give the same inputs on every run.
 */
#include "core/portable_log_lanes.hpp"

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "core/portable_math.hpp"
#include "core/splitmix.hpp"

namespace {

using vop::bits_double;
using vop::double_bits;

// Equality on the bits tells -0.0 from 0.0; 19 chars hold "0x", 16 digits and the terminator.
std::string hex(double v) {
    char text[19];
    std::snprintf(text, sizeof text, "0x%016llX", static_cast<unsigned long long>(double_bits(v)));
    return text;
}

// Each lane against the one-double routine, 8 inputs at a time.
void expect_lanes_match(const std::vector<double>& inputs) {
    // A tail shorter than eight is not compared, so callers pass a multiple of 8.
    for (std::size_t at = 0; at + 8 <= inputs.size(); at += 8) {
        double out[8];
        vop::log_lanes::log_normal_8(inputs.data() + at, out);
        for (int i = 0; i < 8; ++i) {
            ASSERT_EQ(hex(out[i]), hex(vop::portable_log(inputs[at + i]))) << "log of " << hex(inputs[at + i]);
        }
    }
}

TEST(PortableLogLanes, TheSamplersUniformsKeepTheirBits) {
    // The uniforms of the detector sampler, ((draw >> 11) + 1)·2^-53, in (0, 1].
    std::vector<double> inputs;
    std::uint64_t s = 99;
    for (int i = 0; i < 400000; ++i) {
        // A shifted draw of 0 gives 2^-53 and the largest gives 2^53·2^-53 = 1.0, so zero never
        // reaches the logarithm.
        inputs.push_back(static_cast<double>((vop::splitmix64_next(s) >> 11) + 1) * 0x1p-53);
    }
    expect_lanes_match(inputs);
}

TEST(PortableLogLanes, EveryBinadeAndTheEdgesKeepTheirBits) {
    std::vector<double> inputs = {1.0,
                                  0x1p-53,
                                  0x1p-1022,  // the smallest normal
                                  bits_double(0x7FEFFFFFFFFFFFFF),
                                  bits_double(0x3FE6A09E667F3BCC),  // either side of the reduction's sqrt(2)/2
                                  bits_double(0x3FE6A09E667F3BCD),
                                  bits_double(0x3FF0000000000001),
                                  bits_double(0x3FEFFFFFFFFFFFFF)};
    std::uint64_t s = 7;
    for (int i = 0; i < 200000; ++i) {
        // Any sign-clear pattern whose exponent field is neither 0 nor all ones.
        const std::uint64_t bits = vop::splitmix64_next(s) & 0x7FFFFFFFFFFFFFFFull;
        // A raw field of 2046 wraps to 1 and 2047 to 2.
        const std::uint64_t exponent = (bits >> 52) % 2046 + 1;
        inputs.push_back(bits_double((exponent << 52) | (bits & 0x000FFFFFFFFFFFFFull)));
    }
    while (inputs.size() % 8 != 0) inputs.push_back(0.5);
    expect_lanes_match(inputs);
}

}  // namespace
