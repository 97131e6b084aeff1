#include "mitigate/learned.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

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

bool anticommute(Symplectic p, Symplectic g) {
    return (__builtin_popcount(p.x & g.z) & 1) != (__builtin_popcount(p.z & g.x) & 1);
}

unsigned code_of(Symplectic p, std::uint32_t q) {
    const bool x = (p.x >> q) & 1;
    const bool z = (p.z >> q) & 1;
    return x && z ? 2 : x ? 1 : z ? 3 : 0;
}

// Qubit 0 gives the high digit on a pair.
unsigned index_of(Symplectic p, std::uint32_t qubits) {
    unsigned index = 0;
    for (std::uint32_t q = 0; q < qubits; ++q) index = index * 4 + code_of(p, q);
    return index;
}

// X, Z, Y on each qubit, then for a pair every two-qubit product, X Z Y outer and inner.
std::vector<Symplectic> generators(std::uint32_t qubits) {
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
    if (!(rate > 0.0)) return 0;
    const double scaled = std::round(rate * 1048576.0);
    if (!(scaled < 9223372036854775808.0)) return int64_most;
    return static_cast<std::int64_t>(scaled);
}

std::int64_t saturating_add(std::int64_t a, std::int64_t b) { return a > int64_most - b ? int64_most : a + b; }

// The Q20 fidelity estimate of one measured Pauli: five depths of simulated shots and the
// slope of ln(estimate) against depth.
std::int64_t fidelity_estimate(std::int64_t fidelity, std::uint64_t base, std::uint32_t shots) {
    constexpr std::int64_t depths[5] = {1, 2, 4, 8, 16};
    Int128 sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (std::uint64_t k = 0; k < 5; ++k) {
        std::int64_t m = q20_one;
        for (std::int64_t d = 0; d < depths[k]; ++d) m = q20_mul(m, fidelity);
        const std::uint64_t p = static_cast<std::uint64_t>((m + q20_one) / 2);
        std::uint64_t state = base + k;
        std::uint64_t plus = 0;
        for (std::uint32_t s = 0; s < shots; ++s) plus += (splitmix64_next(state) >> 44) < p ? 1 : 0;
        std::int64_t y = static_cast<std::int64_t>((static_cast<Int128>(plus) << 21) / std::max<std::uint32_t>(shots, 1)) -
                         q20_one;
        if (y < 1049) y = 1048;
        if (y > q20_one) y = q20_one;
        const Int128 x = static_cast<Int128>(depths[k]) << 20;
        const Int128 ly = q20_ln(y);
        sx += x;
        sy += ly;
        sxx += x * x;
        sxy += x * ly;
    }
    const Int128 den = 5 * sxx - sx * sx;
    if (den == 0) return q20_one;
    const std::int64_t slope = static_cast<std::int64_t>(static_cast<std::uint64_t>(((5 * sxy - sx * sy) << 20) / den));
    if (slope >= 0) return q20_one;
    if (-slope >= q20_exp_neg_zero_from) return 0;
    return std::min(q20_exp_neg(-slope), q20_one);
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
    std::uint8_t bytes[8];
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
    hasher.update(std::span<const std::uint8_t>(bytes, 8));
}

nlohmann::ordered_json number_or_null(double v) { return std::isfinite(v) ? nlohmann::ordered_json(v) : nlohmann::ordered_json(nullptr); }

}  // namespace

LearnedNoiseModel learn_noise_model(std::span<const double> fidelities, std::uint32_t qubits, std::uint32_t learn_shots,
                                    std::uint64_t seed) {
    LearnedNoiseModel model;
    model.qubits = qubits;
    model.true_rates = exact_rates(fidelities, qubits);
    const std::vector<Symplectic> gens = generators(qubits);
    const std::vector<Symplectic> measured = measured_paulis(qubits);

    std::vector<std::int64_t> rates;
    for (const Symplectic g : gens) rates.push_back(quantised(model.true_rates[index_of(g, qubits)]));

    std::vector<std::vector<bool>> a(measured.size(), std::vector<bool>(gens.size(), false));
    std::vector<std::int64_t> rhs(measured.size(), 0);
    for (std::size_t c = 0; c < measured.size(); ++c) {
        std::int64_t sum = 0;
        for (std::size_t g = 0; g < gens.size(); ++g) {
            a[c][g] = anticommute(measured[c], gens[g]);
            if (a[c][g]) sum = saturating_add(sum, rates[g]);
        }
        const std::int64_t exponent = saturating_add(sum, sum);
        const std::int64_t fidelity = q20_exp_neg(exponent);
        const std::uint64_t base = (seed + c * 0x9E37ull) * 0x1000001ull + 1;
        const std::int64_t estimate = fidelity_estimate(fidelity, base, learn_shots);
        if (estimate == 0) {
            rhs[c] = 10485760;
        } else {
            const std::int64_t u =
                static_cast<std::int64_t>((static_cast<Int128>(q20_one - estimate) << 20) / (q20_one + estimate));
            rhs[c] = -q20_atanh(-u);
        }
    }

    std::vector<std::int64_t> atb(gens.size(), 0);
    for (std::size_t g = 0; g < gens.size(); ++g) {
        for (std::size_t c = 0; c < measured.size(); ++c) {
            if (a[c][g]) atb[g] += rhs[c];
        }
    }
    std::vector<std::int64_t> lambda(gens.size(), 10485);
    std::vector<std::int64_t> row_sum(measured.size(), 0);
    for (int round = 0; round < 200; ++round) {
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
            if (den <= 0) continue;
            const std::int64_t ratio =
                static_cast<std::int64_t>(static_cast<std::uint64_t>((static_cast<Int128>(atb[g]) << 20) / den));
            lambda[g] = q20_mul(ratio, lambda[g]);
        }
    }

    model.learned_rates.assign(std::size_t{1} << (2 * qubits), 0.0);
    for (std::size_t g = 0; g < gens.size(); ++g) {
        model.learned_rates[index_of(gens[g], qubits)] = std::ldexp(static_cast<double>(lambda[g]), -20);
    }

    std::vector<std::size_t> order(gens.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    auto key = [&](std::size_t g) { return (static_cast<std::uint64_t>(gens[g].x) << 32) | gens[g].z; };
    std::sort(order.begin(), order.end(), [&](std::size_t l, std::size_t r) { return key(l) < key(r); });
    Blake3 hasher;
    hasher.update(std::string_view("vop:qc-noise-model"));
    hasher.update_byte(0x01);
    for (const std::size_t g : order) {
        update_u64_le(hasher, key(g));
        update_u64_le(hasher, static_cast<std::uint64_t>(lambda[g]));
    }
    model.model_hash = hex_of(hasher.finish());
    return model;
}

nlohmann::ordered_json model_json(const LearnedNoiseModel& model) {
    const std::size_t size = std::size_t{1} << (2 * model.qubits);
    double total = -0.0, true_total = -0.0, error = -0.0;
    for (std::size_t i = 1; i < size; ++i) {
        total = total + model.learned_rates[i];
        true_total = true_total + model.true_rates[i];
        error = error + std::fabs(model.learned_rates[i] - model.true_rates[i]);
    }
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["qubits"] = model.qubits;
    out["generators"] = size - 1;
    out["total_rate"] = number_or_null(total);
    out["true_total_rate"] = number_or_null(true_total);
    out["mean_rate_error"] = number_or_null(error / static_cast<double>(size - 1));
    out["model_hash"] = model.model_hash;
    return out;
}

}  // namespace vop::mitigate
