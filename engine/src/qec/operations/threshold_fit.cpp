/*
 * Reduces each point to a failure rate per round, then fits a weighted straight line whose slope
 * and intercept give the threshold and the prefactor.
 */
#include "qec/operations/threshold_fit.hpp"

#include <cmath>

#include "core/portable_math.hpp"

namespace vop::qec {

double per_round_rate(const ThresholdPoint& point) {
    const double P = static_cast<double>(point.failures) / static_cast<double>(point.shots);
    // The cap keeps 1 - 2P above zero for the logarithm. For example, P = 0.18 over 2 rounds gives
    // sqrt(0.64) = 0.8, so 0.1 per round.
    const double held = std::isnan(P) ? 0.499999 : std::min(P, 0.499999);
    return (1.0 - portable_exp(portable_log(1.0 - 2.0 * held) / static_cast<double>(point.rounds))) * 0.5;
}

std::optional<ThresholdFit> fit_threshold_law(const std::vector<ThresholdPoint>& points) {
    struct Term {
        double x, y, w;
    };
    std::vector<Term> terms;
    for (const ThresholdPoint& point : points) {
        // Without failures the rate is 0 and has no finite logarithm.
        if (point.failures == 0) continue;
        const double x = static_cast<double>(static_cast<std::uint32_t>(point.distance + 1)) * 0.5;
        const double y = portable_log(per_round_rate(point)) - x * portable_log(point.p);
        terms.push_back({x, y, static_cast<double>(point.failures)});
    }
    if (terms.empty()) return std::nullopt;
    double W = -0.0;
    for (const Term& t : terms) W += t.w;
    if (W == 0.0) return std::nullopt;
    double sx = -0.0;
    for (const Term& t : terms) sx += t.x * t.w;
    const double xbar = sx / W;
    double Sxx = -0.0;
    for (const Term& t : terms) Sxx += (t.w * (t.x - xbar)) * (t.x - xbar);
    // A single distance leaves no spread in x, so no slope can be found.
    if (Sxx == 0.0) return std::nullopt;
    double sy = -0.0;
    for (const Term& t : terms) sy += t.y * t.w;
    const double ybar = sy / W;
    double Sxy = -0.0;
    for (const Term& t : terms) Sxy += (t.y - ybar) * ((t.x - xbar) * t.w);
    const double B = Sxy / Sxx;
    // The slope is -ln p*, and the intercept ybar - xbar * B is ln a.
    return ThresholdFit{portable_exp(ybar - xbar * B), portable_exp(-B)};
}

}  // namespace vop::qec
