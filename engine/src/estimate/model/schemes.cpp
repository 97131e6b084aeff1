/*
 * Supplies the physical model's code constants from two sources: fixed schemes for an instruction
 * set, and a threshold law fitted to a measured table. The fit takes its input from the same
 * function that hands out the points, so a caller listing them sees the very rows, in the same
 * order, that gave the constants.
 */
#include "estimate/model/schemes.hpp"

#include <array>

#include "qec/operations/threshold_fit.hpp"

namespace vop::estimate {

namespace {

struct Row {
    double p;
    std::uint32_t d;
    std::uint64_t shots;
    std::uint64_t exact_matching;
    std::uint64_t union_find;
};

// Failures are counts, not rates, and the distance 7 rows have a quarter of the shots. At p =
// 0.005 exact matching gives 1405 / 100000 = 0.01405 at distance 5 but 216 / 25000 = 0.00864 at
// distance 7.
constexpr std::array<Row, 12> calibration_table = {{
    {0.002, 3, 100000, 286, 294},
    {0.003, 3, 100000, 652, 666},
    {0.004, 3, 100000, 1110, 1127},
    {0.005, 3, 100000, 1644, 1676},
    {0.002, 5, 100000, 122, 119},
    {0.003, 5, 100000, 331, 372},
    {0.004, 5, 100000, 748, 831},
    {0.005, 5, 100000, 1405, 1481},
    {0.002, 7, 25000, 7, 6},
    {0.003, 7, 25000, 31, 40},
    {0.004, 7, 25000, 109, 119},
    {0.005, 7, 25000, 216, 248},
}};

}  // namespace

std::vector<CodeScheme> assumed_schemes(InstructionSet set) {
    if (set != InstructionSet::measurement) {
        return {CodeScheme{"surface code", 0.03, 0.01, 2, 0, 0, 4.0, 2.0, InstructionSet::gate}};
    }
    // The fields are positional: for the Floquet code 4, 8 and -8 give a tile of distance 5 a size
    // of 4 * 25 + 8 * 5 - 8 = 132 qubits.
    return {CodeScheme{"surface code", 0.08, 0.0015, 2, 0, 0, 0.0, 20.0, InstructionSet::measurement},
            CodeScheme{"floquet code", 0.07, 0.01, 4, 8, -8, 0.0, 3.0, InstructionSet::measurement}};
}

std::vector<CalibrationPoint> calibration_points(Calibration calibration) {
    std::vector<CalibrationPoint> points;
    if (calibration == Calibration::assumed) return points;
    for (const Row& row : calibration_table) {
        const std::uint64_t failures = calibration == Calibration::exact_matching ? row.exact_matching : row.union_find;
        // The distance goes in twice because a point has as many rounds as its distance.
        points.push_back(CalibrationPoint{row.p, row.shots, failures, row.d, row.d});
    }
    return points;
}

std::optional<LawFit> decoder_calibration(Calibration calibration) {
    if (calibration == Calibration::assumed) return std::nullopt;
    std::vector<qec::ThresholdPoint> law;
    for (const CalibrationPoint& c : calibration_points(calibration)) {
        law.push_back(qec::ThresholdPoint{c.p, c.shots, c.failures, c.distance, c.rounds});
    }
    const auto fit = qec::fit_threshold_law(law);
    if (!fit) return std::nullopt;
    return LawFit{fit->prefactor, fit->threshold};
}

}  // namespace vop::estimate
