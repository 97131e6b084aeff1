// The mps arm: the program on a matrix-product state with a bond limit and a cutoff, its work
// metered against one job's budget, answering counts, expectation values and amplitudes from
// the final chain.
#include <algorithm>
#include <cstdio>

#include "forms/cutrank_split.hpp"
#include "forms/outcome_text.hpp"
#include "qasm/unroll/coded_message.hpp"
#include "run/arms.hpp"
#include "run/counts.hpp"
#include "catalog/plan.hpp"
#include "sim/mps/readouts.hpp"
#include "sim/mps/simulate.hpp"

namespace vop::run {

namespace {

// One figure serves the simulation budget, the check on shots after it and the text of the
// refusal, so all three change together.
constexpr std::uint64_t job_work_limit = 400000000000ull;

double cutoff_option(const CircuitJob& job) {
    const double cutoff = number_option(job.options, "cutoff").value_or(1e-12);
    // Written as a negated comparison so that NaN also ends at 0, along with zero and negative
    // values. Large requests are capped: 0.5 becomes 0.01.
    if (!(cutoff > 0.0)) return 0.0;
    return std::min(cutoff, 0.01);
}

// Standard gates, three-qubit gates in their parts: operations of one or two qubits.
Result<std::vector<SvOp>> mps_program_ops(const qasm::Program& program) {
    std::vector<SvOp> ops;
    // Controls still attached to a gate have to be lowered away before the split into one- and
    // two-qubit operations. Programs without them skip that pass.
    if (holds_gate_whole(program)) {
        auto lowered = program.lowered();
        if (!lowered.ok()) return fail(qasm::diagnostic_text(lowered.diagnostic()));
        if (auto done = qasm::two_qubit_dense_ops(lowered.value().ops, ops); !done) return std::move(done).take_error();
        return ops;
    }
    if (auto done = qasm::two_qubit_dense_ops(program.ops, ops); !done) return std::move(done).take_error();
    return ops;
}

std::string mps_failure_message(const mps::MpsRunError& failure) {
    // The error is one of two alternatives: a stop by the work budget, which gets code J011 and
    // the figures reached, or a chain error, which has its own text.
    if (const auto* stop = std::get_if<mps::MpsBudgetStop>(&failure)) {
        return qasm::with_code("J011", "stopped in gate " + std::to_string(stop->gate) + " of " +
                                           std::to_string(stop->gates) + ": " + std::to_string(stop->work) +
                                           " units of work at the bond the circuit has reached (" +
                                           std::to_string(stop->bond) + "), the most one job may take (" +
                                           std::to_string(job_work_limit) + "); ask for a smaller max_bond");
    }
    return mps::chain_error_text(std::get<mps::ChainError>(failure));
}

std::vector<std::uint8_t> bits_to_digits(const std::string& bits, std::uint64_t n) {
    std::vector<std::uint8_t> digits(n, 0);
    for (std::uint64_t i = 0; i < n && i < bits.size(); ++i) {
        // The last character belongs to qubit 0, so the string is read backwards: "110" for three
        // qubits gives the digits 0, 1, 1. Characters are not checked here, so anything but 0 or 1
        // passes on as some other digit.
        digits[i] = static_cast<std::uint8_t>(bits[bits.size() - 1 - i] - '0');
    }
    // A string of the wrong length keeps its own length and is filled with 2, which is no qubit
    // value, so that it is not answered as if it had been padded or cut to fit.
    if (bits.size() != n) digits.assign(bits.size(), 2);  // refused by the read-out
    return digits;
}

Json accuracy_of(const mps::MpsBondSummary& figures, std::uint64_t max_bond) {
    Json accuracy = Json::object();
    // The class follows from whether the chain counted a truncation, not from max_bond: a run may
    // reach the limit and still be "exact". The loss figures are written just for the heuristic
    // class.
    if (figures.truncations == 0) {
        accuracy["class"] = "exact";
        accuracy["max_bond"] = max_bond;
        accuracy["max_bond_used"] = figures.max_bond_used;
        accuracy["note"] = "no truncation dropped weight beyond the cutoff's rounding";
        return accuracy;
    }
    accuracy["class"] = "heuristic";
    accuracy["max_bond"] = max_bond;
    accuracy["max_bond_used"] = figures.max_bond_used;
    accuracy["discarded_weight"] = json_number(figures.discarded_weight);
    accuracy["fidelity_estimate"] = json_number(figures.fidelity_estimate);
    accuracy["truncations"] = figures.truncations;
    return accuracy;
}

}  // namespace

Status run_mps(const RunInput&, const CircuitJob& job, const Plan&, Json& result) {
    const std::uint64_t max_bond = max_bond_option(job);
    const double cutoff = cutoff_option(job);
    auto ops = mps_program_ops(job.program);
    if (!ops) return std::move(ops).take_error();
    const std::uint64_t n = job.program.num_qubits;
    // Sets aside the least that sampling can cost, 2 * n * shots, as if the bond stayed at 1. For
    // 50 qubits and 1000 shots that is 100000 units.
    const std::uint64_t reserve = sat_mul(sat_mul(2, n), job.shots);
    // The subtraction is unsigned, so a reserve at or above the limit must give 0 explicitly, or
    // it would wrap to a huge budget.
    const std::uint64_t budget = reserve >= job_work_limit ? 0 : job_work_limit - reserve;
    auto simulated = mps::mps_simulate(job.program.num_qubits, *ops, max_bond, cutoff, budget);
    if (!simulated) return fail(mps_failure_message(simulated.error()));
    mps::Mps chain = std::move(simulated).value();
    const mps::MpsBondSummary figures = mps::mps_bond_summary(chain);

    const std::uint64_t bond2 = sat_mul(figures.max_bond_used, figures.max_bond_used);
    // The real cost of a shot grows with the square of the bond, which is known once the chain is
    // built. With 50 qubits, 1000 shots and bond 64, sampling adds 100000 * 4096 = 409600000
    // units. Saturating arithmetic keeps very large products above the limit instead of wrapping
    // below it.
    const std::uint64_t total = sat_add(chain.work, sat_mul(sat_mul(sat_mul(2, n), bond2), job.shots));
    // Checked before anything is sampled or written, so this refusal leaves result as it was.
    if (total > job_work_limit) {
        return fail(qasm::with_code("J011", std::to_string(job.shots) + " shots at the bond the circuit reached (" +
                                                std::to_string(figures.max_bond_used) +
                                                ") are more work than one job has left; ask for fewer shots"));
    }
    set_member(result, "accuracy", accuracy_of(figures, max_bond));
    // The comparison uses the unrounded estimate, so 0.8996 triggers the warning even though the
    // text then shows 0.900.
    if (figures.truncations > 0 && figures.fidelity_estimate < 0.9) {
        char estimate[64];
        std::snprintf(estimate, sizeof estimate, "%.3f", figures.fidelity_estimate);
        set_member(result, "warning",
                   std::string("the truncation dropped weight: the fidelity estimate is ") + estimate +
                       "; a larger max_bond may help, or the circuit may be too entangled for this method");
    }
    if (job.shots > 0) {
        CountsMap counts;
        // Every shot is one digit per qubit and is counted singly, and shots with equal text fall
        // under one key.
        for (const std::vector<std::uint8_t>& shot : mps::mps_sample(chain, job.shots, job.seed)) {
            ++counts[qasm::outcome_text_of_qubits(job.program, shot)];
        }
        write_counts(result, counts_json(std::move(counts)));
    }
    if (!job.observables.empty()) {
        Json entries = Json::array();
        for (const Observable& observable : job.observables) {
            std::vector<mps::MpsFactor> factors;
            for (const PauliFactor& f : observable.factors) factors.emplace_back(f.qubit, static_cast<char32_t>(f.letter));
            auto value = mps::mps_expectation(chain, factors);
            // A failure here or among the amplitudes returns with accuracy, and possibly counts,
            // already in result, so the caller must go by the Status.
            if (!value) return fail(mps::chain_error_text(value.error()));
            Json entry = Json::object();
            entry["observable"] = observable.text;
            entry["coeff"] = json_number(observable.coefficient);
            entry["value"] = json_number(observable.coefficient * *value);
            entries.push_back(std::move(entry));
        }
        set_member(result, "expectations", std::move(entries));
    }
    if (!job.amplitudes.empty()) {
        Json entries = Json::array();
        for (const std::string& bits : job.amplitudes) {
            // The digits are indexed by qubit, the reverse of the request string, while the entry
            // repeats the string as it was asked.
            auto amplitude = mps::mps_amplitude(chain, bits_to_digits(bits, n));
            if (!amplitude) return fail(mps::chain_error_text(amplitude.error()));
            Json entry = Json::object();
            entry["bits"] = bits;
            entry["re"] = json_number(amplitude->real());
            entry["im"] = json_number(amplitude->imag());
            entries.push_back(std::move(entry));
        }
        set_member(result, "amplitudes", std::move(entries));
    }
    return {};
}

}  // namespace vop::run
