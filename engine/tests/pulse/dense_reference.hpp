// The dense reference of the pulse propagation, written plainly: each sample's Hamiltonian
// built from the schedule and the device as a full matrix, exp(−iH·dt) from its eigensystem
// without relaxation, and with T1 and T2 the d²×d² Lindblad superoperator exponentiated by
// Padé scaling and squaring; then the phase back to each qubit's own frame. The tests hold the
// propagation to it, the benchmark times it.
#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <map>
#include <vector>

#include "core/linalg.hpp"
#include "pulse/job.hpp"

namespace vop::pulse::reference {

using C = std::complex<double>;
using Matrix = std::vector<C>;  // row-major, square

// Frequencies here are in Hz and times in ns, so the code multiplies by two_pi * 1e-9 to get
// radians per ns: 5e7 Hz gives about 0.314.
inline constexpr double two_pi = 6.283185307179586;

// Both operands are n×n. The product goes into a fresh zeroed matrix, so passing the same matrix
// twice, as the squaring in pade_exp does, is well defined.
inline Matrix multiply(const Matrix& a, const Matrix& b, std::size_t n) {
    Matrix out(n * n);
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t k = 0; k < n; ++k) {
            const C x = a[i * n + k];
            // A zero entry skips a whole row of work, which pays off for the mostly empty matrices
            // built from jumps and identities.
            if (x == C(0)) continue;
            for (std::size_t j = 0; j < n; ++j) out[i * n + j] += x * b[k * n + j];
        }
    }
    return out;
}

// exp(X) by the [6/6] Padé approximant after scaling X to a 1-norm of at most 1/2.
inline Matrix pade_exp(Matrix x, std::size_t n) {
    // The 1-norm is the largest column sum of magnitudes.
    double norm = 0;
    for (std::size_t j = 0; j < n; ++j) {
        double col = 0;
        for (std::size_t i = 0; i < n; ++i) col += std::abs(x[i * n + j]);
        norm = std::max(norm, col);
    }
    int squarings = 0;
    // This counts the halvings without touching x yet. A norm of 3 goes 1.5, 0.75, 0.375, so
    // squarings is 3.
    while (norm > 0.5) {
        norm /= 2;
        ++squarings;
    }
    // The factor is an exact power of two, 0.125 for three halvings.
    for (C& v : x) v = std::ldexp(1.0, -squarings) * v;
    // Each coefficient follows from the one before: c[2] is 1/2 · 5 / (11 · 2) = 5/44. The
    // denominator uses the same numbers with alternating signs, because it is the numerator taken
    // at −X.
    const double c[] = {1.0, 1.0 / 2, 5.0 / 44, 1.0 / 66, 1.0 / 792, 1.0 / 15840, 1.0 / 665280};
    Matrix p(n * n), q(n * n), power(n * n);
    for (std::size_t i = 0; i < n; ++i) power[i * n + i] = 1.0;
    for (int k = 0; k <= 6; ++k) {
        const double sign = k % 2 == 0 ? 1.0 : -1.0;
        for (std::size_t i = 0; i < n * n; ++i) {
            p[i] += c[k] * power[i];
            q[i] += sign * c[k] * power[i];
        }
        // The sixth power is the last one used, so the guard saves a product whose result would be
        // dropped.
        if (k < 6) power = multiply(power, x, n);
    }
    // Solve q · r = p by Gaussian elimination with partial pivoting.
    for (std::size_t col = 0; col < n; ++col) {
        std::size_t pivot = col;
        for (std::size_t i = col + 1; i < n; ++i) {
            if (std::abs(q[i * n + col]) > std::abs(q[pivot * n + col])) pivot = i;
        }
        // Rows are swapped in p as well as q, since a row operation keeps the solution r only when
        // both sides get it.
        for (std::size_t j = 0; j < n; ++j) {
            std::swap(q[col * n + j], q[pivot * n + j]);
            std::swap(p[col * n + j], p[pivot * n + j]);
        }
        // With the norm at most 1/2, q is within about 0.29 of the identity in the 1-norm, so it
        // is invertible and the pivot is not zero.
        const C inv = 1.0 / q[col * n + col];
        // Clearing the column above the diagonal as well as below leaves q diagonal, so no back
        // substitution is needed, just the division by the diagonal that follows.
        for (std::size_t i = 0; i < n; ++i) {
            if (i == col) continue;
            const C f = q[i * n + col] * inv;
            if (f == C(0)) continue;
            for (std::size_t j = 0; j < n; ++j) {
                q[i * n + j] -= f * q[col * n + j];
                p[i * n + j] -= f * p[col * n + j];
            }
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        const C inv = 1.0 / q[i * n + i];
        for (std::size_t j = 0; j < n; ++j) p[i * n + j] *= inv;
    }
    // Squaring undoes the scaling: after three halvings p holds exp(X/8), and three squarings
    // raise it to the eighth power.
    for (int s = 0; s < squarings; ++s) p = multiply(p, p, n);
    return p;
}

// exp(−i·H·t) of a Hermitian H from its eigensystem.
inline Matrix unitary_of(const Matrix& h, std::size_t n, double t) {
    // Here k is the row index of e.z, so v is e.q times the transpose of e.z, with no conjugation.
    const HermitianEigensystem e = hermitian_eigensystem(h, n);
    Matrix v(n * n);  // column k: eigenvector k
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t k = 0; k < n; ++k) {
            C sum = 0;
            for (std::size_t j = 0; j < n; ++j) sum += e.q[i * n + j] * e.z[k * n + j];
            v[i * n + k] = sum;
        }
    }
    Matrix u(n * n);
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < n; ++j) {
            C sum = 0;
            // This is V · diag(exp(−iλt)) · V†. The conjugate belongs to the second factor;
            // without it the result would not be unitary for complex eigenvectors.
            for (std::size_t k = 0; k < n; ++k) sum += v[i * n + k] * std::exp(C(0, -e.values[k] * t)) * std::conj(v[j * n + k]);
            u[i * n + j] = sum;
        }
    }
    return u;
}

// The reference: the schedule and the device alone, never the model of the run.
inline std::vector<double> reference_populations(const PulseJob& job) {
    // The steps are: collect the driven qubits, build the parts of the model that do not change
    // with time, then for each sample build H, advance ρ by dt and undo the drive frame. The
    // result is the diagonal of ρ.
    const PulseSchedule& s = job.schedule;
    const PulseDevice& device = job.device;
    std::vector<std::uint32_t> qubits;
    for (const PulseInstruction& i : s.instructions) {
        // An instruction of whatever kind on a drive port brings its qubit in, a delay included. A
        // qubit seen through other ports alone stays out of the space.
        const PulsePort& port = s.ports[s.frames[i.frame].port];
        if (port.kind == PortKind::Drive) qubits.push_back(port.qubit);
    }
    // std::unique drops neighbouring duplicates, so the sort must come first. It also fixes the
    // digit order: the lowest qubit number is the least significant digit of a state index.
    std::sort(qubits.begin(), qubits.end());
    qubits.erase(std::unique(qubits.begin(), qubits.end()), qubits.end());
    const std::size_t n = qubits.size();
    const std::size_t levels = device.levels;
    std::size_t d = 1;
    for (std::size_t j = 0; j < n; ++j) d *= levels;
    // Digit j of the state index in base levels: with three levels, state 5 has digit 0 equal to 2
    // and digit 1 equal to 1.
    auto level = [&](std::size_t k, std::size_t j) {
        for (std::size_t i = 0; i < j; ++i) k /= levels;
        return k % levels;
    };
    // A qubit that is not in the list gets the index n. For k < d, level(k, n) is 0, so a coupling
    // to such a qubit adds nothing to the energies.
    auto index_of = [&](std::uint32_t q) { return std::size_t(std::find(qubits.begin(), qubits.end(), q) - qubits.begin()); };
    const double dt = s.dt_ns;
    // The static part: anharmonicity and ZZ.
    std::vector<double> fixed(d, 0.0);
    for (std::size_t j = 0; j < n; ++j) {
        const double alpha = two_pi * 1e-9 * device.qubits.at(qubits[j]).anharmonicity_hz;
        for (std::size_t k = 0; k < d; ++k) {
            const double m = double(level(k, j));
            // Levels 0, 1 and 2 get 0, 0 and alpha, so the term matters just when the third level
            // is kept.
            if (levels == 3) fixed[k] += alpha / 2 * m * (m - 1);
        }
    }
    for (const QubitCoupling& c : device.couplings) {
        const double zeta = two_pi * 1e-9 * c.zz_hz;
        for (std::size_t k = 0; k < d; ++k) fixed[k] += zeta * double(level(k, index_of(c.a)) * level(k, index_of(c.b)));
    }
    // Jumps: √γ1·a and √κ·N per qubit.
    std::vector<Matrix> jumps;
    for (std::size_t j = 0; j < n; ++j) {
        const PulseQubit& p = device.qubits.at(qubits[j]);
        const double g1 = p.t1_ns ? 1.0 / *p.t1_ns : 0.0;
        // The number jump damps the coherence of levels 0 and 1 at kappa/2, on top of g1/2 from
        // relaxation. With T1 = 1000 and T2 = 800, kappa is 2 · (0.00125 − 0.0005) = 0.0015, and
        // 0.00075 + 0.0005 gives back 1/800. The clamp keeps the square root real when T2 reaches
        // 2·T1.
        const double kappa = p.t2_ns ? 2.0 * std::max(0.0, 1.0 / *p.t2_ns - (p.t1_ns ? 0.5 / *p.t1_ns : 0.0)) : 0.0;
        Matrix lower(d * d), number(d * d);
        // place is levels^j, so subtracting it from a state index lowers digit j by one and leaves
        // the other digits alone.
        std::size_t place = 1;
        for (std::size_t i = 0; i < j; ++i) place *= levels;
        for (std::size_t k = 0; k < d; ++k) {
            const double m = double(level(k, j));
            if (m >= 1) lower[(k - place) * d + k] = std::sqrt(g1 * m);
            number[k * d + k] = std::sqrt(kappa) * m;
        }
        // Zero rates add no jump, so a device without decay leaves the list empty and takes the
        // cheaper unitary route.
        if (g1 > 0) jumps.push_back(lower);
        if (kappa > 0) jumps.push_back(number);
    }
    const bool dissipative = !jumps.empty();
    Matrix rho(d * d);
    rho[0] = 1.0;
    // Within one call d, dt and the jumps are fixed, so H alone decides the propagator and can
    // serve as its key. The match is exact to the last bit; a rounding difference just costs a new
    // exponential.
    std::map<std::vector<double>, Matrix> cache;
    for (std::uint64_t sample = 0; sample < s.duration; ++sample) {
        std::vector<C> omega(n, 0.0);
        std::vector<double> detuning(n, 0.0);
        for (const PulseInstruction& i : s.instructions) {
            if (i.kind != InstructionKind::Play) continue;
            const PulsePort& port = s.ports[s.frames[i.frame].port];
            if (port.kind != PortKind::Drive) continue;
            const auto& w = s.waveforms[i.waveform].samples;
            if (sample < i.start || sample >= i.start + w.size()) continue;
            const std::size_t j = index_of(port.qubit);
            const double fq = device.qubits.at(port.qubit).frequency_hz;
            // Hz times ns times 1e-9 gives cycles. The tone's cycles since the play began are
            // added to its carrier, and the qubit's own turns since sample 0 are taken off, which
            // leaves the phase seen in the qubit's frame.
            const double cycles = i.carrier + double(sample - i.start) * i.frequency_hz * dt * 1e-9 - double(sample) * fq * dt * 1e-9;
            // Whole turns are dropped before scaling to radians to keep the angle small: 12.25
            // cycles become 0.25, or π/2.
            const double theta = two_pi * (cycles - std::floor(cycles)) + i.phase;
            omega[j] += C(w[sample - i.start].re, w[sample - i.start].im) * std::exp(C(0, theta));
            // Amplitudes of overlapping plays add up while the detuning is overwritten, so plays
            // that overlap on one qubit must share a frequency.
            detuning[j] = two_pi * 1e-9 * (i.frequency_hz - fq);
        }
        Matrix h(d * d);
        for (std::size_t k = 0; k < d; ++k) {
            double e = fixed[k];
            for (std::size_t j = 0; j < n; ++j) e -= double(level(k, j)) * detuning[j];
            h[k * d + k] = e;
        }
        for (std::size_t j = 0; j < n; ++j) {
            // At rabi_hz = 5e7 and amplitude 1, a is about 0.157 per ns. Over 10 ns that makes
            // π/2, which takes level 0 fully to level 1 in a two-level qubit.
            const C a = two_pi * 1e-9 * device.qubits.at(qubits[j]).rabi_hz * 0.5 * omega[j];
            std::size_t place = 1;
            for (std::size_t i = 0; i < j; ++i) place *= levels;
            for (std::size_t k = 0; k < d; ++k) {
                const double m = double(level(k, j));
                if (m < 1) continue;
                // The two mirrored entries are conjugates, which keeps H Hermitian as unitary_of
                // requires.
                h[(k - place) * d + k] += a * std::sqrt(m);
                h[k * d + (k - place)] += std::conj(a) * std::sqrt(m);
            }
        }
        // The key is split into real numbers because std::map needs an ordering, which
        // std::complex does not have.
        std::vector<double> key;
        for (const C& v : h) {
            key.push_back(v.real());
            key.push_back(v.imag());
        }
        if (!dissipative) {
            auto it = cache.find(key);
            if (it == cache.end()) it = cache.emplace(key, unitary_of(h, d, dt)).first;
            const Matrix& u = it->second;
            Matrix udag(d * d);
            for (std::size_t i = 0; i < d; ++i)
                for (std::size_t j = 0; j < d; ++j) udag[i * d + j] = std::conj(u[j * d + i]);
            rho = multiply(multiply(u, rho, d), udag, d);
        } else {
            auto it = cache.find(key);
            if (it == cache.end()) {
                const std::size_t dd = d * d;
                // The superoperator has d⁴ entries: two qubits at three levels give d = 9, dd = 81
                // and 6561 entries.
                Matrix sup(dd * dd);
                // vec row-major: A·ρ·B is (A ⊗ Bᵀ) on vec(ρ).
                auto add = [&](const Matrix& a, const Matrix& b, C factor) {
                    for (std::size_t i = 0; i < d; ++i)
                        for (std::size_t k = 0; k < d; ++k) {
                            if (a[i * d + k] == C(0)) continue;
                            for (std::size_t j = 0; j < d; ++j)
                                for (std::size_t l = 0; l < d; ++l) {
                                    if (b[l * d + j] == C(0)) continue;
                                    sup[(i * d + j) * dd + (k * d + l)] += factor * a[i * d + k] * b[l * d + j];
                                }
                        }
                };
                Matrix id(d * d);
                for (std::size_t k = 0; k < d; ++k) id[k * d + k] = 1.0;
                // These two terms are the commutator, −i(Hρ − ρH).
                add(h, id, C(0, -1));
                add(id, h, C(0, 1));
                for (const Matrix& l : jumps) {
                    Matrix ldag(d * d);
                    for (std::size_t i = 0; i < d; ++i)
                        for (std::size_t j = 0; j < d; ++j) ldag[i * d + j] = std::conj(l[j * d + i]);
                    const Matrix ll = multiply(ldag, l, d);
                    // With the two halves below, each jump adds LρL† − ½(L†Lρ + ρL†L), whose trace
                    // is zero, so the populations keep their sum.
                    add(l, ldag, 1.0);
                    add(ll, id, -0.5);
                    add(id, ll, -0.5);
                }
                for (C& v : sup) v *= dt;
                it = cache.emplace(key, pade_exp(std::move(sup), dd)).first;
            }
            const Matrix& e = it->second;
            const std::size_t dd = d * d;
            // Each output entry reads the whole of rho, so the result needs its own buffer.
            Matrix next(dd);
            for (std::size_t i = 0; i < dd; ++i) {
                C sum = 0;
                for (std::size_t k = 0; k < dd; ++k) sum += e[i * dd + k] * rho[k];
                next[i] = sum;
            }
            rho = std::move(next);
        }
        // Back to each qubit's own frame.
        for (std::size_t k = 0; k < d; ++k) {
            for (std::size_t l = 0; l < d; ++l) {
                // The diagonal term −m·detuning in H turned this entry by +(m_k −
                // m_l)·detuning·dt, and the phase here takes that off again. It must happen after
                // each sample, since the next theta is computed in the qubit's frame. Populations
                // have k = l and do not change.
                double phase = 0;
                for (std::size_t j = 0; j < n; ++j) phase -= (double(level(k, j)) - double(level(l, j))) * detuning[j] * dt;
                rho[k * d + l] *= std::exp(C(0, phase));
            }
        }
    }
    std::vector<double> out(d);
    for (std::size_t k = 0; k < d; ++k) out[k] = rho[k * d + k].real();
    return out;
}

}  // namespace vop::pulse::reference
