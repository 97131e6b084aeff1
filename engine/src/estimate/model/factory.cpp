/*
 * Searches for the cheapest distillation factory and supplies the error, timing and size formulas
 * that the search shares with the physical model. FactorySearch enumerates sequences of units;
 * evaluate follows the error forward through the rounds, then sizes the copies backward from the
 * single state wanted at the end. binomial_quantile tells how many successes a number of copies
 * can be relied on to give. The best candidate so far is kept between sequences and prunes later
 * ones.
 */
#include "estimate/model/factory.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "core/portable_math.hpp"
#include "core/saturating.hpp"

namespace vop::estimate {

namespace {

// The most copies a round may be tried with; a candidate that needs more is dropped.
constexpr std::uint64_t trial_limit = 999999999;

// Distance 1 stands for bare physical qubits without a code.
struct Unit {
    std::uint32_t distance = 1;
    bool reed_muller = false;
};

// Holds references to the qubit and the scheme, so both must outlive the search. best_ and
// best_cost_ carry over from one round count to the next, so longer sequences compete with shorter
// ones.
class FactorySearch {
public:
    FactorySearch(const QubitModel& qubit, const CodeScheme& scheme, double target, std::uint32_t max_distance)
        : qubit_(qubit), scheme_(scheme), target_(target) {
        distances_.push_back(1);
        for (std::uint32_t d = 3; d <= max_distance; d += 2) distances_.push_back(d);
    }

    std::optional<TFactory> run(std::uint64_t max_rounds) {
        for (std::uint64_t r = 1; r <= max_rounds; ++r) {
            sequence_.assign(static_cast<std::size_t>(r), Unit{});
            walk(0);
        }
        return best_;
    }

private:
    // Depth-first enumeration: fills one position with each allowed unit and recurses, evaluating
    // once the sequence is full. Slots are overwritten in place, so no undo step is needed.
    void walk(std::size_t position) {
        if (position == sequence_.size()) {
            evaluate();
            return;
        }
        for (std::uint32_t d : distances_) {
            // After the first round bare qubits are excluded and distances never fall: after a
            // round at 5, the next tries 5, 7 and up.
            if (position > 0 && (d < 3 || d < sequence_[position - 1].distance)) continue;
            for (bool rm : {false, true}) {
                sequence_[position] = Unit{d, rm};
                walk(position + 1);
            }
        }
    }

    void evaluate() {
        std::vector<FactoryRound> rounds;
        rounds.reserve(sequence_.size());
        double e = qubit_.t_error;
        double duration = 0;
        std::uint64_t largest_unit = 0;
        for (const Unit& unit : sequence_) {
            FactoryRound round;
            round.distance = unit.distance;
            round.reed_muller = unit.reed_muller;
            const double w = unit.distance == 1 ? qubit_.clifford_error : logical_error_rate(scheme_, qubit_.clifford_error, unit.distance);
            if (unit.distance == 1) {
                round.unit_qubits = unit.reed_muller ? 31 : 12;
                round.duration_ns = (unit.reed_muller ? 24.0 : 45.0) * qubit_.meas_ns;
            } else {
                const auto tile = tile_qubits(scheme_, unit.distance);
                if (!tile) return;
                round.unit_qubits = sat_mul(unit.reed_muller ? 31 : 20, *tile);
                round.duration_ns = (unit.reed_muller ? 11.0 : 13.0) * step_duration(scheme_, qubit_, unit.distance);
            }
            // With e = 1e-3 and w = 1e-5 a unit fails with 0.015 + 0.00356 = 0.01856 and puts out
            // an error of about 7.1e-5. The negated range test also drops NaN.
            round.failure = 15.0 * e + 356.0 * w;
            if (!(round.failure > 0 && round.failure < 1)) return;
            round.output_error = 35.0 * (e * e * e) + 7.1 * w;
            // A round that leaves the states worse than it got them ends the candidate.
            if (round.output_error > e) return;
            e = round.output_error;
            duration = duration + round.duration_ns;
            largest_unit = std::max(largest_unit, round.unit_qubits);
            rounds.push_back(round);
        }
        if (e > target_) return;
        // At least one copy of the largest unit must exist, so this product is a lower bound on
        // the final cost. Testing it here spares the costly copy counts below.
        if (static_cast<double>(largest_unit) * duration > best_cost_) return;

        // The one percent chance of falling short is shared evenly among the rounds.
        const double tail = 0.01 / static_cast<double>(rounds.size());
        std::uint64_t need = 1;
        // Runs from the last round, which must yield one state, to the first. With failure 0.01856
        // and tail 0.005, one copy has quantile 0 and two have quantile 1, so two are taken; each
        // consumes 15 inputs, so the round before must deliver 30.
        for (std::size_t j = rounds.size(); j-- > 0;) {
            const double success = 1.0 - rounds[j].failure;
            std::uint64_t n = std::max<std::uint64_t>(need, 1);
            if (n > trial_limit) return;
            while (binomial_quantile(n, success, tail) < need) {
                n = sat_mul(n, 2);
                if (n > trial_limit) return;
            }
            // Bisects for the fewest copies. hi is known to suffice; lo does not, since it either
            // failed the doubling test or is fewer than the successes needed.
            std::uint64_t lo = n / 2, hi = n;
            while (hi - lo > 1) {
                const std::uint64_t mid = lo + (hi - lo) / 2;
                if (binomial_quantile(mid, success, tail) >= need) hi = mid;
                else lo = mid;
            }
            rounds[j].copies = hi;
            need = sat_mul(15, hi);
        }
        std::uint64_t qubits = 0;
        // Durations add up while qubits take the maximum: the rounds follow one another and reuse
        // the same space.
        for (const FactoryRound& round : rounds) qubits = std::max(qubits, sat_mul(round.copies, round.unit_qubits));
        const double cost = static_cast<double>(qubits) * duration;
        // Equal costs go to the candidate with fewer qubits; on a full tie the earlier one stays.
        if (best_ && !(cost < best_cost_ || (cost == best_cost_ && qubits < best_->qubits))) return;
        TFactory factory;
        factory.rounds = std::move(rounds);
        factory.qubits = qubits;
        factory.duration_ns = duration;
        factory.output_error = e;
        factory.outputs = 1;
        best_ = std::move(factory);
        best_cost_ = cost;
    }

    const QubitModel& qubit_;
    const CodeScheme& scheme_;
    double target_;
    std::vector<std::uint32_t> distances_;
    std::vector<Unit> sequence_;
    std::optional<TFactory> best_;
    double best_cost_ = std::numeric_limits<double>::infinity();
};

}  // namespace

// The exponent is a whole number: distance 5 gives 3, so an error at a tenth of the threshold with
// prefactor 0.03 yields 3e-5. Widening before the addition keeps the largest distance from
// wrapping.
double logical_error_rate(const CodeScheme& scheme, double p, std::uint32_t distance) {
    const double power = static_cast<double>((static_cast<std::uint64_t>(distance) + 1) / 2);
    return scheme.prefactor * portable_pow(p / scheme.threshold, power);
}

double step_duration(const CodeScheme& scheme, const QubitModel& qubit, std::uint32_t distance) {
    return static_cast<double>(distance) * (scheme.gate_cycle * qubit.gate_ns + scheme.meas_cycle * qubit.meas_ns);
}

// Evaluated in 128 bits so that a negative or too large result is seen and refused instead of
// wrapping.
std::optional<std::uint64_t> tile_qubits(const CodeScheme& scheme, std::uint32_t distance) {
    const __int128 d = distance;
    const __int128 q = (static_cast<__int128>(scheme.quadratic) * d + scheme.linear) * d + scheme.constant;
    if (q < 0 || q > static_cast<__int128>(~std::uint64_t{0})) return std::nullopt;
    return static_cast<std::uint64_t>(q);
}

// 7.2 converts to 7 and is raised to 8, while 7.0 stays 7. Values beyond 64 bits stay at the
// maximum because the addition saturates too.
std::uint64_t ceil_count(double value) {
    const std::uint64_t count = saturating_u64(value);
    return value > static_cast<double>(count) ? sat_add(count, 1) : count;
}

// Gives the mode weight 1 and reaches its neighbours by the ratio of successive binomial terms,
// which avoids factorials and powers that would overflow or underflow. The weights are not
// normalised, so the tail is scaled by their total instead.
std::uint64_t binomial_quantile(std::uint64_t trials, double success, double tail) {
    if (success >= 1) return trials;
    if (success <= 0) return 0;
    const double n = static_cast<double>(trials);
    const std::uint64_t mode = std::min(trials, saturating_u64(std::floor((n + 1) * success)));
    std::vector<double> below;  // weights of mode - 1, mode - 2, ...
    double w = 1;
    for (std::uint64_t k = mode; k > 0;) {
        w = w * (((static_cast<double>(k) / (n - static_cast<double>(k) + 1)) * (1 - success)) / success);
        if (w < 1e-40) break;
        below.push_back(w);
        --k;
    }
    std::vector<double> above;  // weights of mode + 1, mode + 2, ...
    w = 1;
    for (std::uint64_t k = mode; k < trials; ++k) {
        w = w * ((((n - static_cast<double>(k)) / (static_cast<double>(k) + 1)) * success) / (1 - success));
        if (w < 1e-40) break;
        above.push_back(w);
    }
    // Negative zero leaves any first addend unchanged. The terms are added in the same order as in
    // the running sum below, from the lowest count upward.
    double total = -0.0;
    for (std::size_t i = below.size(); i-- > 0;) total += below[i];
    total += 1;
    for (double x : above) total += x;
    const double goal = tail * total;
    const std::uint64_t lowest = mode - below.size();
    double running = -0.0;
    for (std::size_t i = below.size(); i-- > 0;) {
        running += below[i];
        // below[i] belongs to the count mode - 1 - i, which is what this expression comes to.
        if (running >= goal) return lowest + (below.size() - 1 - i);
    }
    running += 1;
    if (running >= goal) return mode;
    for (std::size_t i = 0; i < above.size(); ++i) {
        running += above[i];
        if (running >= goal) return mode + 1 + i;
    }
    // Reached only if the running sum never meets the goal; the highest count weighed is then the
    // answer.
    return mode + above.size();
}

std::optional<TFactory> find_factory(const QubitModel& qubit, const CodeScheme& scheme, double t_target,
                                     std::uint64_t max_rounds, std::uint32_t max_distance) {
    return FactorySearch(qubit, scheme, t_target, max_distance).run(max_rounds);
}

}  // namespace vop::estimate
