/*
 * Integrates the density matrix of the driven qubits through a schedule, sample by sample,
 * starting from the state with every qubit at level 0. For each sample it builds a sparse
 * Hamiltonian from the active drive segments and static energies, holds it constant over the
 * substeps, and advances the matrix by a truncated Taylor series that includes the loss terms.
 * Detuned drives are handled in a shifted frame that is undone at the end of the sample.
 * Reordering the floating-point operations can change the last bits of the result, and
 * check_pulse_job compares results bit for bit.
 */
#include "pulse/propagate.hpp"

#include <cmath>

#include "core/portable_math.hpp"

namespace vop::pulse {

namespace {

struct Entry {
    std::uint64_t row = 0;
    std::uint64_t col = 0;
    double re = 0;
    double im = 0;
};

}  // namespace

// The matrix is handed to reading as it stands at the start of the requested sample, before that
// sample's drive acts. Requested samples must be strictly ascending, because the list advances
// only on an exact match. The state after the last sample is the return value.
std::vector<Element> propagate(const TransmonModel& model, const PulseSchedule& schedule,
                               const PulseIntegration& integration, std::span<const std::uint64_t> read_at,
                               const SampleReading& reading) {
    const std::uint64_t d = model.dim;
    const std::size_t n = model.count();
    const std::size_t dd = static_cast<std::size_t>(d * d);
    std::vector<Element> rho(dd), sum(dd), term(dd), scratch(dd);
    rho[0] = {1.0, 0.0};
    std::vector<Entry> entries;
    entries.reserve(static_cast<std::size_t>(d * (2 * n + 1)));
    std::vector<double> detuning(n), phase(d);
    std::vector<Element> rotation(d);
    std::vector<std::uint64_t> place(n, 1);
    // Weight of each qubit's digit in a basis index. With 3 levels and two qubits the weights are
    // 1 and 3, so index 5 has digits 2 and 1, and lowering the second qubit gives index 2.
    for (std::size_t j = 1; j < n; ++j) place[j] = place[j - 1] * model.levels;
    std::vector<double> roots(model.levels);
    for (std::uint64_t m = 0; m < model.levels; ++m) roots[m] = std::sqrt(static_cast<double>(m));
    PlayCursor cursor(n);
    const double* decay = model.coherence_decay.data();
    std::size_t next_read = 0;

    for (std::uint64_t s = 0; s < integration.samples; ++s) {
        if (next_read < read_at.size() && read_at[next_read] == s) {
            reading(s, rho);
            ++next_read;
        }
        cursor.advance(model, s);
        entries.clear();
        bool phased = false;
        for (std::size_t j = 0; j < n; ++j) {
            double wr = 0.0, wi = 0.0;
            detuning[j] = 0.0;
            for (std::size_t p : cursor.active[j]) {
                const PlaySegment& seg = model.plays[j][p];
                const std::uint64_t offset = s - seg.start;
                const Sample& w = schedule.waveforms[seg.waveform].samples[offset];
                const double x = static_cast<double>(offset) * seg.detuning_per_sample + seg.carrier_offset;
                // x counts turns. Dropping whole turns first keeps the angle small and precise:
                // 3.25 turns become 0.25, or π/2, before the phase in radians is added.
                const double theta = kTwoPi * (x - std::floor(x)) + seg.phase;
                const auto [sn, cs] = portable_sincos(theta);
                wr += w.re * cs - w.im * sn;
                wi += w.re * sn + w.im * cs;
                // Overlapping segments add their waveforms but leave one detuning, the last, so
                // they need to share the same value.
                detuning[j] = seg.detuning;
            }
            // Must come before the skip below: a segment whose waveform is zero at this sample
            // still shifts the frame.
            if (detuning[j] != 0.0) phased = true;
            if (wr == 0.0 && wi == 0.0) continue;
            const double half = model.drive_scales[j] * 0.5;
            const double ar = half * wr, ai = half * wi;
            for (std::uint64_t k = 0; k < d; ++k) {
                const std::uint64_t m = model.digit(k, j);
                if (m < 1) continue;
                const std::uint64_t k2 = k - place[j];
                const double root = roots[m];
                // The two entries are complex conjugates at mirrored places, which keeps the
                // Hamiltonian Hermitian.
                entries.push_back({k2, k, ar * root, ai * root});
                entries.push_back({k, k2, ar * root, -ai * root});
            }
        }
        for (std::uint64_t k = 0; k < d; ++k) {
            double e = model.energies[k];
            // Shifts each level to the drive's frame by its digit times the detuning; the rotation
            // after the substeps reverses this.
            for (std::size_t j = 0; j < n; ++j) e -= static_cast<double>(model.digit(k, j)) * detuning[j];
            if (e != 0.0) entries.push_back({k, k, e, 0.0});
        }

        const double step = integration.step_ns;
        for (std::uint32_t sub = 0; sub < integration.substeps; ++sub) {
            sum = rho;
            term = rho;
            for (std::uint32_t k = 1; k <= kSeriesOrder; ++k) {
                // Assigns where the later parts add, so it has to come first to clear the previous
                // order.
                for (std::size_t i = 0; i < dd; ++i) scratch[i] = {decay[i] * term[i].re, decay[i] * term[i].im};
                for (const Entry& h : entries) {
                    // −i·h times a row of term, into a row of scratch.
                    const double ar = h.im, ai = -h.re;
                    Element* out = &scratch[h.row * d];
                    const Element* in = &term[h.col * d];
                    for (std::uint64_t c = 0; c < d; ++c) {
                        out[c].re += ar * in[c].re - ai * in[c].im;
                        out[c].im += ar * in[c].im + ai * in[c].re;
                    }
                    // i·term times h, down a column.
                    for (std::uint64_t r = 0; r < d; ++r) {
                        const Element t = term[r * d + h.row];
                        const double br = -t.im, bi = t.re;
                        Element& o = scratch[r * d + h.col];
                        o.re += br * h.re - bi * h.im;
                        o.im += br * h.im + bi * h.re;
                    }
                }
                // Applies L·ρ·L† for each lowering operator. Pairs are formed within one list
                // only, and real amplitudes need no conjugate.
                for (const auto& list : model.lowerings) {
                    for (const LoweringTerm& t1 : list) {
                        for (const LoweringTerm& t2 : list) {
                            const double a = t2.amplitude * t1.amplitude;
                            const Element t = term[t1.from * d + t2.from];
                            Element& o = scratch[t1.to * d + t2.to];
                            o.re += a * t.re;
                            o.im += a * t.im;
                        }
                    }
                }
                // Each order multiplies by step / k, which builds the factorial: after two orders
                // the factor is step · step / 2.
                const double factor = step / static_cast<double>(k);
                for (std::size_t i = 0; i < dd; ++i) {
                    term[i] = {scratch[i].re * factor, scratch[i].im * factor};
                    sum[i].re += term[i].re;
                    sum[i].im += term[i].im;
                }
            }
            rho.swap(sum);
        }

        if (phased) {
            for (std::uint64_t k = 0; k < d; ++k) {
                double phi = 0.0;
                for (std::size_t j = 0; j < n; ++j) {
                    const double turn = static_cast<double>(model.digit(k, j)) * (detuning[j] * schedule.dt_ns);
                    // Starting from -turn instead of subtracting from 0.0 matters only for a zero
                    // turn, where it gives negative zero.
                    phi = j == 0 ? -turn : phi - turn;
                }
                const auto [sn, cs] = portable_sincos(phi);
                rotation[k] = {cs, sn};
            }
            for (std::uint64_t k = 0; k < d; ++k) {
                for (std::uint64_t l = 0; l < d; ++l) {
                    const Element uk = rotation[k], ul = rotation[l];
                    // Multiplies element k, l by u_k times the conjugate of u_l. On the diagonal
                    // the angles cancel, so populations keep their values up to rounding.
                    const double wr = uk.re * ul.re + uk.im * ul.im;
                    const double wi = uk.im * ul.re - uk.re * ul.im;
                    Element& r = rho[k * d + l];
                    const double re = r.re * wr - r.im * wi;
                    const double im = r.re * wi + r.im * wr;
                    r = {re, im};
                }
            }
        }
    }
    return rho;
}

}  // namespace vop::pulse
