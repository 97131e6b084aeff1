/*
 * Builds the numerical model of a schedule on its qubits and reads results out of a density matrix
 * laid out the same way. build_transmon_model picks the simulated qubits, validates their
 * parameters, sorts the plays into per-qubit segments, then fills the energies, decay rates and
 * the bounds that size the integration. Everything is indexed by a qubit's position in the
 * ascending list model.qubits, not by its number. PlayCursor steps through the sorted segments
 * sample by sample, and the closing functions sum the matrix diagonal by qubit levels.
 */
#include "pulse/model.hpp"

#include <algorithm>
#include <cmath>
#include <set>

#include "core/saturating.hpp"

namespace vop::pulse {

namespace {

std::string n(double v) { return number_text(v); }
std::string u(std::uint64_t v) { return std::to_string(v); }

}  // namespace

Result<TransmonModel> build_transmon_model(const PulseSchedule& schedule, const PulseDevice& device) {
    TransmonModel model;
    const std::uint64_t levels = device.levels;
    if (levels != 2 && levels != 3) return fail(u(levels) + " levels; the simulator keeps 2 or 3");
    model.levels = levels;

    std::set<std::uint32_t> simulated;
    for (const PulseInstruction& i : schedule.instructions) {
        const PulsePort& port = schedule.ports[schedule.frames[i.frame].port];
        // Any instruction on a drive port brings its qubit in, so one that only delays is still
        // simulated and decays. An acquire port counts only when it captures.
        if (port.kind == PortKind::Drive || (port.kind == PortKind::Acquire && i.kind == InstructionKind::Capture)) {
            simulated.insert(port.qubit);
        }
    }
    model.qubits.assign(simulated.begin(), simulated.end());
    const std::size_t count = model.qubits.size();
    {
        std::uint64_t dim = 1;
        bool over = false;
        std::string size;
        for (std::size_t j = 0; j < count; ++j) {
            // Tested before multiplying, so the product cannot wrap: 3^40 still fits in 64 bits
            // and 3^41 does not.
            if (dim > UINT64_MAX / levels) {
                over = true;
                break;
            }
            dim *= levels;
        }
        if (over || dim >= 17) {
            // Past 64 bits the size is written as a power.
            size = over ? u(levels) + "^" + u(count) : u(dim);
            return fail(u(count) + " qubits at " + u(levels) + " levels is a space of " + size +
                        "; the simulator holds at most " + u(kMaxDimension));
        }
        model.dim = dim;
    }
    const std::uint64_t dim = model.dim;
    // Points into the device's map, in the order of model.qubits; valid only while the device is
    // unchanged.
    std::vector<const PulseQubit*> params;
    for (std::uint32_t q : model.qubits) {
        auto it = device.qubits.find(q);
        if (it == device.qubits.end()) return fail("qubit " + u(q) + " has no parameters in the device");
        params.push_back(&it->second);
    }
    for (std::size_t j = 0; j < count; ++j) {
        const PulseQubit& p = *params[j];
        const std::string q = u(model.qubits[j]);
        if (!(std::isfinite(p.frequency_hz) && p.frequency_hz > 0.0) || !(std::isfinite(p.rabi_hz) && !(p.rabi_hz < 0.0)) ||
            !std::isfinite(p.anharmonicity_hz)) {
            return fail("qubit " + q + ": its frequency is positive and its Rabi frequency and anharmonicity finite");
        }
        if (p.t1_ns && !(std::isfinite(*p.t1_ns) && *p.t1_ns > 0.0)) return fail("qubit " + q + ": T1 is a positive time");
        if (p.t2_ns && !(std::isfinite(*p.t2_ns) && *p.t2_ns > 0.0)) return fail("qubit " + q + ": T2 is a positive time");
        // T1 decay alone already limits T2 to 2·T1; a longer T2 would call for a negative
        // dephasing rate below.
        if (p.t1_ns && p.t2_ns && *p.t2_ns > 2.0 * *p.t1_ns) {
            return fail("qubit " + q + ": T2 (" + n(*p.t2_ns) + " ns) is at most 2·T1 (" + n(2.0 * *p.t1_ns) + " ns)");
        }
    }
    // Binary search, valid because model.qubits was filled from a set and is therefore sorted
    // without duplicates.
    auto position = [&](std::uint32_t q) -> std::optional<std::size_t> {
        auto it = std::lower_bound(model.qubits.begin(), model.qubits.end(), q);
        if (it == model.qubits.end() || *it != q) return std::nullopt;
        return static_cast<std::size_t>(it - model.qubits.begin());
    };

    model.plays.assign(count, {});
    for (std::size_t index = 0; index < schedule.instructions.size(); ++index) {
        const PulseInstruction& i = schedule.instructions[index];
        const PulseFrame& frame = schedule.frames[i.frame];
        const PulsePort& port = schedule.ports[frame.port];
        auto j = position(port.qubit);
        if (!j) continue;
        if (i.kind == InstructionKind::Capture && port.kind == PortKind::Acquire) {
            for (const Capture& c : model.captures) {
                if (c.qubit == port.qubit) {
                    return fail("a second capture of qubit " + u(port.qubit) + " (at sample " + u(i.start) +
                                ", after one at " + u(c.start) +
                                "): a capture ends its qubit's schedule here, since the readout's back-action is not "
                                "modelled");
                }
            }
            model.captures.push_back({index, port.qubit, i.start});
        } else if (i.kind == InstructionKind::Play && port.kind == PortKind::Drive) {
            const PulseQubit& p = *params[*j];
            const double d = i.frequency_hz - p.frequency_hz;
            if (std::fabs(d) > 1e9) {
                return fail(frame.name + " plays at " + n(i.frequency_hz) + " Hz, " + n(d / 1e6) + " MHz from qubit " +
                            u(port.qubit) + " at " + n(p.frequency_hz) +
                            " Hz: the rotating-wave model holds within 1000 MHz");
            }
            PlaySegment seg;
            seg.start = i.start;
            seg.end = i.start + schedule.waveforms[i.waveform].samples.size();
            seg.waveform = i.waveform;
            seg.phase = i.phase;
            // Phases here count in turns. The qubit's own phase at the start is taken from the
            // frame's carrier and the result wrapped to a fraction of a turn. At 5 GHz and dt =
            // 0.5 ns, sample 3 is 7.5 turns, fraction 0.5; a carrier of 0.25 gives -0.25, wrapped
            // to 0.75.
            const double own = (p.frequency_hz * (schedule.dt_ns * 1e-9)) * static_cast<double>(i.start);
            const double own_frac = own - std::floor(own);
            const double offset = i.carrier - own_frac;
            seg.carrier_offset = offset - std::floor(offset);
            // In turns per sample: 5 MHz of detuning at dt = 0.5 ns is 0.0025.
            seg.detuning_per_sample = d * (schedule.dt_ns * 1e-9);
            seg.detuning = angular(d);
            seg.frequency = i.frequency_hz;
            model.plays[*j].push_back(seg);
        }
    }
    for (std::size_t j = 0; j < count; ++j) {
        auto& segs = model.plays[j];
        // PlayCursor and the overlap checks below rely on ascending starts.
        std::stable_sort(segs.begin(), segs.end(), [](const PlaySegment& a, const PlaySegment& b) {
            return a.start != b.start ? a.start < b.start : a.end < b.end;
        });
        const std::string q = u(model.qubits[j]);
        auto clash = [&](double f1, double f2, std::uint64_t from) {
            return fail("two frames at " + n(f1) + " Hz and " + n(f2) + " Hz drive qubit " + q + " at once (from sample " +
                        u(from) + "): the simulator takes one tone on a qubit at a time");
        };
        // Overlap is allowed at exactly equal frequencies, where the drives add. Ends are
        // exclusive, so a play may start on the sample where another ends.
        for (std::size_t k = 0; k + 1 < segs.size(); ++k) {
            if (segs[k + 1].start < segs[k].end && segs[k].frequency != segs[k + 1].frequency) {
                return clash(segs[k].frequency, segs[k + 1].frequency, segs[k + 1].start);
            }
        }
        if (!segs.empty()) {
            // Neighbours alone miss an overlap with an earlier, longer play: in [0,100) at f1,
            // [10,20) at f1, [50,60) at f2 the last clashes with the first. So each play is also
            // compared with the one reaching furthest so far.
            std::size_t kept = 0;
            for (std::size_t s = 1; s < segs.size(); ++s) {
                if (segs[s].start < segs[kept].end && segs[kept].frequency != segs[s].frequency) {
                    return clash(segs[kept].frequency, segs[s].frequency, segs[s].start);
                }
                if (segs[s].end > segs[kept].end) kept = s;
            }
        }
        for (const Capture& c : model.captures) {
            if (c.qubit != model.qubits[j]) continue;
            for (const PlaySegment& s : segs) {
                // A play may end exactly where the capture starts, because its end is exclusive.
                if (s.end > c.start) {
                    return fail("a play on qubit " + q + " that ends at sample " + u(s.end) + ", after its capture at " +
                                u(c.start) +
                                ": a capture ends its qubit's schedule here, since the readout's back-action is not "
                                "modelled");
                }
            }
        }
    }

    // Digit j of basis state k is the level of the qubit at position j, with position 0 least
    // significant. At three levels k = 5 has digits 2 and 1.
    model.digits.assign(dim * count, 0);
    for (std::uint64_t k = 0; k < dim; ++k) {
        std::uint64_t rest = k;
        for (std::size_t j = 0; j < count; ++j) {
            model.digits[k * count + j] = rest % levels;
            rest /= levels;
        }
    }
    for (std::size_t j = 0; j < count; ++j) model.drive_scales.push_back(angular(params[j]->rabi_hz));

    model.energies.assign(dim, 0.0);
    // The anharmonic shift is (alpha/2)·m(m - 1), which is zero for levels 0 and 1 and alpha for
    // level 2, so two-level models skip it. The bound grows by |alpha|, the largest shift of one
    // qubit.
    if (levels == 3) {
        for (std::size_t j = 0; j < count; ++j) {
            const double alpha = angular(params[j]->anharmonicity_hz);
            if (alpha == 0.0) continue;
            for (std::uint64_t k = 0; k < dim; ++k) {
                const std::uint64_t m = model.digit(k, j);
                model.energies[k] += (alpha / 2) * static_cast<double>(m * (m - (m > 0 ? 1 : 0)));
            }
            model.drift_bound += std::fabs(alpha);
        }
    }
    // The rate is checked before the skip, so a non-finite one is refused even for a coupling
    // outside the simulated qubits. A kept coupling shifts a state by zeta times both levels: zeta
    // for 1 and 1, 4·zeta for 2 and 2, which is why the bound takes (levels - 1) squared.
    for (const QubitCoupling& c : device.couplings) {
        if (!std::isfinite(c.zz_hz)) return fail("the coupling of " + u(c.a) + " and " + u(c.b) + " is a finite rate");
        auto ja = position(c.a);
        auto jb = position(c.b);
        if (!ja || !jb) continue;
        if (c.a == c.b) return fail("a coupling of qubit " + u(c.a) + " with itself");
        const double zeta = angular(c.zz_hz);
        for (std::uint64_t k = 0; k < dim; ++k) {
            model.energies[k] += zeta * static_cast<double>(model.digit(k, *ja) * model.digit(k, *jb));
        }
        model.drift_bound += static_cast<double>((levels - 1) * (levels - 1)) * std::fabs(zeta);
    }

    model.coherence_decay.assign(dim * dim, 0.0);
    for (std::size_t j = 0; j < count; ++j) {
        const PulseQubit& p = *params[j];
        const double gamma1 = p.t1_ns ? 1.0 / *p.t1_ns : 0.0;
        double kappa = 0.0;
        if (p.t2_ns) {
            // Dephasing is what 1/T2 leaves after T1's share of 1/(2·T1). With both at 100 ns,
            // pure is 0.005 and kappa 0.01. At T2 = 2·T1 nothing remains, and the max absorbs a
            // rounding error below zero.
            const double pure = 1.0 / *p.t2_ns - (p.t1_ns ? 1.0 / (2.0 * *p.t1_ns) : 0.0);
            kappa = 2.0 * std::max(0.0, pure);
        }
        // place is levels^j, so subtracting it lowers digit j by one: at three levels and j = 1,
        // state 5 (2, 1) goes to 2 (2, 0). The m >= 1 test keeps the subtraction from borrowing
        // from other digits.
        std::uint64_t place = 1;
        for (std::size_t i = 0; i < j; ++i) place *= levels;
        if (gamma1 > 0.0) {
            std::vector<LoweringTerm> list;
            for (std::uint64_t k = 0; k < dim; ++k) {
                const std::uint64_t m = model.digit(k, j);
                if (m >= 1) list.push_back({k - place, k, std::sqrt(gamma1 * static_cast<double>(m))});
            }
            // Only qubits with a T1 add a list, so an index into lowerings is not a qubit
            // position.
            model.lowerings.push_back(std::move(list));
            model.dissipation_bound += gamma1 * static_cast<double>(levels - 1);
        }
        model.dissipation_bound += kappa * static_cast<double>((levels - 1) * (levels - 1));
        for (std::uint64_t l = 0; l < dim; ++l) {
            const double nl = static_cast<double>(model.digit(l, j));
            for (std::uint64_t m = 0; m < dim; ++m) {
                const double nm = static_cast<double>(model.digit(m, j));
                const double diff = nl - nm;
                // Rate for matrix element (l, m), summed over qubits. Between levels 0 and 1 it is
                // -(gamma1 + kappa)/2, which is -1/T2: for 100 ns each, -(0.01 + 0.01)/2 = -0.01.
                // On the diagonal the dephasing part vanishes and only the T1 loss remains.
                model.coherence_decay[l * dim + m] += -(gamma1 / 2) * (nl + nm) - (kappa / 2) * (diff * diff);
            }
        }
    }
    return model;
}

// Call with s never decreasing: cursors only move forward, so an earlier sample would miss its
// plays. Ended plays are dropped first, then newly started ones join unless s has already passed
// their end.
void PlayCursor::advance(const TransmonModel& model, std::uint64_t s) {
    for (std::size_t j = 0; j < cursors.size(); ++j) {
        const auto& segs = model.plays[j];
        auto& act = active[j];
        act.erase(std::remove_if(act.begin(), act.end(), [&](std::size_t p) { return segs[p].end <= s; }), act.end());
        while (cursors[j] < segs.size() && segs[cursors[j]].start <= s) {
            if (s < segs[cursors[j]].end) act.push_back(cursors[j]);
            ++cursors[j];
        }
    }
}

// requested holds positions in model.qubits, and entry i sets bit i of the outcome. Level 2 reads
// as 1, like level 1. At three levels, state 3 has digits 0 and 1, so for requested positions 1, 0
// its population goes to outcome 1.
std::vector<double> captured_distribution(const TransmonModel& model, std::span<const Element> rho,
                                          std::span<const std::size_t> requested) {
    std::vector<double> out(std::size_t{1} << requested.size(), 0.0);
    for (std::uint64_t k = 0; k < model.dim; ++k) {
        std::size_t index = 0;
        for (std::size_t i = 0; i < requested.size(); ++i) {
            if (model.digit(k, requested[i]) != 0) index |= std::size_t{1} << i;
        }
        out[index] += rho[k * model.dim + k].re;
    }
    return out;
}

std::vector<double> level2_populations(const TransmonModel& model, std::span<const Element> rho) {
    // Adding to -0.0 leaves any value unchanged, the sign of a zero included. Two-level models
    // have no digit 2, so their entries are set to plain 0.0 below.
    std::vector<double> out(model.count(), -0.0);
    for (std::size_t j = 0; j < model.count(); ++j) {
        for (std::uint64_t k = 0; k < model.dim; ++k) {
            if (model.digit(k, j) == 2) out[j] += rho[k * model.dim + k].re;
        }
        if (model.levels == 2) out[j] = 0.0;
    }
    return out;
}

// Sums the real parts of the diagonal only; rho must hold dim × dim elements.
double trace(std::span<const Element> rho, std::uint64_t dim) {
    double t = -0.0;
    for (std::uint64_t k = 0; k < dim; ++k) t += rho[k * dim + k].re;
    return t;
}

}  // namespace vop::pulse
