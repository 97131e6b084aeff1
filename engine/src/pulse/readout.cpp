/*
 * Turns a pulse job and its plan into one result document. The job is read, its model built and
 * the integration checked against both before the propagation starts. The propagation calls back
 * at the capture starts, which is where the density matrix of that sample can be read for
 * single-qubit populations and a shared joint distribution. One distribution is then chosen from
 * the final state or the captures, and it feeds both the sampled counts and the written
 * probabilities. Captures at different samples leave it unset, so the document then carries no
 * counts. The verdict is computed last, from the filled document.
 */
#include "pulse/readout.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <map>

#include "json/json_write.hpp"
#include "pulse/job.hpp"
#include "pulse/propagate.hpp"
#include "pulse/schedule_json.hpp"
#include "qasm/checked_read.hpp"
#include "qasm/unroll/coded_message.hpp"
#include "receipt/digest.hpp"
#include "receipt/receipt.hpp"
#include "run/counts.hpp"
#include "job/verdict_document.hpp"

namespace vop::pulse {

namespace {

// One capture's populations. p1 sums the levels from 1 up and p2 holds level 2 alone, so p2 is a
// part of p1 and the two must not be added. `instruction` indexes the schedule's instructions,
// from which the frame and bit are looked up when the document is written.
struct CaptureReading {
    std::uint64_t instruction = 0;
    std::uint64_t sample = 0;
    double p1 = 0;
    double p2 = 0;
    std::uint32_t qubit = 0;
};

const char* const bound_note =
    "every probability is within bound of the exact solution of the pulse model's master equation: the series' "
    "truncation proved, the rounding an estimate; the model itself (its levels, the rotating frame and the "
    "rotating-wave approximation, the envelope held for each sample) is what is solved";

// Writes the index with its highest bit first, so bit 0 is the rightmost character: index 1 at
// width 3 gives "001". Bits at or above `width` are dropped.
std::string binary_name(std::uint64_t index, std::size_t width) {
    std::string out(width, '0');
    for (std::size_t i = 0; i < width; ++i) {
        if ((index >> (width - 1 - i)) & 1) out[i] = '1';
    }
    return out;
}

// Hashes the exact bit patterns, 16 bytes an element, real part before imaginary. Shifting out the
// lowest byte first makes the digest independent of the machine's byte order. Values that compare
// equal can still hash differently, as 0.0 and -0.0 do.
std::string density_hash(std::span<const Element> rho) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(rho.size() * 16);
    auto put = [&](double v) {
        const std::uint64_t bits = std::bit_cast<std::uint64_t>(v);
        for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
    };
    for (const Element& e : rho) {
        put(e.re);
        put(e.im);
    }
    return hex_digest(blake3(std::span<const std::uint8_t>(bytes)));
}

}  // namespace

Result<Json> run_pulse(const Json& request, const run::Plan& plan) {
    if (plan.method != "pulse") {
        return fail(qasm::with_code("J040", "a pulse run's plan has the method pulse, not " + plan.method));
    }
    auto read = read_pulse_job(request);
    if (!read) return std::move(read).take_error();
    const PulseJob& job = *read;
    const PulseSchedule& schedule = job.schedule;
    auto built = build_transmon_model(schedule, job.device);
    if (!built) return fail(qasm::with_code("J040", built.error()));
    const TransmonModel& model = *built;
    const PulseIntegration& in = job.integration;
    // The step sizes and bounds in `in` belong to one set of qubits, one dimension and one sample
    // count. A mismatch has to stop here, before the propagation and the stated bound rely on
    // them.
    if (in.qubits != model.qubits || in.dimension != model.dim || in.samples != schedule.duration) {
        return fail(qasm::with_code("J040", "the plan is for another schedule or device"));
    }

    // A sorted copy, because the callback below walks the captures with a single forward cursor.
    // Instruction and qubit break ties between equal starts, which fixes the order of the outcome
    // bits as well.
    std::vector<Capture> captures = model.captures;
    std::stable_sort(captures.begin(), captures.end(), [](const Capture& a, const Capture& b) {
        if (a.start != b.start) return a.start < b.start;
        if (a.instruction != b.instruction) return a.instruction < b.instruction;
        return a.qubit < b.qubit;
    });
    // Index of a qubit within the model, found by binary search, so model.qubits must be ascending
    // and contain q. With qubits {2, 5, 7}, q = 5 gives 1; an absent q = 6 would give 2, the place
    // of qubit 7.
    auto position = [&](std::uint32_t q) {
        return static_cast<std::size_t>(std::lower_bound(model.qubits.begin(), model.qubits.end(), q) -
                                        model.qubits.begin());
    };
    // The empty case is excluded by hand since all_of is true for an empty range, and the callback
    // would then call front() on an empty vector.
    const bool one_sample = !captures.empty() && std::all_of(captures.begin(), captures.end(), [&](const Capture& c) {
        return c.start == captures.front().start;
    });
    // Distinct capture starts, ascending. Sorting has put equal starts side by side, so comparing
    // with the last entry is enough: 0, 0, 40 becomes {0, 40}.
    std::vector<std::uint64_t> read_at;
    for (const Capture& c : captures) {
        if (read_at.empty() || read_at.back() != c.start) read_at.push_back(c.start);
    }
    std::vector<CaptureReading> readings;
    std::optional<std::vector<double>> joint;
    std::size_t next = 0;
    // Runs inside propagate and fills `readings` and `joint` by reference. `next` never moves
    // back, so samples must arrive in ascending order; a start passed over would hold up the
    // captures after it.
    auto reading = [&](std::uint64_t s, std::span<const Element> rho) {
        for (; next < captures.size() && captures[next].start == s; ++next) {
            const Capture& c = captures[next];
            const std::size_t j = position(c.qubit);
            // Negative zero is the exact identity of IEEE addition, so the sums start from it:
            // -0.0 + x is x even when x is -0.0, whereas 0.0 + -0.0 would lose the sign.
            CaptureReading r{c.instruction, s, -0.0, -0.0, c.qubit};
            for (std::uint64_t k = 0; k < model.dim; ++k) {
                const std::uint64_t level = model.digit(k, j);
                // The diagonal entry of basis state k is its population, and digit(k, j) is the
                // level of qubit j in that state. For a single qubit with diagonal 0.90, 0.08,
                // 0.02 this gives p1 = 0.10 and p2 = 0.02.
                if (level >= 1) r.p1 += rho[k * model.dim + k].re;
                if (level == 2) r.p2 += rho[k * model.dim + k].re;
            }
            // With two levels nothing was added to p2, which would otherwise be written as -0.0.
            if (model.levels == 2) r.p2 = 0.0;
            readings.push_back(r);
        }
        // Qubits are requested in sorted capture order, so bit j of a joint outcome belongs to
        // captures[j]. The naming code below depends on that pairing.
        if (one_sample && s == captures.front().start) {
            std::vector<std::size_t> requested;
            for (const Capture& c : captures) requested.push_back(position(c.qubit));
            joint = captured_distribution(model, rho, requested);
        }
    };
    // `readings` and `joint` are filled during this call, so nothing may use them before it
    // returns. The returned matrix is the state at the end of the schedule.
    const std::vector<Element> rho = propagate(model, schedule, in, read_at, reading);

    const std::size_t n = model.count();
    std::vector<std::size_t> all(n);
    for (std::size_t j = 0; j < n; ++j) all[j] = j;
    const std::vector<double> final_distribution = captured_distribution(model, rho, all);
    const std::vector<double> leakage = level2_populations(model, rho);

    // The chosen reading: names and probabilities in the order written.
    std::string read_text;
    Json outcome_bits = Json::array();
    std::optional<std::vector<std::pair<std::string, double>>> distribution;
    const std::size_t r = readings.size();
    if (r == 0) {
        read_text = "the final state, each simulated qubit read at the schedule's end";
        // Highest position first, to match binary_name, whose leftmost character is the highest
        // bit. The test-then-decrement form lets an unsigned j stop after 0 without wrapping.
        for (std::size_t j = n; j-- > 0;) outcome_bits.push_back("$" + std::to_string(model.qubits[j]));
        std::vector<std::pair<std::string, double>> d;
        for (std::size_t x = 0; x < final_distribution.size(); ++x) d.push_back({binary_name(x, n), final_distribution[x]});
        distribution = std::move(d);
    } else {
        for (std::size_t j = r; j-- > 0;) outcome_bits.push_back("$" + std::to_string(captures[j].qubit));
        // `distribution` stays unset here, which later skips the sampling and writes a null
        // "distribution".
        if (!joint) {
            read_text = "the captures, each at its own sample: their joint reading needs the readout's back-action, "
                        "which is not modelled";
        } else {
            // Captures can go into program bits only if each has a bit and no two share one. Two
            // captures on the same bit would merge into one character, so such a program gets
            // outcomes named by capture instead.
            bool usable = true;
            std::vector<std::uint64_t> bits;
            for (const Capture& c : captures) {
                const std::optional<std::uint32_t> bit = schedule.instructions[c.instruction].bit;
                if (!bit || std::find(bits.begin(), bits.end(), *bit) != bits.end()) {
                    usable = false;
                    break;
                }
                bits.push_back(*bit);
            }
            std::vector<std::pair<std::string, double>> d;
            if (!usable) {
                read_text = "the captures, at their one first sample";
                for (std::size_t x = 0; x < joint->size(); ++x) d.push_back({binary_name(x, r), (*joint)[x]});
            } else {
                read_text = "the captures, at their one first sample, into the program's bits";
                outcome_bits = Json::array();
                for (std::size_t b = schedule.bits.size(); b-- > 0;) outcome_bits.push_back(schedule.bits[b]);
                const std::size_t w = schedule.bits.size();
                // Bits that no capture writes stay '0', and the map puts the names in ascending
                // order. With three program bits and captures into bits 2 and 0, x = 1 sets
                // name[0] and gives "100", while x = 2 sets name[2] and gives "001".
                std::map<std::string, double> folded;
                for (std::size_t x = 0; x < joint->size(); ++x) {
                    std::string name(w, '0');
                    for (std::size_t j = 0; j < r; ++j) {
                        if ((x >> j) & 1) name[w - 1 - bits[j]] = '1';
                    }
                    auto [it, fresh] = folded.emplace(name, (*joint)[x]);
                    if (!fresh) it->second += (*joint)[x];
                }
                for (auto& [name, p] : folded) d.push_back({name, p});
            }
            distribution = std::move(d);
        }
    }

    Json doc = Json::object();
    doc["method"] = "pulse";
    doc["qubits"] = static_cast<std::uint64_t>(n);
    doc["gates"] = static_cast<std::uint64_t>(schedule.calls.size());
    Json accuracy = Json::object();
    accuracy["class"] = "bounded";
    accuracy["bound"] = finite_or_null(in.truncation_bound + in.rounding_estimate);
    accuracy["truncation_bound"] = finite_or_null(in.truncation_bound);
    accuracy["rounding_estimate"] = finite_or_null(in.rounding_estimate);
    accuracy["tolerance"] = finite_or_null(in.tolerance);
    accuracy["norm"] = "trace";
    accuracy["note"] = bound_note;
    doc["accuracy"] = std::move(accuracy);
    if (distribution && job.shots > 0) {
        std::vector<double> probabilities;
        // Rounding can leave a tiny negative probability, and a NaN cannot be a weight, so both
        // count as 0 for the draw. The distribution written below keeps its own values. The order
        // must match `distribution`, because a sampled index is used to look up the name there.
        for (const auto& [name, p] : *distribution) probabilities.push_back(std::isnan(p) || p < 0 ? 0.0 : p);
        run::CountsMap counts;
        for (std::uint64_t index : run::sample_counts(probabilities, job.shots, job.seed)) ++counts[(*distribution)[index].first];
        Json written = run::counts_json(std::move(counts));
        for (auto& [key, value] : written.items()) doc[key] = value;
        doc["shots"] = job.shots;
    }
    if (!schedule.warnings.empty()) {
        Json diagnostics = Json::array();
        for (const Diagnostic& w : schedule.warnings) diagnostics.push_back(qasm::write_diagnostics(w));
        doc["diagnostics"] = std::move(diagnostics);
    }
    Json pulse = Json::object();
    pulse["read"] = read_text;
    pulse["outcome_bits"] = std::move(outcome_bits);
    if (distribution) {
        Json d = Json::object();
        for (const auto& [name, p] : *distribution) d[name] = finite_or_null(p);
        pulse["distribution"] = std::move(d);
    } else {
        pulse["distribution"] = nullptr;
    }
    Json populations = Json::object();
    // Final-state populations are written even when the captures supplied the distribution, so the
    // two members can differ.
    for (std::size_t x = 0; x < final_distribution.size(); ++x) populations[binary_name(x, n)] = finite_or_null(final_distribution[x]);
    pulse["populations"] = std::move(populations);
    pulse["simulated_qubits"] = model.qubits;
    Json listed = Json::array();
    // Listed in sorted capture order, by start and then instruction, not in the schedule's
    // instruction order.
    for (const CaptureReading& c : readings) {
        const PulseInstruction& i = schedule.instructions[c.instruction];
        Json o = Json::object();
        o["frame"] = schedule.frames[i.frame].name;
        o["qubit"] = c.qubit;
        o["start"] = c.sample;
        o["start_ns"] = finite_or_null(static_cast<double>(c.sample) * schedule.dt_ns);
        o["bit"] = i.bit ? Json(schedule.bits[*i.bit]) : Json(nullptr);
        o["p1"] = finite_or_null(c.p1);
        o["p2"] = finite_or_null(c.p2);
        listed.push_back(std::move(o));
    }
    pulse["captures"] = std::move(listed);
    pulse["trace"] = finite_or_null(trace(rho, model.dim));
    pulse["density_hash"] = density_hash(rho);
    pulse["duration"] = schedule.duration;
    pulse["duration_ns"] = finite_or_null(static_cast<double>(schedule.duration) * schedule.dt_ns);
    Json integrator = Json::object();
    integrator["name"] = "taylor";
    integrator["order"] = in.order;
    integrator["dt_ns"] = finite_or_null(in.dt_ns);
    integrator["substeps"] = in.substeps;
    integrator["step_ns"] = finite_or_null(in.step_ns);
    integrator["steps"] = in.steps;
    integrator["norm_max"] = finite_or_null(in.norm_max);
    integrator["frame"] = "each sample in the frame of each qubit's tone, the generator constant over it, then a "
                          "diagonal phase back";
    pulse["integrator"] = std::move(integrator);
    pulse["device"] = job.description;
    // Digests of the program, calibrations and schedule come from the job's own text and schedule;
    // the device digest covers the compact text of the same description written above.
    Json calibration = calibration_digests(job.program, schedule);
    calibration["device"] = blake3_hex(compact_json_text(job.description));
    if (job.target) calibration["target"] = *job.target;
    pulse["calibration"] = std::move(calibration);
    Json not_modelled = Json::array({"the readout: a capture reads its qubit's state at its first sample, a level above 0 as 1"});
    const bool measure_plays = std::any_of(schedule.instructions.begin(), schedule.instructions.end(), [&](const PulseInstruction& i) {
        return i.kind == InstructionKind::Play && schedule.ports[schedule.frames[i.frame].port].kind == PortKind::Measure;
    });
    if (measure_plays) not_modelled.push_back("plays on measurement ports: scheduled and timed, driving nothing simulated");
    pulse["not_modelled"] = std::move(not_modelled);
    // With two levels there is no level 2 to leak into, so the member is left out instead of
    // listing zeros.
    if (model.levels == 3) {
        Json l = Json::array();
        for (std::size_t j = 0; j < n; ++j) {
            Json o = Json::object();
            o["qubit"] = model.qubits[j];
            o["p2"] = finite_or_null(leakage[j]);
            l.push_back(std::move(o));
        }
        pulse["leakage"] = std::move(l);
    }
    doc["pulse"] = std::move(pulse);
    // The verdict reads the document, so the members above, "pulse" included, must be in place
    // before this call.
    Json verdict = verdict::pulse_verdict(doc);
    doc["verdict"] = std::move(verdict);
    return doc;
}

}  // namespace vop::pulse
