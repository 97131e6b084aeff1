/*
 * Divides the reduced angle by the step and rounds; a NaN quotient fails the comparison, leaving
 * whole false.
 */
#include "forms/angle_counts.hpp"

#include <cmath>

#include "core/angle_reduction.hpp"

namespace vop::qasm {

AngleCount angle_count(double a, double step) {
    const double x = reduce_gate_angle(a) / step;
    const double r = std::round(x);
    return AngleCount{std::fabs(x - r) <= 1e-12, saturating_i64(r)};
}

}  // namespace vop::qasm
