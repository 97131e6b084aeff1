/*
 * Simulates how a device would learn a gate's Pauli noise, then fits rates to what it saw.
 * learn_noise_model solves the exact rates, derives from them the decay of each measured Pauli,
 * draws shots at five depths, fits a fidelity to them and solves a linear system for non-negative
 * rates. Both the exact and the fitted system rest on one relation: a Pauli's fidelity is exp(−2 Σ
 * rates) over the generators that anticommute with it. From the quantised rates to the hash the
 * work is in integers, and the order of the random draws is part of the result.
 */
#include "mitigate/learned.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "catalog/catalog.hpp"
#include "core/portable_math.hpp"
#include "core/splitmix.hpp"
#include "mitigate/pauli_index.hpp"
#include "mitigate/q20.hpp"
#include "receipt/digest.hpp"

namespace vop::mitigate {

namespace {

using Int128 = __int128;
constexpr std::int64_t int64_most = std::numeric_limits<std::int64_t>::max();

// A Pauli in symplectic form: bit q of x and of z for qubit q of the model.
struct Symplectic {
    std::uint32_t x = 0;
    std::uint32_t z = 0;
};

// Two Paulis anticommute when the two overlaps differ in parity. X (1, 0) and Z (0, 1) overlap
// once one way and not at all the other, so they do; XX and ZZ overlap twice, an even number, so
// they commute.
bool anticommute(Symplectic p, Symplectic g) {
    return (__builtin_popcount(p.x & g.z) & 1) != (__builtin_popcount(p.z & g.x) & 1);
}

// The codes are I 0, X 1, Y 2, Z 3. letters_of indexes its string by them, so the two must agree.
unsigned code_of(Symplectic p, std::uint32_t q) {
    const bool x = (p.x >> q) & 1;
    const bool z = (p.z >> q) & 1;
    return x && z ? 2 : x ? 1 : z ? 3 : 0;
}

// Qubit 0 gives the high digit on a pair.
unsigned index_of(Symplectic p, std::uint32_t qubits) {
    // Base-4 digits: X on qubit 0 with Z on qubit 1 gives 1·4 + 3 = 7.
    unsigned index = 0;
    for (std::uint32_t q = 0; q < qubits; ++q) index = index * 4 + code_of(p, q);
    return index;
}

// X, Z, Y on each qubit, then for a pair every two-qubit product, X Z Y outer and inner.
std::vector<Symplectic> generators(std::uint32_t qubits) {
    // The letters are X, Z, Y as (x, z). One qubit yields 3 generators and a pair 6 + 9 = 15, one
    // for each non-identity Pauli.
    const Symplectic letters[3] = {{1, 0}, {0, 1}, {1, 1}};
    std::vector<Symplectic> out;
    for (std::uint32_t q = 0; q < qubits; ++q) {
        for (const Symplectic l : letters) out.push_back({l.x << q, l.z << q});
    }
    if (qubits == 2) {
        for (const Symplectic p : letters) {
            for (const Symplectic r : letters) out.push_back({p.x | (r.x << 1), p.z | (r.z << 1)});
        }
    }
    return out;
}

// Every (x, z) but (0, 0), x outer.
std::vector<Symplectic> measured_paulis(std::uint32_t qubits) {
    // A Pauli's position in this list enters the seed of its draws, so reordering the list changes
    // the learned rates.
    std::vector<Symplectic> out;
    const std::uint32_t size = 1u << qubits;
    for (std::uint32_t x = 0; x < size; ++x) {
        for (std::uint32_t z = 0; z < size; ++z) {
            if (x != 0 || z != 0) out.push_back({x, z});
        }
    }
    return out;
}

// Gauss–Jordan on the anticommutation system over the non-identity Paulis, largest pivot
// (a later row winning a tie).
std::vector<double> exact_rates(std::span<const double> fidelities, std::uint32_t qubits) {
    // Taking logarithms of the fidelity relation makes it linear: the rates that anticommute with
    // a Pauli sum to −½ ln f. For one qubit with all three fidelities 0.96, each right side is
    // 0.0204 and each row holds two ones, so every rate is 0.0102. Index 0, the identity, is left
    // out of the system, hence the i + 1 and j + 1.
    const unsigned size = 1u << (2 * qubits);
    const unsigned m = size - 1;
    std::vector<std::vector<double>> rows(m, std::vector<double>(m + 1, 0.0));
    for (unsigned i = 0; i < m; ++i) {
        for (unsigned j = 0; j < m; ++j) rows[i][j] = pauli_indices_anticommute(qubits, i + 1, j + 1) ? 1.0 : 0.0;
        rows[i][m] = -0.5 * portable_log(fidelities[i + 1]);
    }
    for (unsigned c = 0; c < m; ++c) {
        unsigned best = c;
        for (unsigned r = c + 1; r < m; ++r) {
            if (std::fabs(rows[r][c]) >= std::fabs(rows[best][c])) best = r;
        }
        std::swap(rows[c], rows[best]);
        const double pivot = rows[c][c];
        for (unsigned j = c; j <= m; ++j) rows[c][j] = rows[c][j] / pivot;
        for (unsigned r = 0; r < m; ++r) {
            if (r == c) continue;
            const double factor = rows[r][c];
            if (factor == 0.0) continue;
            for (unsigned j = c; j <= m; ++j) rows[r][j] = rows[r][j] - factor * rows[c][j];
        }
    }
    std::vector<double> out(size, 0.0);
    for (unsigned j = 0; j < m; ++j) out[j + 1] = rows[j][m];
    return out;
}

std::int64_t quantised(double rate) {
    // Written so that NaN also fails the test and gives 0, as negative rates do. A rate of 0.01
    // becomes 10485.76, rounded to 10486.
    if (!(rate > 0.0)) return 0;
    const double scaled = std::round(rate * 1048576.0);
    // The bound is 2^63. Converting a double at or above it to int64 is undefined, so such values,
    // infinity included, saturate.
    if (!(scaled < 9223372036854775808.0)) return int64_most;
    return static_cast<std::int64_t>(scaled);
}

// A fidelity in Q20, between −1 and 1; not a number gives 0.
std::int64_t q20_fidelity(double f) {
    if (!(f == f)) return 0;
    return static_cast<std::int64_t>(std::round(std::clamp(f, -1.0, 1.0) * 1048576.0));
}

// Needs b to be non-negative, or the subtraction itself could overflow. Quantised rates and their
// sums meet this.
std::int64_t saturating_add(std::int64_t a, std::int64_t b) { return a > int64_most - b ? int64_most : a + b; }

// Whether a Q20 estimate of 2n₊/N − 1 stands at least five shot-noise widths (1/√N) above 0.
bool seen(std::int64_t y, std::uint32_t shots) {
    // This is y/2^20 ≥ 5/√N squared, which avoids the root and the division. With 10000 shots the
    // threshold is 0.05, or y ≥ 52429. The products need 128 bits, and zero shots never count as
    // seen.
    return y > 0 && static_cast<Int128>(y) * y * shots >= static_cast<Int128>(25) << 40;
}

struct FidelityFit {
    // The default stands for no decay and is what a fit without a falling slope returns.
    std::int64_t estimate = q20_one;
    bool seen = true;  // the decay stands above the shot noise at two depths or more
};

// The Q20 fidelity estimate of one measured Pauli: five depths of simulated shots and the
// slope of ln(estimate) against depth, over the depths seen before the first one that is not.
// A clamped point under the noise would flatten the slope and read as less noise than there
// is; with fewer than two depths seen all five are fitted and the fit is marked unseen.
FidelityFit fidelity_estimate(std::int64_t fidelity, std::uint64_t base, std::uint32_t shots) {
    constexpr std::int64_t depths[5] = {1, 2, 4, 8, 16};
    Int128 xs[5], ys[5];
    std::size_t leading = 0;
    bool gap = false;
    for (std::uint64_t k = 0; k < 5; ++k) {
        std::int64_t m = q20_one;
        // A depth of d multiplies the fidelity in d times, so the expected value is f^d.
        for (std::int64_t d = 0; d < depths[k]; ++d) m = q20_mul(m, fidelity);
        // An expectation m in [−1, 1] means a plus outcome with probability (1 + m)/2: m = 0.5
        // gives 0.75.
        const std::uint64_t p = static_cast<std::uint64_t>((m + q20_one) / 2);
        std::uint64_t state = base + k;
        std::uint64_t plus = 0;
        // The shift leaves the top 20 bits, a uniform Q20 number below 1, so p equal to one makes
        // every shot a plus.
        for (std::uint32_t s = 0; s < shots; ++s) plus += (splitmix64_next(state) >> 44) < p ? 1 : 0;
        // Computes 2·plus/N − 1 in Q20; the shift by 21 holds both the scale and the factor 2.
        // With zero shots the divisor becomes 1 and the result is −1.
        std::int64_t y = static_cast<std::int64_t>((static_cast<Int128>(plus) << 21) / std::max<std::uint32_t>(shots, 1)) -
                         q20_one;
        // Once a depth is missed the gap stays, so a deeper point that clears the threshold by
        // luck is not counted.
        gap = gap || !seen(y, shots);
        if (!gap) ++leading;
        // The logarithm needs a positive argument, so low and negative estimates are lifted to
        // about 0.001.
        if (y < 1049) y = 1048;
        if (y > q20_one) y = q20_one;
        xs[k] = static_cast<Int128>(depths[k]) << 20;
        ys[k] = q20_ln(y);
    }
    FidelityFit fit;
    fit.seen = leading >= 2;
    const std::size_t points = fit.seen ? leading : 5;
    Int128 sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (std::size_t k = 0; k < points; ++k) {
        sx += xs[k];
        sy += ys[k];
        sxx += xs[k] * xs[k];
        sxy += xs[k] * ys[k];
    }
    const Int128 count = static_cast<Int128>(points);
    const Int128 den = count * sxx - sx * sx;
    if (den == 0) return fit;
    // Least-squares slope, (n Σxy − Σx Σy) / (n Σx² − (Σx)²). Both parts carry 40 fractional bits,
    // so the extra shift by 20 leaves the quotient in Q20. The intercept is not used.
    const std::int64_t slope =
        static_cast<std::int64_t>(static_cast<std::uint64_t>(((count * sxy - sx * sy) << 20) / den));
    // An estimate that does not fall with depth shows no noise, so the fidelity stays at 1 while
    // seen keeps its value.
    if (slope >= 0) return fit;
    // The slope is ln f, so f = exp(slope): a slope of −0.0202 gives about 0.98. Past the cutoff
    // the fidelity is taken as 0, which learn_noise_model handles apart.
    fit.estimate = -slope >= q20_exp_neg_zero_from ? 0 : std::min(q20_exp_neg(-slope), q20_one);
    return fit;
}

// The letters of a Pauli, qubit 0 first.
std::string letters_of(Symplectic p, std::uint32_t qubits) {
    std::string out;
    for (std::uint32_t q = 0; q < qubits; ++q) out.push_back("IXYZ"[code_of(p, q)]);
    return out;
}

std::string hex_of(const Digest32& digest) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (const std::uint8_t byte : digest) {
        out.push_back(digits[byte >> 4]);
        out.push_back(digits[byte & 15]);
    }
    return out;
}

void update_u64_le(Blake3& hasher, std::uint64_t value) {
    // Writing the low byte first by shifts gives the same bytes, and so the same hash, whatever
    // the machine's byte order.
    std::uint8_t bytes[8];
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
    hasher.update(std::span<const std::uint8_t>(bytes, 8));
}

nlohmann::ordered_json learned_number_or_null(double v) { return std::isfinite(v) ? nlohmann::ordered_json(v) : nlohmann::ordered_json(nullptr); }

}  // namespace

LearnedNoiseModel learn_noise_model(std::span<const double> fidelities, std::uint32_t qubits, std::uint32_t learn_shots,
                                    std::uint64_t seed) {
    LearnedNoiseModel model;
    model.qubits = qubits;
    model.true_rates = exact_rates(fidelities, qubits);
    const std::vector<Symplectic> gens = generators(qubits);
    const std::vector<Symplectic> measured = measured_paulis(qubits);

    std::vector<std::int64_t> rates;
    // The simulated noise follows these rounded rates, in which a negative true rate has become 0;
    // model.true_rates keeps the unrounded values.
    for (const Symplectic g : gens) rates.push_back(quantised(model.true_rates[index_of(g, qubits)]));
    // A fidelity of 0 or below has no finite rate, and the elimination then leaves rates that are
    // not numbers, which would simulate an experiment without noise: the decay that was not there
    // to see would be learned as a rate of 0. The experiment then decays by the fidelities.
    bool rates_carry_noise = true;
    // One rate that is not finite is enough to switch all measured Paulis to the given fidelities.
    for (const double r : model.true_rates) rates_carry_noise = rates_carry_noise && std::isfinite(r);

    std::vector<std::vector<bool>> a(measured.size(), std::vector<bool>(gens.size(), false));
    std::vector<std::int64_t> rhs(measured.size(), 0);
    for (std::size_t c = 0; c < measured.size(); ++c) {
        std::int64_t sum = 0;
        for (std::size_t g = 0; g < gens.size(); ++g) {
            a[c][g] = anticommute(measured[c], gens[g]);
            if (a[c][g]) sum = saturating_add(sum, rates[g]);
        }
        // Adding the sum to itself supplies the 2 of exp(−2 Σ rates). Saturation keeps huge rates
        // from wrapping round to a small exponent, which would look like weak noise.
        const std::int64_t exponent = saturating_add(sum, sum);
        const std::int64_t fidelity =
            rates_carry_noise ? q20_exp_neg(exponent) : q20_fidelity(fidelities[index_of(measured[c], qubits)]);
        // Each measured Pauli gets its own starting state, and fidelity_estimate adds the depth's
        // position to it. The unsigned arithmetic may wrap, which is well defined.
        const std::uint64_t base = (seed + c * 0x9E37ull) * 0x1000001ull + 1;
        const FidelityFit fit = fidelity_estimate(fidelity, base, learn_shots);
        // Keeps the first unseen Pauli only. The fit still runs to its end, and refusing the model
        // is left to the caller.
        if (!fit.seen && !model.unseen) model.unseen = letters_of(measured[c], qubits);
        const std::int64_t estimate = fit.estimate;
        if (estimate == 0) {
            // −½ ln f has no finite value at 0, so the right side is set to 10 in Q20.
            rhs[c] = 10485760;
        } else {
            // Uses −½ ln f = atanh((1 − f)/(1 + f)). For f = 0.96, u is 0.0204 and the right side
            // 0.0204 as well.
            const std::int64_t u =
                static_cast<std::int64_t>((static_cast<Int128>(q20_one - estimate) << 20) / (q20_one + estimate));
            rhs[c] = -q20_atanh(-u);
        }
    }

    // The right-hand sides projected on each generator, Aᵀb. This does not change between rounds,
    // so it is computed once.
    std::vector<std::int64_t> atb(gens.size(), 0);
    for (std::size_t g = 0; g < gens.size(); ++g) {
        for (std::size_t c = 0; c < measured.size(); ++c) {
            if (a[c][g]) atb[g] += rhs[c];
        }
    }
    // The starting rates, about 0.01, must be positive: the updates multiply, so a rate at 0 would
    // stay there. For the same reason no rate can turn negative.
    std::vector<std::int64_t> lambda(gens.size(), 10485);
    std::vector<std::int64_t> row_sum(measured.size(), 0);
    for (int round = 0; round < 200; ++round) {
        // Row sums are taken for the whole round before any rate changes, so the order of the
        // generators does not affect the update.
        for (std::size_t c = 0; c < measured.size(); ++c) {
            std::int64_t s = 0;
            for (std::size_t g = 0; g < gens.size(); ++g) {
                if (a[c][g]) s += lambda[g];
            }
            row_sum[c] = s;
        }
        for (std::size_t g = 0; g < gens.size(); ++g) {
            std::int64_t den = 0;
            for (std::size_t c = 0; c < measured.size(); ++c) {
                if (a[c][g]) den += row_sum[c];
            }
            // With nothing to divide by, the rate keeps its value for this round.
            if (den <= 0) continue;
            const std::int64_t ratio =
                static_cast<std::int64_t>(static_cast<std::uint64_t>((static_cast<Int128>(atb[g]) << 20) / den));
            // Each rate is scaled by (Aᵀb)/(AᵀAλ). For one qubit with all right sides 0.0204 and
            // rates of 0.01, that is 0.0408/0.04 = 1.02, giving 0.0102, where further rounds leave
            // it.
            lambda[g] = q20_mul(ratio, lambda[g]);
        }
    }

    // The identity at index 0 has no generator and keeps 0.
    model.learned_rates.assign(std::size_t{1} << (2 * qubits), 0.0);
    for (std::size_t g = 0; g < gens.size(); ++g) {
        model.learned_rates[index_of(gens[g], qubits)] = std::ldexp(static_cast<double>(lambda[g]), -20);
    }

    std::vector<std::size_t> order(gens.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Sorting by (x, z) makes the hash independent of the order generators() uses. For one qubit
    // the order is Z, X, Y.
    auto key = [&](std::size_t g) { return (static_cast<std::uint64_t>(gens[g].x) << 32) | gens[g].z; };
    std::sort(order.begin(), order.end(), [&](std::size_t l, std::size_t r) { return key(l) < key(r); });
    Blake3 hasher;
    // The hash covers this prefix, the byte and the learned rates with their keys, not the true
    // rates or the seed. Changing the prefix, the order or the widths changes every model_hash.
    hasher.update(std::string_view("vop:qc-noise-model"));
    hasher.update_byte(0x01);
    for (const std::size_t g : order) {
        update_u64_le(hasher, key(g));
        update_u64_le(hasher, static_cast<std::uint64_t>(lambda[g]));
    }
    model.model_hash = hex_of(hasher.finish());
    return model;
}

std::string unseen_noise_message(const LearnedNoiseModel& model, std::uint32_t learn_shots) {
    const std::string whose = model.qubits == 2 ? "a pair's" : "a qubit's";
    return run::mitigate_message(
        "the noise of " + whose + " gates is too strong to learn: the benchmarked decay of " + model.unseen.value_or("") +
        " falls under the shot noise of learn_shots " + std::to_string(learn_shots) +
        " before depth 2, so its rate was not seen and cannot be cancelled or amplified; weaken the noise, raise "
        "learn_shots (at most 1000000), or use zne");
}

nlohmann::ordered_json model_json(const LearnedNoiseModel& model) {
    const std::size_t size = std::size_t{1} << (2 * model.qubits);
    // Starting from −0.0 leaves the sign of a sum of zeros to its terms, since −0.0 + x is x for
    // both zeros.
    double total = -0.0, true_total = -0.0, error = -0.0;
    for (std::size_t i = 1; i < size; ++i) {
        total = total + model.learned_rates[i];
        true_total = true_total + model.true_rates[i];
        error = error + std::fabs(model.learned_rates[i] - model.true_rates[i]);
    }
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["qubits"] = model.qubits;
    out["generators"] = size - 1;
    out["total_rate"] = learned_number_or_null(total);
    out["true_total_rate"] = learned_number_or_null(true_total);
    // The mean runs over the 3 or 15 non-identity Paulis. True rates that are not finite carry
    // into it and give null.
    out["mean_rate_error"] = learned_number_or_null(error / static_cast<double>(size - 1));
    out["model_hash"] = model.model_hash;
    return out;
}

}  // namespace vop::mitigate
