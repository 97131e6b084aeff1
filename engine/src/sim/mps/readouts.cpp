/*
 * Reads results out of a chain by sweeping from site 0 to the last and carrying only what the
 * current bond needs. Sampling carries one vector per shot and picks each bit from its conditional
 * probability, which requires the centre at site 0. An amplitude carries the same kind of vector
 * with the bits given in advance. An expectation carries a matrix joining the bra and ket bonds,
 * and like the amplitude it works wherever the centre stands.
 */
#include "sim/mps/readouts.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/splitmix.hpp"
#include "core/utf8.hpp"

namespace vop::mps {

namespace {

bool mps_readouts_is_zero(Cd x) { return x.real() == 0.0 && x.imag() == 0.0; }

// The stream's draw strictly inside (0, 1).
double open_uniform(std::uint64_t& state) {
    // The top 53 bits fill a double's precision, and the added half keeps 0 out: the smallest draw
    // is 2^-54.
    const std::uint64_t z = splitmix64_next(state);
    return (static_cast<double>(z >> 11) + 0.5) * 0x1.0p-53;
}

}  // namespace

std::vector<std::vector<std::uint8_t>> mps_sample(Mps& mps, std::uint64_t shots, std::uint64_t seed) {
    // With the centre at site 0, the sites to the right are orthonormal and sum to the identity,
    // so the squared length of a partial vector is already the marginal weight of its bits.
    // Elsewhere the weights p0 and p1 would need the rest of the chain.
    mps_move_centre(mps, 0);
    std::uint64_t state = seed ^ 0x3a5d0c1e5eed0002ull;
    std::vector<std::vector<std::uint8_t>> samples;
    samples.reserve(shots);
    const std::uint64_t n = mps.qubits;
    for (std::uint64_t shot = 0; shot < shots; ++shot) {
        std::vector<std::uint8_t> values(n, 0);
        // Holds the chain contracted over the bits chosen so far, one entry per value of the bond
        // to the next site.
        std::vector<Cd> v{Cd(1.0, 0.0)};
        for (std::uint64_t q = 0; q < n; ++q) {
            const std::uint64_t dl = mps.left_dims[q], dr = mps.right_dims[q];
            const std::vector<Cd>& a = mps.tensors[q];
            std::vector<Cd> c0(dr, Cd(0.0, 0.0)), c1(dr, Cd(0.0, 0.0));
            for (std::uint64_t l = 0; l < dl; ++l) {
                const Cd x = v[l];
                if (mps_readouts_is_zero(x)) continue;
                const Cd* row0 = &a[(l * 2) * dr];
                const Cd* row1 = &a[(l * 2 + 1) * dr];
                for (std::uint64_t r = 0; r < dr; ++r) {
                    c0[r] += x * row0[r];
                    c1[r] += x * row1[r];
                }
            }
            double p0 = 0.0, p1 = 0.0;
            for (std::uint64_t r = 0; r < dr; ++r) {
                p0 += std::norm(c0[r]);
                p1 += std::norm(c1[r]);
            }
            // One draw is taken per qubit even when the outcome is certain, so a shot uses exactly
            // n draws and the stream runs on from shot to shot.
            const double u = open_uniform(state);
            // Comparing against (p0 + p1) * u avoids assuming a normalised state. For p0 = 0.25,
            // p1 = 0.75 and u = 0.5 the test is 0.25 <= 0.5 and the bit is 1.
            const bool one = p0 <= (p0 + p1) * u;
            values[q] = one ? 1 : 0;
            // Rescaling at each site keeps long chains from underflowing; the lower limit prevents
            // a division by zero when the chosen branch has no weight.
            const double scale = std::max(std::sqrt(one ? p1 : p0), 1e-300);
            v = one ? std::move(c1) : std::move(c0);
            for (Cd& x : v) x /= scale;
        }
        samples.push_back(std::move(values));
    }
    return samples;
}

// Qubits without a factor keep the identity. All factors are checked before any contraction
// starts, so a refusal costs no chain arithmetic.
ValueOr<double, MpsError> mps_expectation(const Mps& mps, const std::vector<MpsFactor>& factors) {
    const std::uint64_t n = mps.qubits;
    using M2 = std::array<Cd, 4>;
    const M2 identity{Cd(1, 0), Cd(0, 0), Cd(0, 0), Cd(1, 0)};
    std::vector<M2> matrices(n, identity);
    std::vector<bool> named(n, false);
    for (const auto& [qubit, raw] : factors) {
        if (qubit >= n || named[qubit]) {
            return MpsError{ChainMessage{"qubit " + std::to_string(qubit) + " is outside the chain or named twice"}};
        }
        named[qubit] = true;
        // Upper-cased before the switch, so an unknown lower-case letter appears in its message as
        // a capital.
        const char32_t letter = (raw >= U'a' && raw <= U'z') ? raw - (U'a' - U'A') : raw;
        switch (letter) {
            case U'I': break;
            case U'X': matrices[qubit] = {Cd(0, 0), Cd(1, 0), Cd(1, 0), Cd(0, 0)}; break;
            case U'Y': matrices[qubit] = {Cd(0, 0), Cd(0, -1), Cd(0, 1), Cd(0, 0)}; break;
            case U'Z': matrices[qubit] = {Cd(1, 0), Cd(0, 0), Cd(0, 0), Cd(-1, 0)}; break;
            default: {
                std::string text;
                utf8_append(text, letter);
                return MpsError{ChainMessage{text + " is not a Pauli factor"}};
            }
        }
    }
    // e[bra * dim + ket]
    std::vector<Cd> e{Cd(1.0, 0.0)};
    std::uint64_t dim = 1;
    for (std::uint64_t q = 0; q < n; ++q) {
        const std::uint64_t dl = mps.left_dims[q], dr = mps.right_dims[q];
        const std::vector<Cd>& a = mps.tensors[q];
        const M2& o = matrices[q];
        // t[(j * 2 + p) * dr + k] = sum_l e[l][j] conj(A[l][p][k])
        std::vector<Cd> t(dim * 2 * dr, Cd(0.0, 0.0));
        // Absorbing the bra tensor first and the operator with the ket tensor second keeps the
        // cost cubic in the bond; joining both in one loop would make it quartic.
        for (std::uint64_t l = 0; l < dl; ++l)
            for (std::uint64_t j = 0; j < dim; ++j) {
                const Cd x = e[l * dim + j];
                if (mps_readouts_is_zero(x)) continue;
                for (std::uint64_t pk = 0; pk < 2 * dr; ++pk) t[j * 2 * dr + pk] += x * std::conj(a[l * 2 * dr + pk]);
            }
        std::vector<Cd> next(dr * dr, Cd(0.0, 0.0));
        for (std::uint64_t l = 0; l < dl; ++l)
            for (std::uint64_t p = 0; p < 2; ++p)
                for (std::uint64_t p2 = 0; p2 < 2; ++p2) {
                    // Row p belongs to the bra and column p2 to the ket. A Pauli matrix has one
                    // non-zero entry per row, so half of these four combinations are skipped.
                    const Cd f = o[p * 2 + p2];
                    if (mps_readouts_is_zero(f)) continue;
                    for (std::uint64_t x = 0; x < dr; ++x) {
                        const Cd tx = t[(l * 2 + p) * dr + x] * f;
                        if (mps_readouts_is_zero(tx)) continue;
                        const Cd* ket = &a[(l * 2 + p2) * dr];
                        for (std::uint64_t y = 0; y < dr; ++y) next[x * dr + y] += tx * ket[y];
                    }
                }
        e = std::move(next);
        dim = dr;
    }
    // The last right bond is 1, which leaves a single entry.
    return e[0].real();
}

// Each bit selects one matrix of its site, and the product of these matrices along the chain is
// the amplitude. No centre is needed, so the chain can stay const.
ValueOr<Cd, MpsError> mps_amplitude(const Mps& mps, const std::vector<std::uint8_t>& bits) {
    const std::uint64_t n = mps.qubits;
    const bool valid = bits.size() == n && std::all_of(bits.begin(), bits.end(), [](std::uint8_t b) { return b <= 1; });
    if (!valid) return MpsError{ChainMessage{"a bit string of " + std::to_string(n) + " bits, each 0 or 1"}};
    std::vector<Cd> v{Cd(1.0, 0.0)};
    for (std::uint64_t q = 0; q < n; ++q) {
        const std::uint64_t dl = mps.left_dims[q], dr = mps.right_dims[q];
        const std::vector<Cd>& a = mps.tensors[q];
        std::vector<Cd> next(dr, Cd(0.0, 0.0));
        for (std::uint64_t l = 0; l < dl; ++l) {
            const Cd x = v[l];
            if (mps_readouts_is_zero(x)) continue;
            const Cd* row = &a[(l * 2 + bits[q]) * dr];
            for (std::uint64_t r = 0; r < dr; ++r) next[r] += x * row[r];
        }
        v = std::move(next);
    }
    return v[0];
}

}  // namespace vop::mps
