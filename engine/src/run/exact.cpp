// The exact arm: a dyadic circuit run on the bit-exact state, answered with its state hash,
// counts, expectation values and amplitudes.
#include <cmath>

#include "receipt/receipt.hpp"
#include "run/arms.hpp"
#include "run/counts.hpp"
#include "run/exact.hpp"
#include "catalog/plan.hpp"
#include "forms/outcome_text.hpp"
#include "sim/statevector/readouts.hpp"

namespace vop::run {

namespace {

using Int128 = __int128;

constexpr double two_pi = 6.283185307179586;

Json note_object(std::uint64_t angles, double largest, const char* note) {
    Json out = Json::object();
    out["angles"] = angles;
    out["largest_radians"] = json_number(largest);
    out["note"] = note;
    return out;
}

}  // namespace

Result<qasm::DyadicCircuit> exact_dyadic_report(const qasm::Program& program) {
    auto circuit = qasm::dyadic_circuit(program, false);
    if (!circuit) return fail(qasm::diagnostic_text(circuit.diagnostic()));
    return std::move(circuit).value();
}

// OnceValue runs the lambda once and keeps its answer, refusals included, so later calls get the
// same result without lowering again. The returned reference points into the value held by the
// input and lasts no longer than that.
const Result<qasm::DyadicCircuit>& job_dyadic_circuit(const RunInput& input) {
    const std::any& held = input.dyadic_form.get([&]() -> std::any {
        using Answer = Result<qasm::DyadicCircuit>;
        // The branches must produce exactly this Result type: the any_cast below asks for it by
        // type and throws std::bad_any_cast on anything else, which is why bare failures are
        // wrapped in Answer.
        if (input.job == nullptr) return Answer(fail("no program read"));
        if (controls_whole(input)) return exact_dyadic_report(input.job->program);
        auto job = circuit_job_of(input);
        if (!job) return Answer(std::move(job).take_error());
        return exact_dyadic_report((*job)->program);
    });
    return std::any_cast<const Result<qasm::DyadicCircuit>&>(held);
}

Status exact_dyadic_check(const RunInput& input) {
    const auto& circuit = job_dyadic_circuit(input);
    if (!circuit) return fail(circuit.error());
    return {};
}

// An empty return means the circuit was refused. A circuit with no such angles still gives a
// table, with a count of zero.
std::optional<BelowTable> exact_below_table(const RunInput& input) {
    const auto& circuit = job_dyadic_circuit(input);
    if (!circuit) return std::nullopt;
    return BelowTable{circuit->zero_snaps, circuit->zero_snap_max};
}

Json exact_accuracy_record(const qasm::DyadicCircuit& report) {
    Json accuracy = Json::object();
    accuracy["class"] = "bit-exact";
    const std::uint64_t turns = report.global_phase;
    if (turns != 0) {
        // The phase is counted in units of 2^-33 of a turn, and 8589934592 is 2^33, one whole
        // turn. Counts above half a turn are folded to the negative side: 2147483648 is a quarter
        // turn and gives pi/2, 6442450944 becomes -2147483648 and gives -pi/2, and exactly half a
        // turn stays +pi.
        const double signed_turns = turns <= (std::uint64_t{1} << 32)
                                        ? static_cast<double>(turns)
                                        : static_cast<double>(turns) - 8589934592.0;
        Json phase = Json::object();
        phase["turns_over_2_33"] = turns;
        phase["radians"] = json_number(signed_turns * 0x1p-33 * two_pi);
        phase["note"] =
            "method statevector's state of the program that ran is e^(i\u00b7radians) times these amplitudes: this "
            "method lowers rz, rx, ry, rxx, ryy, rzz and u to phase gates, each without that method's e^(\u2212i\u03b8/2). "
            "No measurement sees it; a gate under a control keeps its phase. Neither method holds the language's own "
            "phase where it differs: its U is e^(i\u03b8/2) times the matrix both take as u, and the reader drops an "
            "uncontrolled gphase.";
        accuracy["global_phase"] = std::move(phase);
    }
    if (report.zero_snaps != 0) {
        accuracy["below_table"] = note_object(
            report.zero_snaps, report.zero_snap_max,
            "phase gates of the lowering (one angle written may be several) within 1e-14 of a turn of a whole turn "
            "are below every entry of the phase table and ran as no phase; this method's bound holds, and method "
            "statevector applies them");
    }
    if (report.snaps != 0) {
        accuracy["moved_angles"] = note_object(
            report.snaps, report.snap_max,
            "phase gates of the lowering within the reader's tolerance, 1e-14 of a turn, of a dyadic angle, by more "
            "than a double's rounding, ran as that dyadic angle");
    }
    return accuracy;
}

// Uses P|b> = i^y (-1)^popcount(b & z) |b ^ x>, where x marks the qubits a factor flips, z those
// that give a sign, and y counts the Y factors. An empty factor list leaves both masks zero and
// yields the coefficient times the squared norm.
Json exact_expectations(std::span<const Observable> observables, const ExactState& state) {
    Json out = Json::array();
    const auto& a = state.amplitudes;
    for (const Observable& observable : observables) {
        std::uint64_t x = 0;
        std::uint64_t z = 0;
        std::uint32_t y = 0;
        for (const PauliFactor& f : observable.factors) {
            // Factor qubits must lie inside the state, or b ^ x below would index past the
            // amplitudes. The masks are joined with OR, so a qubit may appear once per observable:
            // a second X on it would not cancel the first.
            const std::uint64_t bit = std::uint64_t{1} << f.qubit;
            if (f.letter == 'X' || f.letter == 'Y') x |= bit;
            if (f.letter == 'Y' || f.letter == 'Z') z |= bit;
            y += f.letter == 'Y';
        }
        // Amplitude parts carry 30 fraction bits, so their products carry 60. Summing them as
        // 128-bit integers involves no rounding, which makes the total independent of the order of
        // the terms.
        Int128 real = 0;
        Int128 imag = 0;
        for (std::uint64_t b = 0; b < a.size(); ++b) {
            const Int128 o = a[b].re, p = a[b].im;
            const Int128 m = a[b ^ x].re, n = a[b ^ x].im;
            const bool negative = __builtin_popcountll(b & z) & 1;
            // r and i are the real and imaginary parts of conj(a[b ^ x]) * a[b].
            const Int128 r = m * o + n * p;
            const Int128 i = m * p - n * o;
            real += negative ? -r : r;
            imag += negative ? -i : i;
        }
        // Takes the real part of i^y * (real + i*imag). For Y on (|0> + i|1>)/sqrt(2) both terms
        // add -2^59 to imag, up to the rounding of the amplitudes, so y = 1 gives about 2^60,
        // which scales to 1.
        const Int128 value = y % 4 == 0 ? real : y % 4 == 1 ? -imag : y % 4 == 2 ? -real : imag;
        Json entry = Json::object();
        entry["observable"] = observable.text;
        entry["coeff"] = json_number(observable.coefficient);
        entry["value"] = json_number(observable.coefficient * (static_cast<double>(value) * 0x1p-60));
        out.push_back(std::move(entry));
    }
    return out;
}

Json exact_amplitudes(std::span<const std::string> requests, const ExactState& state) {
    Json out = Json::array();
    const std::uint32_t n = state.n;
    for (const std::string& bits : requests) {
        std::uint64_t index = 0;
        // Character n-1-j belongs to qubit j, so a request needs n characters. With n = 3, "110"
        // sets bits 1 and 2 and reads index 6.
        for (std::uint32_t j = 0; j < n && n - 1 - j < bits.size(); ++j) {
            if (bits[n - 1 - j] == '1') index |= std::uint64_t{1} << j;
        }
        Json entry = Json::object();
        entry["bits"] = bits;
        // An index beyond the table reads as a default amplitude instead of memory past the end.
        const ExactAmplitude amplitude = index < state.amplitudes.size() ? state.amplitudes[index] : ExactAmplitude{};
        entry["re"] = static_cast<double>(amplitude.re) * 0x1p-30;
        entry["im"] = static_cast<double>(amplitude.im) * 0x1p-30;
        out.push_back(std::move(entry));
    }
    return out;
}

// The state comes from the input's shared dyadic circuit, while shots, seed, observables and
// outcome texts come from the job, so both must describe the same program.
Status run_exact(const RunInput& input, const CircuitJob& job, const Plan&, Json& result) {
    const auto& circuit = job_dyadic_circuit(input);
    if (!circuit) return fail(circuit.error());
    auto ran = exact_statevector(circuit->circuit);
    if (const auto* error = std::get_if<CompactCircuitError>(&ran)) {
        if (error->kind == CompactCircuitError::Kind::Invalid) return fail("invalid circuit: " + error->text);
        return fail(error->display());
    }
    // This points into ran, which therefore has to stay alive and unmoved until the last read-out.
    // The error alternative was ruled out above, so std::get cannot throw.
    const ExactState* state = &std::get<ExactState>(ran);
    set_member(result, "accuracy", exact_accuracy_record(*circuit));
    set_member(result, "state_hash", hex_digest(statevector_digest(*state)));
    if (job.shots > 0) {
        const std::vector<std::uint64_t> drawn = exact_sample(state->amplitudes, job.seed, job.shots);
        CountsMap counts;
        // The position in drawn is the basis state and the entry its number of shots. States never
        // drawn are skipped so that they leave no zero counts, and += merges basis states that
        // share one outcome text.
        for (std::uint64_t index = 0; index < drawn.size(); ++index) {
            // The exact state keeps qubit q at bit q of its index.
            if (drawn[index] > 0) counts[qasm::outcome_text_little_endian(job.program, index)] += drawn[index];
        }
        write_counts(result, counts_json(std::move(counts)));
    }
    if (!job.observables.empty()) set_member(result, "expectations", exact_expectations(job.observables, *state));
    if (!job.amplitudes.empty()) set_member(result, "amplitudes", exact_amplitudes(job.amplitudes, *state));
    return {};
}

}  // namespace vop::run
