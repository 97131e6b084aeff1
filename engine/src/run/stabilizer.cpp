// The stabilizer arm: Clifford programs on the stabiliser tableau, exactly without a noise model
// and by Pauli frames against the noiseless tableau with one.
#include "run/stabilizer.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "run/arms.hpp"
#include "run/counts.hpp"
#include "run/plan.hpp"
#include "core/splitmix.hpp"
#include "sim/statevector/drivers.hpp"
#include "sim/statevector/readouts.hpp"

namespace vop::run {
namespace {

constexpr std::string_view noisy_note =
    "Pauli frames against a noiseless stabilizer-tableau reference: counts are samples with the law of independent "
    "noisy shots; expectations are the noiseless values times the mean sign of the frames, with standard errors";

constexpr unsigned most_threads = 8;

Json number_or_null(double v) { return std::isfinite(v) ? Json(v) : Json(nullptr); }

Error tableau_failure(const TableauError& e) { return fail(fmt_tableau_error(e)); }

std::vector<std::uint32_t> measured_qubits(const qasm::Program& program) {
    std::vector<std::uint32_t> out;
    out.reserve(program.measurements.size());
    for (const qasm::MeasurementPair& m : program.measurements) out.push_back(m.qubit);
    return out;
}

// The shot's classical register packed: bit b set by every measurement j whose outcome bit is
// 1. Its words compare as the outcome texts do, so counts merge and order without the texts.
class RegisterWords {
public:
    explicit RegisterWords(const qasm::Program& program) : program_(program) {
        direct_ = program.measurements.size() == program.num_bits;
        for (std::size_t j = 0; j < program.measurements.size() && direct_; ++j) {
            direct_ = program.measurements[j].bit == j;
        }
    }

    std::vector<std::uint64_t> of(std::span<const std::uint64_t> outcome) const {
        const std::uint32_t bits = program_.num_bits;
        std::vector<std::uint64_t> words((std::size_t{bits} + 63) / 64, 0);
        if (direct_) {
            // Measurement j writes bit j: the outcome words are the register.
            std::copy_n(outcome.begin(), std::min(words.size(), outcome.size()), words.begin());
            if (bits % 64 != 0 && !words.empty()) words.back() &= (std::uint64_t{1} << (bits % 64)) - 1;
            return words;
        }
        for (std::size_t j = 0; j < program_.measurements.size(); ++j) {
            const std::uint32_t b = program_.measurements[j].bit;
            if (b >= bits || j / 64 >= outcome.size()) continue;
            if ((outcome[j / 64] >> (j % 64)) & 1) words[b / 64] |= std::uint64_t{1} << (b % 64);
        }
        return words;
    }

    // Bit b at position bits - 1 - b.
    std::string text(std::span<const std::uint64_t> words) const {
        const std::uint32_t bits = program_.num_bits;
        std::string out(bits, '0');
        for (std::uint32_t b = 0; b < bits; ++b) {
            out[bits - 1 - b] = static_cast<char>('0' + ((words[b / 64] >> (b % 64)) & 1));
        }
        return out;
    }

    Json counts(std::vector<OutcomeCount> tallies) const {
        for (OutcomeCount& tally : tallies) tally.outcome = of(tally.outcome);
        return counts_json_of_words(std::move(tallies), program_.num_bits,
                                    [this](std::span<const std::uint64_t> words) { return text(words); });
    }

private:
    const qasm::Program& program_;
    bool direct_ = false;
};

std::vector<PauliTerm> factor_terms(const Observable& observable) {
    std::vector<PauliTerm> terms;
    terms.reserve(observable.factors.size());
    for (const PauliFactor& f : observable.factors) terms.push_back({f.qubit, static_cast<char32_t>(f.letter)});
    return terms;
}

unsigned frame_threads() {
    return static_cast<unsigned>(std::clamp<std::uint64_t>(logical_processor_count(), 1, most_threads));
}

Status run_noiseless(const CircuitJob& job, Json& result) {
    const qasm::Program& program = job.program;
    auto ops = qasm::clifford_ops(program.ops);
    if (!ops) return std::move(ops).take_error();
    auto tableau = tableau_of_gates(program.num_qubits, ops->gates);
    if (!tableau) return tableau_failure(tableau.error());
    set_member(result, "accuracy", Json{{"class", "exact"}});
    if (job.shots > 0) {
        const OutcomeSpace space = tableau_canonicalize(tableau.value());
        const OutcomeSampler law = tableau_sampler(space, measured_qubits(program));
        std::vector<OutcomeCount> tallies;
        for (auto& [outcome, count] : sample_affine_outcomes(law, job.shots, job.seed)) {
            tallies.push_back(OutcomeCount{outcome, count});
        }
        write_counts(result, RegisterWords(program).counts(std::move(tallies)));
        set_member(result, "outcome_dimension", Json(static_cast<std::uint64_t>(space.basis.size())));
    }
    if (!job.observables.empty()) {
        Json entries = Json::array();
        for (const Observable& observable : job.observables) {
            auto sign = tableau_expectation(tableau.value(), factor_terms(observable));
            if (!sign) return tableau_failure(sign.error());
            Json entry = Json::object();
            entry["observable"] = observable.text;
            entry["coeff"] = number_or_null(observable.coefficient);
            entry["value"] = number_or_null(static_cast<double>(sign.value()) * observable.coefficient + 0.0);
            entries.push_back(std::move(entry));
        }
        set_member(result, "expectations", std::move(entries));
    }
    return {};
}

Status run_noisy(const CircuitJob& job, const NoiseModel& noise, Json& result) {
    const qasm::Program& program = job.program;
    auto per_gate = qasm::clifford_ops_per_gate(program.ops);
    if (!per_gate) return std::move(per_gate).take_error();
    const std::vector<NoisyStep> steps = noisy_steps_of(per_gate.value(), noise);
    const unsigned threads = frame_threads();
    const std::uint64_t frames = frame_count(job);
    Json accuracy = Json::object();
    accuracy["class"] = "estimate";
    accuracy["shots"] = frames;
    accuracy["note"] = noisy_note;
    set_member(result, "accuracy", std::move(accuracy));
    if (job.shots > 0) {
        auto tallies = stabilizer_sample_batches(program.num_qubits, steps, measured_qubits(program), noise.readout,
                                                 job.shots, job.seed, threads);
        if (!tallies) return tableau_failure(tallies.error());
        write_counts(result, RegisterWords(program).counts(std::move(tallies).value()));
    }
    if (!job.observables.empty()) {
        std::vector<std::vector<PauliTerm>> factor_lists;
        for (const Observable& observable : job.observables) factor_lists.push_back(factor_terms(observable));
        auto estimates = stabilizer_noisy_expectations(program.num_qubits, steps, factor_lists, frames, job.seed, threads);
        if (!estimates) return tableau_failure(estimates.error());
        Json entries = Json::array();
        for (std::size_t k = 0; k < job.observables.size(); ++k) {
            const Observable& observable = job.observables[k];
            const ExpectationEstimate& e = estimates.value()[k];
            Json entry = Json::object();
            entry["observable"] = observable.text;
            entry["coeff"] = number_or_null(observable.coefficient);
            entry["value"] = number_or_null(e.value * observable.coefficient + 0.0);
            entry["stderr"] = number_or_null(e.standard_error * std::fabs(observable.coefficient));
            entries.push_back(std::move(entry));
        }
        set_member(result, "expectations", std::move(entries));
    }
    return {};
}

}  // namespace

std::map<std::vector<std::uint64_t>, std::uint64_t> sample_affine_outcomes(const OutcomeSampler& law,
                                                                           std::uint64_t shots, std::uint64_t seed) {
    std::map<std::vector<std::uint64_t>, std::uint64_t> tallies;
    std::uint64_t stream = seed ^ 0x7AB1EA005EED0001ull;
    const std::size_t words = law.offset.size();
    const std::size_t rows = law.basis.size();
    // The XOR of every subset of each 8 generators, so a shot takes one table row per byte of its
    // draws; XOR is order-free, so the outcome is that of the generators one by one.
    const std::size_t groups = (rows + 7) / 8;
    std::vector<std::uint64_t> table(groups * 256 * words, 0);
    for (std::size_t g = 0; g < groups; ++g) {
        std::uint64_t* base = table.data() + g * 256 * words;
        for (std::size_t subset = 1; subset < 256; ++subset) {
            const std::size_t low = static_cast<std::size_t>(__builtin_ctzll(subset));
            const std::size_t row = g * 8 + low;
            const std::uint64_t* rest = base + (subset & (subset - 1)) * words;
            std::uint64_t* out = base + subset * words;
            for (std::size_t k = 0; k < words; ++k) out[k] = rest[k] ^ (row < rows ? law.basis[row][k] : 0);
        }
    }
    std::vector<std::uint64_t> outcome;
    for (std::uint64_t shot = 0; shot < shots; ++shot) {
        outcome = law.offset;
        std::uint64_t draw = 0;
        for (std::size_t g = 0; g < groups; ++g) {
            if (g % 8 == 0) draw = splitmix64_next(stream);
            std::size_t subset = (draw >> (8 * (g % 8))) & 0xFF;
            // Bits past the last generator are drawn but pick nothing.
            if (g * 8 + 8 > rows) subset &= (std::size_t{1} << (rows - g * 8)) - 1;
            if (subset == 0) continue;
            const std::uint64_t* pick = table.data() + (g * 256 + subset) * words;
            for (std::size_t k = 0; k < words; ++k) outcome[k] ^= pick[k];
        }
        auto at = tallies.find(outcome);
        if (at == tallies.end()) {
            tallies.emplace(outcome, 1);
        } else {
            ++at->second;
        }
    }
    return tallies;
}

std::vector<NoisyStep> noisy_steps_of(std::span<const qasm::CliffordGateOps> per_gate, const NoiseModel& noise) {
    std::vector<NoisyStep> steps;
    for (const qasm::CliffordGateOps& op : per_gate) {
        for (const CliffordGate& g : op.gates) steps.push_back(noisy_gate(g));
        const bool pair = op.qubits.size() == 2;
        if (pair && noise.depolarizing_2q > 0.0) {
            steps.push_back(noisy_depolarizing_2q(op.qubits[0], op.qubits[1], noise.depolarizing_2q));
        }
        for (std::uint32_t q : op.qubits) {
            if (!pair && noise.depolarizing_1q > 0.0) steps.push_back(noisy_depolarizing_1q(q, noise.depolarizing_1q));
            if (noise.dephasing > 0.0) steps.push_back(noisy_dephasing(q, noise.dephasing));
        }
    }
    return steps;
}

Status run_stabilizer(const RunInput&, const CircuitJob& job, const Plan&, Json& result) {
    if (job.noise) return run_noisy(job, *job.noise, result);
    return run_noiseless(job, result);
}

}  // namespace vop::run
