/*
 * Estimates the bytes a job's answer will need by adding up upper figures for its parts, using
 * saturating arithmetic so that a huge job gives a huge figure and not a wrapped small one. The
 * number of possible outcomes is bounded first, because it limits the size of the counts map. The
 * diagnostics figure is computed early and feeds both the verdict figure and the document's slack,
 * so the order of the steps in answer_memory matters.
 */
#include "planner/answer_memory.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "core/saturating.hpp"
#include "forms/clifford_ops.hpp"
#include "forms/outcome_text.hpp"
#include "qasm/checked_read.hpp"
#include "receipt/receipt.hpp"

namespace vop::planner {

namespace {

constexpr std::uint64_t kMost = std::numeric_limits<std::uint64_t>::max();

std::uint64_t canonical_length(const Json& value) { return canonical_json(value).size(); }

const Json* answer_member(const Json& request, const char* name) {
    if (!request.is_object()) return nullptr;
    auto it = request.find(name);
    return it == request.end() ? nullptr : &*it;
}

// The number of distinct outcomes the measurements can give, as a power of two's exponent.
std::uint64_t outcome_bits(const run::CircuitJob& job, const run::Plan& plan) {
    const qasm::Program& program = job.program;
    // A program with steps is not analysed further: any of its classical bits may vary.
    if (program.steps) return program.num_bits;
    std::set<std::uint32_t> bits;
    std::set<std::uint32_t> qubits;
    for (const qasm::MeasurementPair& pair : program.measurements) {
        // Sets are used so that a bit written twice, or a qubit measured twice, counts once.
        bits.insert(pair.bit);
        qubits.insert(pair.qubit);
    }
    std::uint64_t m = bits.size();
    // A stabilizer state has at most one random bit per superposing gate.
    if (plan.method == "stabilizer" && !job.noise && !plan.target) {
        // With no noise or target, the exponent is also held to the number of measured qubits and
        // of H, Sx and Sxdg gates. A three-qubit GHZ circuit with one H has an exponent of 1, so
        // two outcomes and not eight.
        m = std::min<std::uint64_t>(m, qubits.size());
        if (auto list = qasm::clifford_ops(program.ops)) {
            std::uint64_t superposing = 0;
            for (const qasm::CliffordGate& gate : list->gates) {
                if (gate.op == qasm::CliffordOp::H || gate.op == qasm::CliffordOp::Sx ||
                    gate.op == qasm::CliffordOp::Sxdg) {
                    ++superposing;
                }
            }
            m = std::min(m, superposing);
        }
    }
    return m;
}

// Bytes of the counts map for m distinct outcomes. The digits of m counts that sum to shots are at
// most m * (1 + log10(shots / m)), and each entry adds its n-bit key and 4 bytes more. For 1000
// shots, n = 2 and 4 outcomes: 14 + 4 * 6 + 144 = 182.
std::uint64_t counts_figure(std::uint64_t shots, std::uint64_t n, std::uint64_t outcomes) {
    if (shots == 0) return 0;
    const std::uint64_t k = std::max<std::uint64_t>(1, 16777216 / std::max<std::uint64_t>(n, 1));
    // None of the four limits can be zero here, so the division by md below is defined.
    const std::uint64_t m = std::min({k, std::uint64_t{65536}, outcomes, shots});
    const double md = static_cast<double>(m);
    const double texts = std::ceil(md * (1.0 + std::log10(static_cast<double>(shots) / md)));
    return sat_add(sat_add(saturating_u64(texts), sat_mul(m, sat_add(n, 4))), 144);
}

// The pointers lead into the request, which must outlive the list. A single intent is treated as a
// list of one, and a missing or null intent gives an empty list.
std::vector<const Json*> intents_of(const Json& request) {
    std::vector<const Json*> out;
    const Json* intent = answer_member(request, "intent");
    if (intent == nullptr || intent->is_null()) return out;
    if (intent->is_array()) {
        for (const Json& item : *intent) out.push_back(&item);
    } else {
        out.push_back(intent);
    }
    return out;
}

}  // namespace

std::uint64_t AnswerMemory::total() const {
    return sat_add(sat_add(sat_add(sat_add(counts, verdict), diagnostics), reserved), document);
}

AnswerMemory answer_memory(const Json& request, const run::CircuitJob& job, const run::Plan& plan) {
    AnswerMemory out;
    std::uint64_t shots = job.shots;
    // A trajectories run may take more shots than the job asked for, and the counts are sized for
    // the larger number.
    if (plan.method == "trajectories" && shots > 0) shots = std::max(shots, qasm::trajectory_count(shots, job.options));
    const std::uint64_t n = job.program.num_bits;
    const std::uint64_t qubits = job.program.num_qubits;
    const std::uint64_t m = outcome_bits(job, plan);
    // Shifting a 64-bit one by 64 or more is undefined, so large exponents become the maximum
    // figure instead.
    const std::uint64_t outcomes = m >= 63 ? kMost : std::uint64_t{1} << m;

    out.counts = counts_figure(shots, n, outcomes);
    for (const qasm::Diagnostic& diagnostic : job.warnings) {
        out.diagnostics = sat_add(out.diagnostics, sat_add(1, canonical_length(qasm::write_diagnostics(diagnostic))));
    }

    std::uint64_t first = sat_add(16384, sat_mul(2, canonical_length(Json(plan.why))));
    for (const char* name : {"shots", "seed"}) {
        if (const Json* value = answer_member(request, name)) first = sat_add(first, canonical_length(*value));
    }
    for (const run::Observable& observable : job.observables) {
        first = sat_add(first, sat_add(1026, sat_mul(6, observable.factors.size())));
    }
    first = sat_add(first, sat_mul(job.amplitudes.size(), sat_add(qubits, 512)));
    if (plan.target) first = sat_add(first, canonical_length(*plan.target));
    if (job.compiled) first = sat_add(first, canonical_length(*job.compiled));
    if (job.pass_verdicts) first = sat_add(first, canonical_length(Json(*job.pass_verdicts)));
    if (job.repair) first = sat_add(first, canonical_length(*job.repair));
    for (const qasm::OutputEntry& output : job.program.outputs) {
        std::uint64_t figure = sat_add(68, sat_mul(6, sat_add(output.name.size(), output.type_text.size())));
        if (const auto* value = std::get_if<Json>(&output.value)) {
            figure = sat_add(figure, canonical_length(*value));
        } else {
            // Eleven bytes hold a 32-bit index of up to ten digits and its comma.
            figure = sat_add(figure, sat_mul(11, std::get<std::vector<std::uint32_t>>(output.value).size()));
        }
        first = sat_add(first, figure);
    }
    if (job.mitigate) {
        first = sat_add(first, sat_add(sat_mul(1024, job.observables.size()), 65536));
        if (shots > 0) {
            const std::uint64_t k = std::max<std::uint64_t>(1, 16777216 / std::max<std::uint64_t>(n, 1));
            const std::uint64_t kept = std::min({k, outcomes, shots});
            // Mitigation adds a second per-outcome figure to the counts, here without the 65536
            // limit that counts_figure applies.
            out.counts = sat_add(out.counts, sat_add(sat_mul(kept, sat_add(n, 28)), 128));
        }
    }

    const Json* intent = answer_member(request, "intent");
    const Json* verdict = answer_member(request, "verdict");
    if ((intent != nullptr && !intent->is_null()) || (verdict != nullptr && *verdict == true)) {
        std::uint64_t largest = 0;
        std::uint64_t sum = 0;
        for (const Json* item : intents_of(request)) {
            // Each intent's figure enters the sum once, and the largest enters twice more below.
            // One intent of 100 canonical bytes with n = 2 gives v = 512 + 200 + 24576 = 25288, so
            // 75864 in all before the fixed parts. With "verdict" true and no intent, only those
            // fixed parts remain.
            const std::uint64_t v = sat_add(sat_add(sat_mul(256, n), sat_mul(2, canonical_length(*item))), 24576);
            largest = std::max(largest, v);
            sum = sat_add(sum, v);
        }
        std::uint64_t figure = sat_add(sat_mul(2, largest), job.verdict_memory);
        figure = sat_add(figure, out.diagnostics);
        if (job.repair) figure = sat_add(figure, canonical_length(*job.repair));
        out.verdict = sat_add(sat_add(figure, 16384), sum);
    }
    // The slack is one sixteenth of the document, verdict and diagnostics figures; the counts are
    // left out of it. If first is 32000 and the other two are 0, the figure is 34000.
    out.document = sat_add(first, sat_add(sat_add(first, out.verdict), out.diagnostics) / 16);
    return out;
}

}  // namespace vop::planner
