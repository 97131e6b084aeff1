/*
 * Turns a JSON request into a PulseJob ready to integrate, or into the first refusal met.
 * read_pulse_job drives it: members, options, program, device and transmon model are settled in
 * that order, each resting on the one before. sample_norms then walks the schedule once and groups
 * its samples by the size of their generator, and integration_bound prices a trial number of
 * substeps from those groups without walking the samples again. The count that is kept fixes the
 * steps, which substep_work weighs against kMaxWork.
 */
#include "pulse/job.hpp"

#include <cmath>
#include <map>

#include "core/double_text.hpp"
#include "core/saturating.hpp"
#include "pulse/reader/program.hpp"
#include "qasm/unroll/coded_message.hpp"

namespace vop::pulse {

namespace {

Error coded(const char* code, std::string message) { return fail(qasm::with_code(code, std::move(message))); }

std::string e3(double v) { return double_exponent_text(v, 3); }

}  // namespace

// Tests for an object itself, so it can be called without read_pulse_job. Of the options only the
// ports and sample period reach the reader; levels and tolerance play no part in parsing.
Result<std::pair<std::string, PulseSchedule>> read_job_program(const Json& request, const PulseOptions& options,
                                                              std::uint64_t budget) {
    auto it = request.is_object() ? request.find("qasm") : request.end();
    if (!request.is_object() || it == request.end() || !it->is_string()) {
        return coded("J001", "a job needs \"qasm\": a pulse program (OpenPulse calibrations on physical qubits)");
    }
    std::string text = it->get<std::string>();
    PulseReaderContext context{options.ports, options.dt_ns, budget};
    auto read = read_pulse_program(text, context);
    if (!read) {
        const Diagnostic& d = read.diagnostic();
        std::string message = d.position ? "line " + std::to_string(d.position->line) + ": " + d.message : d.message;
        return fail(message + " [" + std::string(d.code) + "]");
    }
    return std::make_pair(std::move(text), std::move(*read));
}

// Bounds the generator at each sample. The Hamiltonian part is the drift plus, per driven qubit,
// (levels - 1) times the detuning and sqrt(levels - 1) times drive scale times amplitude; it is
// doubled because a commutator acts from both sides. With 2 levels, no drift or decay, detuning
// 0.1, scale 0.2 and amplitude 0.5, the sum is 0.2 and the norm 0.4.
NormGroups sample_norms(const TransmonModel& model, const PulseSchedule& schedule) {
    std::map<double, std::uint64_t> counts;
    PlayCursor cursor(model.count());
    const double l1 = static_cast<double>(model.levels - 1);
    const double root = std::sqrt(l1);
    for (std::uint64_t s = 0; s < schedule.duration; ++s) {
        // Must precede the reads below: it leaves only plays with start <= s < end active, which
        // keeps s - seg.start inside the waveform.
        cursor.advance(model, s);
        double sum = 0.0;
        for (std::size_t j = 0; j < model.count(); ++j) {
            if (cursor.active[j].empty()) continue;
            double d = 0.0, a = 0.0;
            for (std::size_t p : cursor.active[j]) {
                const PlaySegment& seg = model.plays[j][p];
                const double det = std::fabs(seg.detuning);
                // Overlapping plays on one qubit share a frequency, since the model refuses
                // others, so the detuning is taken once while the amplitudes add.
                if (!std::isnan(det) && det > d) d = det;
                const Sample& w = schedule.waveforms[seg.waveform].samples[s - seg.start];
                a += std::sqrt(w.re * w.re + w.im * w.im);
            }
            sum += l1 * d + root * model.drive_scales[j] * a;
        }
        const double n = 2.0 * (model.drift_bound + sum) + 2.0 * model.dissipation_bound;
        ++counts[n];
    }
    NormGroups out;
    // Equal norms share a map key, so a flat pulse of 1000 samples is one group of 1000. Keys
    // ascend, which makes the last group the maximum; a schedule of no samples leaves it 0.
    for (const auto& [value, count] : counts) out.groups.push_back({value, count});
    if (!out.groups.empty()) out.max = out.groups.back().first;
    return out;
}

std::pair<double, double> integration_bound(const NormGroups& norms, double dt_ns, std::uint64_t samples,
                                            std::uint64_t dimension, std::uint64_t substeps) {
    const double s = static_cast<double>(substeps);
    const double h = dt_ns / s;
    double total = -0.0;
    for (const auto& [norm, count] : norms.groups) {
        // The first term the series drops is x^13/13!, and dividing by 1 - x/14 covers the rest of
        // the tail as a geometric series. For x = 0.5 that is about 2.0e-14 a step, or 2.0e-10
        // over 10000 steps. It needs x below 14; read_pulse_job keeps it to at most 1.
        const double x = h * norm;
        double term = 1.0;
        for (int k = 1; k <= 13; ++k) term = term * (x / k);
        total += term / (1.0 - x / 14.0) * (static_cast<double>(count) * s);
    }
    // Step errors compound, and e^t - 1 stays below t(1 + t) for t up to 1. Past that the bound is
    // infinite, so no tolerance accepts it.
    const double truncation = total <= 1.0 ? total * (1.0 + total) : INFINITY;
    const double d = static_cast<double>(dimension);
    // The last factor is 2^-53, the unit roundoff of a double. The estimate grows linearly with
    // the substeps: dimension 2 and 1000 steps give about 1.7e-11.
    const double rounding = (d + 4.0) * (s * static_cast<double>(samples) * 13.0 * d) * 1.1102230246251565e-16;
    return {truncation, rounding};
}

// Two qubits at 2 levels, both with T1, cost 12 × (16 × 11 + 4 + 4) = 2208. The plain d * d cannot
// overflow, as the model keeps d to 16.
std::uint64_t substep_work(const TransmonModel& model) {
    const std::uint64_t d = model.dim;
    std::uint64_t inner = sat_mul(d * d, 4 * model.count() + 3);
    for (const auto& list : model.lowerings) inner = sat_add(inner, sat_mul(list.size(), list.size()));
    return sat_mul(12, inner);
}

Result<PulseJob> read_pulse_job(const Json& request, std::uint64_t budget) {
    if (!request.is_object()) return coded("J001", "a job is a JSON object");
    static constexpr const char* members[] = {"qasm",   "shots",  "seed",    "pulse",   "target",
                                              "verdict", "method", "dry_run", "contract"};
    // An unknown member is refused rather than ignored, so a setting meant for another method
    // cannot silently have no effect.
    for (const auto& [key, value] : request.items()) {
        bool known = false;
        for (const char* m : members) known = known || key == m;
        if (!known) {
            return coded("J040", "\"" + key +
                                     "\": a pulse run takes qasm, shots, seed, pulse and target; observables, "
                                     "amplitudes, noise, compile, repair, intent and mitigate belong to the circuit "
                                     "methods (its decay comes from T1 and T2)");
        }
    }
    // Unlike shots and seed, a null is refused here. The value itself is not stored in the job.
    if (auto v = request.find("verdict"); v != request.end() && !v->is_boolean()) {
        return coded("J040", "\"verdict\" is true or false; a pulse run always carries its verdict");
    }
    auto options = read_pulse_options(request);
    if (!options) return std::move(options).take_error();
    auto program = read_job_program(request, *options, budget);
    if (!program) return std::move(program).take_error();
    PulseJob job;
    job.program = std::move(program->first);
    job.schedule = std::move(program->second);
    const PulseSchedule& schedule = job.schedule;
    if (schedule.instructions.empty()) {
        return coded("J040", "the schedule plays nothing: a pulse run needs a calibration that plays, delays or "
                             "captures on a frame");
    }
    auto settled = pulse_qubits_from_target(schedule, *options, request);
    if (!settled) return std::move(settled).take_error();
    job.device = std::move(settled->device);
    job.description = std::move(settled->description);
    job.target = std::move(settled->target);
    auto model = build_transmon_model(schedule, job.device);
    if (!model) return coded("J040", model.error());

    const NormGroups norms = sample_norms(*model, schedule);
    const double dt = options->dt_ns;
    const std::uint64_t n_samples = schedule.duration;
    const double tolerance = options->tolerance;
    const double m = norms.max;
    auto bound = [&](std::uint64_t s) { return integration_bound(norms, dt, n_samples, model->dim, s); };
    std::uint64_t s = 0;
    if (options->substeps) {
        s = *options->substeps;
        const double step = dt / static_cast<double>(s);
        // A requested count is never adjusted, only accepted or refused. With a norm of 30 per ns
        // and dt = 0.5 ns, one substep gives 15, and the message asks for at least 15. The clamp
        // comes before the cast because converting an out-of-range double is undefined.
        if (m * step > 1.0) {
            const double need = std::ceil(m * dt);
            const std::uint64_t least = std::max<std::uint64_t>(1, need > 4294967295.0 ? 4294967295ULL : static_cast<std::uint64_t>(need));
            return coded("J041", std::to_string(s) + " substeps: a step of " + number_text(step) +
                                     " ns against the generator's norm, up to " + number_text(m) + " per ns, is " +
                                     number_text(m * step) +
                                     " > 1, where the series' bound is not stated; take at least " + std::to_string(least) +
                                     " substeps, or leave them to the plan");
        }
    } else {
        // Starts where step times norm is at most 0.5: a norm of 10 per ns at dt = 0.5 ns gives 10
        // substeps. The negated test below also refuses NaN and keeps the later cast in range.
        const double start = std::ceil(2.0 * m * dt);
        if (!(start <= 4096.0)) {
            return coded("J041", "the samples' norm, up to " + number_text(m) + " per ns, needs more than 4096 substeps of dt = " +
                                     number_text(dt) + " ns");
        }
        s = std::max<std::uint64_t>(1, static_cast<std::uint64_t>(start));
        while (s < 4096 && bound(s).first > tolerance / 2) s = std::min<std::uint64_t>(2 * s, 4096);
    }
    auto [truncation, rounding] = bound(s);
    if (!(truncation + rounding <= tolerance)) {
        std::string hint;
        // Scans larger counts at a stride, so the hint is a count that works, not necessarily the
        // least: from 64 the stride is 63 and 127 is tried first.
        const std::uint64_t step = std::max<std::uint64_t>(1, (4096 - s) / 64);
        for (std::uint64_t t = s + step; t <= 4096 && s < 4096; t += step) {
            auto [tb, re] = bound(t);
            if (tb + re <= tolerance) {
                hint = std::to_string(t) + " substeps meet it";
                break;
            }
        }
        // Rounding only grows with more substeps, so once it alone exceeds the tolerance no larger
        // count can help.
        if (hint.empty() && rounding > tolerance) {
            hint = "rounding alone over " + std::to_string(sat_mul(s, n_samples)) + " steps is estimated at " + e3(rounding) +
                   ": shorten the schedule or loosen the tolerance";
        }
        if (hint.empty()) hint = "no number of substeps meets it in double precision: shorten the schedule or loosen the tolerance";
        return coded("J041", std::to_string(s) + " substeps of dt = " + number_text(dt) + " ns over " +
                                 std::to_string(n_samples) + " samples bound the error at " + e3(truncation) +
                                 " with rounding estimated at " + e3(rounding) + ", past the tolerance " +
                                 number_text(tolerance) + "; " + hint);
    }
    // Both products saturate, so an overflowing schedule lands above kMaxWork instead of wrapping
    // to a small figure.
    const std::uint64_t steps = sat_mul(n_samples, s);
    const std::uint64_t work = sat_mul(steps, substep_work(*model));
    if (work > kMaxWork) {
        return coded("J040", "the schedule is " + std::to_string(steps) + " steps on a space of " + std::to_string(model->dim) +
                                 ", about " + std::to_string(work) + " multiply-adds; the simulator takes at most " +
                                 std::to_string(kMaxWork));
    }
    PulseIntegration& in = job.integration;
    in.qubits = model->qubits;
    in.levels = options->levels;
    in.dimension = model->dim;
    in.samples = n_samples;
    in.dt_ns = dt;
    in.step_ns = dt / static_cast<double>(s);
    in.steps = steps;
    in.norm_max = m;
    in.truncation_bound = truncation;
    in.rounding_estimate = rounding;
    in.tolerance = tolerance;
    in.work = work;
    in.substeps = static_cast<std::uint32_t>(s);
    in.order = kSeriesOrder;

    // A null counts as absent and keeps the default, here and for the seed.
    if (auto v = request.find("shots"); v != request.end() && !v->is_null()) {
        auto shots = whole_json_number(*v);
        if (!shots || *shots > 1000000) return coded("J005", "shots is a whole number of at most 1000000");
        job.shots = *shots;
    }
    if (auto v = request.find("seed"); v != request.end() && !v->is_null()) {
        auto seed = whole_json_number(*v);
        if (!seed) return coded("J040", "seed is a whole number");
        job.seed = *seed;
    }
    return job;
}

}  // namespace vop::pulse
