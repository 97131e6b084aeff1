// The stabilizer arm: Clifford programs on the stabiliser tableau, exactly without a noise model
// and by Pauli frames against the noiseless tableau with one.
#include "run/stabilizer.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "run/arms.hpp"
#include "run/counts.hpp"
#include "catalog/plan.hpp"
#include "sim/statevector/drivers.hpp"
#include "sim/statevector/readouts.hpp"

namespace vop::run {
namespace {

constexpr std::string_view noisy_note =
    "Pauli frames against a noiseless stabilizer-tableau reference: counts are samples with the law of independent "
    "noisy shots; expectations are the noiseless values times the mean sign of the frames, with standard errors";

// Upper limit on the threads that share the frame work, however many processors the machine has.
constexpr unsigned most_threads = 8;

// JSON has no spelling for infinity or NaN, so such a value is written as null.
Json number_or_null(double v) { return std::isfinite(v) ? Json(v) : Json(nullptr); }

Error tableau_failure(const TableauError& e) { return fail(fmt_tableau_error(e)); }

// The order matters: position j of a sampled outcome is measurement j, which is how RegisterWords
// finds the bit it writes. A qubit measured twice is listed twice.
std::vector<std::uint32_t> measured_qubits(const qasm::Program& program) {
    std::vector<std::uint32_t> out;
    out.reserve(program.measurements.size());
    for (const qasm::MeasurementPair& m : program.measurements) out.push_back(m.qubit);
    return out;
}

// Eight outcome characters a byte: entry v is bit 7 of v first, bit 0 last.
constexpr std::array<std::array<char, 8>, 256> byte_texts = [] {
    std::array<std::array<char, 8>, 256> out{};
    for (unsigned v = 0; v < 256; ++v) {
        // Character i tests bit 7 - i, so v = 5 gives "00000101".
        for (unsigned i = 0; i < 8; ++i) out[v][i] = static_cast<char>('0' + ((v >> (7 - i)) & 1));
    }
    return out;
}();

// The sixteen characters of `piece` (bit 15 first) at `to`: each byte's bit tested in a lane of
// its own, so a text is made sixteen characters an instruction or two rather than a table
// entry a byte.
inline void stabilizer_sixteen_texts(std::uint32_t piece, char* to) {
    using Lanes = unsigned char __attribute__((vector_size(16)));
    using Halves = std::uint64_t __attribute__((vector_size(16)));
    // Built in registers: through memory, two 8-byte stores read back as one 16-byte load stall.
    const Halves halves = {((piece >> 8) & 0xFF) * 0x0101010101010101ull, (piece & 0xFF) * 0x0101010101010101ull};
    // Lanes 0 to 7 each hold the high byte of the piece and lanes 8 to 15 the low byte. For 0x8001
    // that is eight times 0x80, then eight times 0x01; only the first and the last lane match
    // their bit, and the text is "1000000000000001".
    const Lanes v = std::bit_cast<Lanes>(halves);
    const Lanes bit = {0x80, 0x40, 0x20, 0x10, 8, 4, 2, 1, 0x80, 0x40, 0x20, 0x10, 8, 4, 2, 1};
    // A set bit compares to all ones, which taken from '0' leaves '1'.
    const Lanes chars = static_cast<Lanes>('0' - static_cast<Lanes>((v & bit) == bit));
    std::memcpy(to, &chars, sizeof chars);
}

// The shot's classical register packed: bit b holds the outcome of the last measurement j into
// it. Its words compare as the outcome texts do, so counts merge and order without the texts.
class RegisterWords {
public:
    explicit RegisterWords(const qasm::Program& program) : program_(program) {
        // True only when there are as many measurements as bits and measurement j writes bit j for
        // every j. One swapped or repeated bit turns it off, and of() then places the bits one by
        // one.
        direct_ = program.measurements.size() == program.num_bits;
        for (std::size_t j = 0; j < program.measurements.size() && direct_; ++j) {
            direct_ = program.measurements[j].bit == j;
        }
    }

    // Outcome rows (position j is measurement j) turned into register rows.
    PackedCounts of(PackedCounts outcomes) const {
        const std::uint32_t bits = program_.num_bits;
        const std::size_t width = (std::size_t{bits} + 63) / 64;
        const std::size_t rows = outcomes.counts.size();
        if (direct_ && outcomes.width == width) {
            // Measurement j writes bit j: the outcome words are the register.
            if (bits % 64 != 0) {
                // Clears what lies above the register in the last word, since rows are compared as
                // whole words. With 70 bits the width is 2 and the mask keeps the low 6 bits of
                // the second word. A multiple of 64 must skip this, because its mask would come
                // out as 0 and wipe the word.
                for (std::size_t i = 0; i < rows; ++i) outcomes.words[i * width + width - 1] &= (std::uint64_t{1} << (bits % 64)) - 1;
            }
            return outcomes;
        }
        PackedCounts out;
        out.width = width;
        out.words.assign(rows * width, 0);
        out.counts = std::move(outcomes.counts);
        for (std::size_t i = 0; i < rows; ++i) {
            const std::uint64_t* outcome = outcomes.words.data() + i * outcomes.width;
            std::uint64_t* words = out.words.data() + i * width;
            // Measurements are replayed in program order, and each one sets or clears its bit, so
            // the last write wins. If measurements 0 and 1 both write bit 0 and read 1 and 0, the
            // bit ends as 0. Different outcome rows can become equal register rows here; they are
            // not merged in this loop.
            for (std::size_t j = 0; j < program_.measurements.size(); ++j) {
                const std::uint32_t b = program_.measurements[j].bit;
                // A bit outside the register or a measurement beyond the row's words is passed
                // over, which keeps both word accesses below in range.
                if (b >= bits || j / 64 >= outcomes.width) continue;
                const std::uint64_t mask = std::uint64_t{1} << (b % 64);
                words[b / 64] = ((outcome[j / 64] >> (j % 64)) & 1) != 0 ? words[b / 64] | mask : words[b / 64] & ~mask;
            }
        }
        return out;
    }

    // Bit b at position bits - 1 - b, sixteen bits at a time, then a byte at a time.
    std::string text(std::span<const std::uint64_t> words) const {
        const std::uint32_t bits = program_.num_bits;
        std::string out(bits, '0');
        std::uint32_t b = 0;
        // b moves in steps of 16 from 0, so a piece never crosses a 64-bit word. Low bits go to
        // the end of the text: with 27 bits, bits 0 to 15 fill characters 11 to 26, bits 16 to 23
        // fill 3 to 10, and the last three are written singly at 2, 1 and 0.
        for (; b + 16 <= bits; b += 16) {
            const auto piece = static_cast<std::uint32_t>((words[b / 64] >> (b % 64)) & 0xFFFF);
            stabilizer_sixteen_texts(piece, out.data() + (bits - 16 - b));
        }
        for (; b + 8 <= bits; b += 8) {
            const auto byte = static_cast<std::size_t>((words[b / 64] >> (b % 64)) & 0xFF);
            std::memcpy(out.data() + (bits - 8 - b), byte_texts[byte].data(), 8);
        }
        for (; b < bits; ++b) out[bits - 1 - b] = static_cast<char>('0' + ((words[b / 64] >> (b % 64)) & 1));
        return out;
    }

    // Takes rows in measurement order, turns them into register rows, and hands over text() so
    // that a row can be spelled out when its key is needed.
    Json counts(PackedCounts outcomes) const {
        return counts_json_of_packed(of(std::move(outcomes)), program_.num_bits,
                                     [this](std::span<const std::uint64_t> words) { return text(words); });
    }

private:
    // Held by reference, so the program must outlive this object; the callers here use it as a
    // temporary within one statement.
    const qasm::Program& program_;
    bool direct_ = false;
};

// Carries only the letters and qubits. The observable's coefficient is left out, and the callers
// multiply it in afterwards.
std::vector<PauliTerm> factor_terms(const Observable& observable) {
    std::vector<PauliTerm> terms;
    terms.reserve(observable.factors.size());
    for (const PauliFactor& f : observable.factors) terms.push_back({f.qubit, static_cast<char32_t>(f.letter)});
    return terms;
}

// The lower limit of 1 keeps a worker even if the processor count is reported as 0.
unsigned frame_threads() {
    return static_cast<unsigned>(std::clamp<std::uint64_t>(logical_processor_count(), 1, most_threads));
}

Status run_noiseless(const RunInput& input, const CircuitJob& job, Json& result) {
    const qasm::Program& program = job.program;
    // The check planning made when it is of this job, else one made here.
    std::optional<Result<qasm::CliffordList>> own;
    const auto chosen = circuit_job_of(input);
    // The kept check belongs to the input's own circuit job. Comparing addresses tells whether
    // this is that job; for another one the kept gates would describe a different program, so a
    // check is made on the spot.
    if (!chosen || *chosen != &job) own.emplace(qasm::clifford_ops(program.ops));
    const Result<qasm::CliffordList>& ops = own ? *own : clifford_check_of(input);
    // The result may be the one kept with the input, so its error is read and not moved out.
    if (!ops) return fail(ops.error());
    auto tableau = tableau_of_gates(program.num_qubits, ops->gates);
    if (!tableau) return tableau_failure(tableau.error());
    return answer_from_tableau(tableau.value(), job, result);
}

Status run_noisy(const CircuitJob& job, const NoiseModel& noise, Json& result) {
    const qasm::Program& program = job.program;
    // Gates stay grouped by operation here, unlike in the noiseless path, because noise is added
    // after each operation and not after each Clifford gate it is made of.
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
        // Readout noise goes to the sampler as its own argument, since noisy_steps_of makes no
        // step for it. These counts use job.shots, while the expectations below use the frame
        // count.
        auto tallies = stabilizer_sample_packed(program.num_qubits, steps, measured_qubits(program), noise.readout,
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
            // Estimates come back in the order of factor_lists, which was filled in the order of
            // the observables, so k pairs them.
            const ExpectationEstimate& e = estimates.value()[k];
            Json entry = Json::object();
            entry["observable"] = observable.text;
            entry["coeff"] = number_or_null(observable.coefficient);
            // Adding 0.0 turns a negative zero into plain zero: a value of 0 times a coefficient
            // of -1.5 would otherwise be written as -0.0.
            entry["value"] = number_or_null(e.value * observable.coefficient + 0.0);
            // A standard error is a size, so it scales with the coefficient's magnitude and stays
            // non-negative when the coefficient is negative.
            entry["stderr"] = number_or_null(e.standard_error * std::fabs(observable.coefficient));
            entries.push_back(std::move(entry));
        }
        set_member(result, "expectations", std::move(entries));
    }
    return {};
}

}  // namespace

// Counts and expectations both read the same unchanged tableau, so neither disturbs the other. If
// an expectation fails, the error is returned with "accuracy" and any counts already set on the
// result.
Status answer_from_tableau(const Tableau& tableau, const CircuitJob& job, Json& result) {
    const qasm::Program& program = job.program;
    set_member(result, "accuracy", Json{{"class", "exact"}});
    if (job.shots > 0) {
        const OutcomeSpace space = tableau_canonicalize(tableau);
        const OutcomeSampler law = tableau_sampler(space, measured_qubits(program));
        write_counts(result, RegisterWords(program).counts(sample_affine_counts(law, job.shots, job.seed)));
        // This is the basis size of the whole state's outcome space, found before the measured
        // qubits are picked, so it does not depend on which qubits are measured.
        set_member(result, "outcome_dimension", Json(static_cast<std::uint64_t>(space.basis.size())));
    }
    if (!job.observables.empty()) {
        Json entries = Json::array();
        for (const Observable& observable : job.observables) {
            auto sign = tableau_expectation(tableau, factor_terms(observable));
            if (!sign) return tableau_failure(sign.error());
            Json entry = Json::object();
            entry["observable"] = observable.text;
            entry["coeff"] = number_or_null(observable.coefficient);
            // A stabilizer state gives a Pauli string the value -1, 0 or 1, so the product is
            // exact up to the coefficient itself; 0.0 is added to avoid writing -0.0.
            entry["value"] = number_or_null(static_cast<double>(sign.value()) * observable.coefficient + 0.0);
            entries.push_back(std::move(entry));
        }
        set_member(result, "expectations", std::move(entries));
    }
    return {};
}

std::vector<NoisyStep> noisy_steps_of(std::span<const qasm::CliffordGateOps> per_gate, const NoiseModel& noise) {
    std::vector<NoisyStep> steps;
    for (const qasm::CliffordGateOps& op : per_gate) {
        for (const CliffordGate& g : op.gates) steps.push_back(noisy_gate(g));
        // Only an operation on exactly two qubits counts as a pair. One on three qubits gets
        // depolarizing_1q on each of them.
        const bool pair = op.qubits.size() == 2;
        if (pair && noise.depolarizing_2q > 0.0) {
            steps.push_back(noisy_depolarizing_2q(op.qubits[0], op.qubits[1], noise.depolarizing_2q));
        }
        // Dephasing comes after depolarizing on the same qubit. A pair on qubits 3 and 5 with both
        // kinds set gives its gates, one two-qubit depolarizing step, then dephasing on 3 and on
        // 5.
        for (std::uint32_t q : op.qubits) {
            if (!pair && noise.depolarizing_1q > 0.0) steps.push_back(noisy_depolarizing_1q(q, noise.depolarizing_1q));
            if (noise.dephasing > 0.0) steps.push_back(noisy_dephasing(q, noise.dephasing));
        }
    }
    return steps;
}

Status run_stabilizer(const RunInput& input, const CircuitJob& job, const Plan&, Json& result) {
    // The presence of a noise model decides, not its values: a model with every probability at 0
    // still runs as frames and is reported as an estimate.
    if (job.noise) return run_noisy(job, *job.noise, result);
    return run_noiseless(input, job, result);
}

}  // namespace vop::run
