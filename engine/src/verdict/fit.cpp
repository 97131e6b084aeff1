/*
 * Turns sampled counts and a stated distribution into a goodness-of-fit record. The two readers
 * build sorted maps from JSON, and goodness_of_fit first looks for samples the distribution rules
 * out, then sums a statistic over the outcomes with positive expectation. That sum and the degrees
 * of freedom go to gamma_q for the p-value, and gamma_q takes its normalising factor from
 * ln_gamma. Nothing is kept between calls.
 */
#include "verdict/fit.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "equiv/ladder/outcome.hpp"
#include "sim/fabric/certificate.hpp"
#include "core/portable_math.hpp"

namespace vop::verdict {
namespace {

// Caps the names listed in a record, not the count: with 70 impossible outcomes, 64 are named and
// the note adds "and 6 more".
constexpr std::size_t named_impossible = 64;


}  // namespace

ExpectedMap read_distribution(const Json& value) {
    ExpectedMap out;
    if (!value.is_object()) return out;
    for (const auto& [key, member] : value.items()) out[key] = member.is_number() ? member.get<double>() : 0.0;
    return out;
}

CountsMap read_counts(const Json& value) {
    CountsMap out;
    if (!value.is_object()) return out;
    for (const auto& [key, member] : value.items()) {
        // A member of another type, such as 3.0 or -1, is left out rather than rounded, so it adds
        // nothing to the shots.
        if (member.is_number_unsigned()) out[key] = member.get<std::uint64_t>();
    }
    return out;
}

Result<Json> goodness_of_fit(const std::string& test, const CountsMap& counts, const ExpectedMap& expected,
                             double alpha) {
    const bool chi_squared = test == "chi_squared";
    if (!chi_squared && test != "g_test") return fail(test + ": the tests are chi_squared and g_test");
    // Written as a negated range so that a NaN alpha fails too.
    if (!(alpha > 0.0 && alpha < 1.0)) return fail("a significance level is between 0 and 1, as 0.01");
    std::uint64_t shots = 0;
    for (const auto& [outcome, count] : counts) shots += count;
    if (shots == 0) return fail("no samples to test");

    double total = 0.0;
    for (const auto& [outcome, p] : expected) total += p;

    std::vector<std::string> impossible;
    std::uint64_t impossible_count = 0;
    for (const auto& [outcome, count] : counts) {
        if (count == 0) continue;
        auto found = expected.find(outcome);
        // A NaN expectation is neither tested nor a reason to call the outcome impossible.
        if (found != expected.end() && (found->second > 0.0 || std::isnan(found->second))) continue;
        ++impossible_count;
        if (impossible.size() < named_impossible) impossible.push_back(outcome);
    }

    const double n = static_cast<double>(shots);
    double statistic = 0.0;
    double smallest = std::numeric_limits<double>::infinity();
    std::uint64_t tested = 0;
    for (const auto& [outcome, p] : expected) {
        if (!(p > 0.0)) continue;
        // Dividing by the total lets the stated values be weights: 1 and 3 over 100 samples expect
        // 25 and 75.
        const double e = (p * n) / total;
        auto count = counts.find(outcome);
        const double o = count == counts.end() ? 0.0 : static_cast<double>(count->second);
        if (e < smallest) smallest = e;
        double term = 0.0;
        // An outcome never sampled adds e to chi-squared but nothing to the G-test, where o
        // ln(o/e) tends to 0 and the logarithm of 0 must not be taken.
        if (chi_squared) {
            term = ((o - e) * (o - e)) / e;
        } else if (o > 0.0) {
            term = (o + o) * portable_log(o / e);
        }
        statistic += term;
        ++tested;
    }
    // The counts share one fixed sum, which costs a degree of freedom. The zero case keeps the
    // unsigned subtraction from wrapping.
    const std::uint64_t dof = tested == 0 ? 0 : tested - 1;
    double p_value = 0.0;
    if (impossible_count > 0) {
        p_value = 0.0;
    } else if (tested > 1) {
        // Upper tail of the chi-squared law. Counts 60 and 40 against equal halves give 100/50 +
        // 100/50 = 4 with one degree of freedom, so p is about 0.046: rejected at alpha 0.05, kept
        // at 0.01.
        p_value = gamma_q(static_cast<double>(dof) * 0.5, 0.5 * statistic);
    } else {
        p_value = statistic > 0.0 ? 0.0 : 1.0;
    }

    std::string note;
    if (impossible_count == 0) {
        note = std::string(chi_squared ? "Pearson's chi-squared test" : "the G-test") + " of " + std::to_string(shots) +
               " samples against the stated distribution, " + std::to_string(dof) + " degrees of freedom";
        if (5.0 > smallest) {
            note += "; its chi-squared law is asymptotic, and the smallest expected count here is " +
                    equiv::fixed_text(smallest, 2) + ", under 5, so the p-value is a rougher approximation";
        }
    } else {
        for (std::size_t i = 0; i < impossible.size(); ++i) note += (i == 0 ? "" : ", ") + impossible[i];
        if (impossible_count > named_impossible) note += " and " + std::to_string(impossible_count - named_impossible) + " more";
        note += " sampled, which the stated distribution gives probability 0";
    }

    Json record = Json::object();
    record["test"] = test;
    record["statistic"] = json_number_or_null(statistic);
    record["dof"] = dof;
    record["p_value"] = json_number_or_null(p_value);
    record["alpha"] = alpha;
    record["shots"] = shots;
    // Strict, so a p-value equal to alpha is not rejected, nor is a NaN one.
    record["rejected"] = impossible_count > 0 || alpha > p_value;
    // Still infinite when no outcome was tested, which a JSON number cannot express.
    record["smallest_expected"] = json_number_or_null(smallest);
    record["impossible"] = impossible;
    record["impossible_outcomes"] = impossible_count;
    record["note"] = std::move(note);
    return record;
}

double gamma_q(double a, double x) {
    if (x <= 0.0) return 1.0;
    constexpr double epsilon = 1e-17;
    constexpr double floor = 1e-300;
    // Kept as a logarithm because the power and the gamma function can each overflow for large a
    // while their quotient stays small.
    const double lnpre = a * portable_log(x) - x - ln_gamma(a);
    double q = 0.0;
    // The series converges quickly below a + 1 and yields the lower function, hence the
    // subtraction from 1; the continued fraction suits larger x and yields Q directly.
    if (x < a + 1.0) {
        double ap = a;
        double term = 1.0 / a;
        double sum = term;
        for (int i = 0; i < 10000; ++i) {
            ap += 1.0;
            term = term * (x / ap);
            sum = sum + term;
            if (std::abs(term) < std::abs(sum) * epsilon) break;
        }
        q = 1.0 - sum * portable_exp(lnpre);
    } else {
        double b = x + 1.0 - a;
        double c = 1.0 / floor;
        double d = 1.0 / b;
        double h = d;
        for (int i = 1; i <= 9999; ++i) {
            const double an = -static_cast<double>(i) * (static_cast<double>(i) - a);
            b = b + 2.0;
            d = an * d + b;
            // The floor replaces a vanishing denominator here and in c, so neither division is by
            // zero.
            d = std::abs(d) < floor ? 1.0 / floor : 1.0 / d;
            c = b + an / c;
            if (std::abs(c) < floor) c = floor;
            const double delta = d * c;
            h = h * delta;
            // Doubles near 1 are spaced wider than epsilon, so this stops only once delta is
            // exactly 1, or the loop limit does.
            if (std::abs(delta - 1.0) < epsilon) break;
        }
        q = portable_exp(lnpre) * h;
    }
    // Must precede the clamp: std::max(0.0, NaN) gives 0.0, which would turn an undefined result
    // into a certain rejection.
    if (std::isnan(q)) return q;
    return std::min(1.0, std::max(0.0, q));
}

double ln_gamma(double x) {
    // Uses Γ(x) = Γ(x + 1) / x to move small arguments up, so the denominators below stay at 0.5
    // or more.
    if (x < 0.5) return ln_gamma(x + 1.0) - portable_log(x);
    const double y = x - 1.0;
    const double sum = 0.9999999999998099 + 676.5203681218851 / (y + 1.0) - 1259.1392167224028 / (y + 2.0) +
                       771.3234287776531 / (y + 3.0) - 176.6150291621406 / (y + 4.0) +
                       12.507343278686905 / (y + 5.0) - 0.13857109526572012 / (y + 6.0) +
                       9.984369578019572e-06 / (y + 7.0) + 1.5056327351493116e-07 / (y + 8.0);
    const double t = (y + 7.0) + 0.5;
    return (y + 0.5) * portable_log(t) + 0.9189385332046728 - t + portable_log(sum);
}

}  // namespace vop::verdict
