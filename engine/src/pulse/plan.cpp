/*
 * Estimates what a pulse job costs before it runs. A read job yields a plan with its memory, its
 * work and a sentence explaining the choice, or a refusal when the memory exceeds the budget. For
 * callers that also need the size of the answer, five further figures are derived from the job and
 * from that plan, so the plan has to exist first. Sums and products that can grow with the request
 * saturate, so a huge job looks too large instead of wrapping round to a small number.
 */
#include "pulse/plan.hpp"

#include <cmath>

#include "core/double_text.hpp"
#include "core/saturating.hpp"
#include "receipt/text_length.hpp"
#include "qasm/checked_read.hpp"
#include "qasm/unroll/coded_message.hpp"

namespace vop::pulse {

namespace {

constexpr std::uint64_t kMax = ~std::uint64_t{0};

// Saturates from 63 upward, since shifting a 64-bit value by 64 or more is undefined.
std::uint64_t pow2(std::uint64_t x) { return x >= 63 ? kMax : std::uint64_t{1} << x; }

// Converts without an undefined cast: negative values and NaN give 0, because the negated test
// also catches NaN, and values from 2^64 upward give the maximum.
std::uint64_t to_u64(double v) {
    if (!(v >= 0)) return 0;
    if (v > 1.8446744073709552e19) return kMax;
    return v >= 18446744073709551615.0 ? kMax : static_cast<std::uint64_t>(v);
}

}  // namespace

Result<run::Plan> plan_from_pulse_job(const PulseJob& job, std::uint64_t budget) {
    const PulseIntegration& in = job.integration;
    const PulseSchedule& s = job.schedule;
    std::uint64_t w = 0;
    for (const PulseWaveform& wave : s.waveforms) w = sat_add(w, wave.samples.size());
    const std::uint64_t d = in.dimension;
    // The estimate in bytes, with a fixed 32 MiB on top. For a dimension of 9 and 1000 samples the
    // first part is 64 · (81 + 1000) = 69184. The plain product d * d is fine because the model
    // holds the dimension to at most 16.
    std::uint64_t memory = sat_mul(64, sat_add(d * d, s.duration));
    memory = sat_add(memory, sat_mul(96, s.instructions.size()));
    memory = sat_add(memory, sat_mul(16, w));
    memory = sat_add(memory, 33554432);
    if (memory > budget) {
        // The shifts round down to whole MiB, so the two figures can read the same when the excess
        // is small.
        return fail(qasm::with_code("J005", "the pulse run takes about " + std::to_string(memory >> 20) +
                                                " MiB; a job here takes at most " + std::to_string(budget >> 20) + " MiB"));
    }
    const double duration_ns = static_cast<double>(s.duration) * in.dt_ns;
    // This text also counts towards the answer estimate, which measures its length.
    std::string why = "a pulse schedule of " + std::to_string(s.duration) + " samples (" + number_text(duration_ns) +
                      " ns) on " + format_qubit_list(in.qubits) + " at " + std::to_string(in.levels) + " levels: " +
                      std::to_string(in.steps) + " steps of " + number_text(in.step_ns) + " ns, each a series of order " +
                      std::to_string(in.order) + ", the error within " + double_exponent_text(in.truncation_bound, 3) +
                      " with rounding estimated at " + double_exponent_text(in.rounding_estimate, 3);
    return run::new_plan("pulse", std::move(why), memory, in.work, static_cast<std::uint32_t>(in.qubits.size()));
}

Result<run::Plan> plan_pulse_run(const Json& request, std::uint64_t budget) {
    auto job = read_pulse_job(request, budget);
    if (!job) return std::move(job).take_error();
    return plan_from_pulse_job(*job, budget);
}

// Sizes the answer from the outcome count c and the characters per outcome, width. Without
// captures all n qubits form the outcome; with captures on distinct qubits the k captured ones do;
// when a qubit is captured twice c stays 0 and the outcome and counts parts drop out.
AnswerEstimate answer_estimate(const PulseJob& job, const run::Plan& plan) {
    const PulseSchedule& s = job.schedule;
    const std::uint64_t n = job.integration.qubits.size();
    const std::uint64_t b = s.bits.size();
    const std::uint64_t shots = job.shots;
    std::vector<std::uint32_t> captured;
    std::vector<PulseInstruction> captures;  // the list gives its records by value
    for (const PulseInstruction& i : s.instructions) {
        if (i.kind != InstructionKind::Capture) continue;
        captures.push_back(i);
        captured.push_back(s.ports[s.frames[i.frame].port].qubit);
    }
    const std::uint64_t k = captures.size();
    std::vector<std::uint32_t> sorted = captured;
    std::sort(sorted.begin(), sorted.end());
    const bool distinct = std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end();
    std::uint64_t c = 0, width = 0;
    if (k == 0) {
        c = pow2(n);
        width = n;
    } else if (distinct) {
        c = pow2(k);
        width = std::max(b, k);
    }
    // For two qubits and no captures this is 4 · 38 + 4 · 38 = 304.
    std::uint64_t first = sat_add(sat_mul(pow2(n), n + 36), sat_mul(c, sat_add(width, 36)));
    if (c != 0 && shots != 0) {
        const std::uint64_t v = std::min<std::uint64_t>(width, 4294967295ULL);
        // The inner maximum avoids a division by zero when the width is 0, and the outer one keeps
        // at least one entry for very wide outcomes.
        const std::uint64_t m = std::max<std::uint64_t>(1, 16777216 / std::max<std::uint64_t>(v, 1));
        const std::uint64_t e = std::min({m, std::uint64_t{65536}, c, shots});
        // Total decimal digits if the shots fall evenly on e entries. With 1000 shots and e = 4
        // each count is 250, giving (2.398 + 1) · 4 = 13.6, rounded up to 14. Since e is never
        // above shots, the logarithm is not negative.
        const double digits = (std::log10(static_cast<double>(shots) / static_cast<double>(e)) + 1.0) * static_cast<double>(e);
        std::uint64_t counts = to_u64(std::ceil(digits));
        counts = sat_add(counts, sat_mul(v + 4, e));
        counts = sat_add(counts, 144);
        first = sat_add(first, counts);
    }
    std::uint64_t third = 0;
    for (const Diagnostic& w : s.warnings) third = sat_add(third, json_text_length(qasm::write_diagnostics(w)) + 1);
    third = sat_mul(2, third);
    std::uint64_t rest = 0;
    for (const std::string& bit : s.bits) rest = sat_add(rest, json_string_length(bit) + 1);
    rest = sat_add(rest, sat_mul(16, sat_add(k, n)));
    rest = sat_add(rest, sat_mul(2, json_string_length(plan.why)));
    rest = sat_add(rest, 16384);
    for (const PulseInstruction& i : captures) {
        rest = sat_add(rest, json_string_length(s.frames[i.frame].name));
        if (i.bit) rest = sat_add(rest, json_string_length(s.bits[*i.bit]));
        rest = sat_add(rest, 192);
    }
    rest = sat_add(rest, sat_mul(64, n));
    rest = sat_add(rest, json_text_length(job.description));
    if (job.target) rest = sat_add(rest, json_text_length(*job.target));
    // Adds a sixteenth of both parts as a margin: rest 32000 and third 1600 give 32000 + 2100 =
    // 34100.
    const std::uint64_t fifth = sat_add(rest, sat_add(rest, third) / 16);
    return {first, 0, third, 0, fifth};
}

Result<PlannedPulseJob> plan_pulse_job(const Json& request, std::uint64_t budget) {
    auto job = read_pulse_job(request, budget);
    if (!job) return std::move(job).take_error();
    auto plan = plan_from_pulse_job(*job, budget);
    if (!plan) return std::move(plan).take_error();
    PlannedPulseJob out;
    // The estimate reads the plan's text, so it must be taken before the plan is moved out.
    out.estimate = answer_estimate(*job, *plan);
    out.plan = std::move(*plan);
    return out;
}

}  // namespace vop::pulse
