/*
 * Checks the data the estimator's model starts from: the assumed schemes for each instruction set,
 * the qubit count of a tile, and the decoder calibrations. Listed values are compared exactly,
 * while the fitted calibrations only have to fall within bounds.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "estimate/model/factory.hpp"
#include "estimate/model/schemes.hpp"

namespace {

using vop::estimate::Calibration;
using vop::estimate::InstructionSet;

TEST(EstimateSchemes, TheAssumedLists) {
    const auto gate = vop::estimate::assumed_schemes(InstructionSet::gate);
    ASSERT_EQ(gate.size(), 1u);
    EXPECT_EQ(gate[0].name, "surface code");
    EXPECT_EQ(gate[0].prefactor, 0.03);
    EXPECT_EQ(gate[0].threshold, 0.01);
    const auto meas = vop::estimate::assumed_schemes(InstructionSet::measurement);
    ASSERT_EQ(meas.size(), 2u);
    EXPECT_EQ(meas[0].threshold, 0.0015);
    EXPECT_EQ(meas[1].name, "floquet code");
    EXPECT_EQ(meas[1].constant, -8);
    // The tile holds 4d² + 8d − 8 qubits, so distance 3 gives 36 + 24 − 8 = 52. The negative
    // constant comes last, so the unsigned sum does not wrap.
    EXPECT_EQ(*vop::estimate::tile_qubits(meas[1], 3), 4u * 9 + 24 - 8);
}

TEST(EstimateSchemes, DecoderCalibrations) {
    EXPECT_EQ(vop::estimate::calibration_points(Calibration::assumed).size(), 0u);
    const auto points = vop::estimate::calibration_points(Calibration::union_find);
    ASSERT_EQ(points.size(), 12u);
    EXPECT_EQ(points[8].shots, 25000u);
    EXPECT_EQ(points[8].failures, 6u);
    EXPECT_EQ(points[8].rounds, 7u);
    // With no calibration points there is nothing to fit, so the result is empty.
    EXPECT_FALSE(vop::estimate::decoder_calibration(Calibration::assumed).has_value());
    for (Calibration decoder : {Calibration::exact_matching, Calibration::union_find}) {
        const auto fitted = vop::estimate::decoder_calibration(decoder);
        ASSERT_TRUE(fitted.has_value());
        // The threshold of the rotated surface code under circuit noise lies near 1%.
        EXPECT_GT(fitted->threshold, 0.005);
        EXPECT_LT(fitted->threshold, 0.02);
        EXPECT_GT(fitted->prefactor, 0.0);
    }
}

}  // namespace
