/*
 * Simulates a job placed on a device target under its noise model and reports counts, expectation
 * values and the distance from the ideal distribution. In run_target_job a helper thread computes
 * what needs no simulation while the calling thread simulates through run_without_member, by
 * trajectories or by density matrix. The two meet at the done callback, which waits on one atomic
 * flag before the helper's output is read. run_prepared_target_job takes the same steps one after
 * another, without proving the placement. Both methods read the model alike: channel list k acts
 * before gate k, and one more list may follow the last gate.
 */
#include "targets/target_run.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <numeric>
#include <system_error>
#include <thread>
#include <variant>

#ifdef __linux__
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

#include "forms/dyadic.hpp"
#include "forms/outcome_text.hpp"
#include "run/arms.hpp"
#include "run/counts.hpp"
#include "sim/exact/bitexact.hpp"
#include "sim/noisy/density.hpp"
#include "sim/noisy/trajectories.hpp"
#include "sim/statevector/drivers.hpp"
#include "sim/statevector/readouts.hpp"
#include "sim/statevector/state.hpp"

namespace vop::targets {

namespace {

using Json = nlohmann::ordered_json;
using Kind = DeviceChannel::Kind;

std::string bad_gate(std::uint64_t index) { return "BadGate(" + std::to_string(index) + ")"; }

// NaN fails both comparisons and so counts as no probability.
bool probability(double p) { return p >= 0.0 && p <= 1.0; }

// The checks every run of a model passes before it simulates, on n positions.
Status check_model(const DeviceNoiseModel& model) {
    const std::size_t n = model.simulated_qubits.size();
    const std::size_t ops = model.ops.size();
    // With three gates there may be four channel lists: one before each gate and one after the
    // last. Fewer lists, or fewer readout pairs than qubits, are allowed.
    if (model.channels.size() > ops + 1 || model.readout.size() > n) return fail(bad_gate(ops));
    for (std::size_t k = 0; k < model.channels.size(); ++k) {
        for (const DeviceChannel& c : model.channels[k]) {
            // A two-qubit channel needs two distinct positions; for the other kinds b is not
            // looked at. The gates' own qubits are not checked here.
            const bool placed = c.kind == Kind::TwoQubitDepolarizing ? c.a < n && c.b < n && c.a != c.b : c.a < n;
            if (!placed || !probability(c.p)) return fail(bad_gate(k));
        }
    }
    for (const auto& [p01, p10] : model.readout) {
        if (!probability(p01) || !probability(p10)) return fail(bad_gate(ops));
    }
    return {};
}

// Moves an observable from the program's qubits to simulated positions. A qubit outside the table
// gets position n, one past the last, instead of a read beyond the table's end.
std::vector<PauliTerm> mapped_pauli(const run::Observable& observable, const DeviceNoiseModel& model) {
    std::vector<PauliTerm> terms;
    for (const run::PauliFactor& f : observable.factors) {
        const std::uint32_t at = f.qubit < model.program_qubits.size() ? model.program_qubits[f.qubit]
                                                                        : static_cast<std::uint32_t>(model.simulated_qubits.size());
        terms.push_back({at, static_cast<char32_t>(f.letter)});
    }
    return terms;
}

// Total variation distance and Hellinger fidelity of two lists of (text, probability) in
// ascending order of distinct texts: every text of either once, in ascending order.
template <typename A, typename B>
std::pair<double, double> compare_sorted(const A& a, const B& b) {
    // Walks both lists at once, as a merge does; a text found in one list counts as 0 in the
    // other. With a = {00: 0.5, 11: 0.5} and b = {00: 1} the absolute differences sum to 1, so the
    // distance is 0.5, and the roots sum to 0.7071, whose square gives a fidelity of 0.5.
    double d = 0.0, f = 0.0;
    auto ia = a.begin();
    auto ib = b.begin();
    while (ia != a.end() || ib != b.end()) {
        // Equal texts set both flags and advance both iterators; otherwise the smaller text goes
        // alone. At least one flag is set on every pass, so the loop ends.
        const bool from_a = ib == b.end() || (ia != a.end() && !(ib->first < ia->first));
        const bool from_b = ia == a.end() || (ib != b.end() && !(ia->first < ib->first));
        const double p = from_a ? ia->second : 0.0;
        const double q = from_b ? ib->second : 0.0;
        d += std::abs(p - q);
        f += std::sqrt(p * q);
        if (from_a) ++ia;
        if (from_b) ++ib;
    }
    return {d * 0.5, f * f};
}

template <typename Noisy>
Json ideal_member(const Result<Distribution>& ideal, const Noisy& noisy, const char* note) {
    Json out = Json::object();
    // An ideal that could not be computed does not fail the run; its reason is reported in the
    // result instead.
    if (!ideal) {
        out["computed"] = false;
        out["why"] = ideal.error();
        return out;
    }
    const auto [distance, fidelity] = compare_sorted(noisy, *ideal);
    out["computed"] = true;
    out["total_variation_distance"] = run::json_number(distance);
    out["hellinger_fidelity"] = run::json_number(fidelity);
    out["note"] = note;
    return out;
}

std::string accuracy_note(const char* before, const char* after) {
    return std::string(before) + kDeviceModelStatement + after;
}

// What a run takes that needs nothing of its simulation, asked for only once the simulation is
// done: it may still be computing beside it. On the density matrix with shots, also the shots'
// draws and every index's outcome text.
struct Beside {
    Result<Distribution> ideal = fail(std::string());
    std::vector<SvDraw> draws;
    std::vector<std::string> texts;
    std::vector<std::uint32_t> by_text;  // the indices in ascending order of their texts, stably
};
using BesideWhenDone = std::function<const Beside&()>;

void compute_beside(const TargetJob& job, const run::Plan& plan, Beside& out) {
    const run::CircuitJob& checked = job.checked_job;
    out.ideal = ideal_distribution(checked.program);
    const auto n = static_cast<std::uint32_t>(job.noise->simulated_qubits.size());
    // This test comes before the shift and the tables of 2^n entries below. run_density refuses a
    // width past the limit before it reads them, and run_trajectories uses only the ideal.
    if (plan.method != "density_matrix" || n > noisy::density_max_qubits) return;
    if (checked.shots > 0) out.draws = sv_draws(checked.shots, checked.seed);
    const std::uint64_t dim = std::uint64_t{1} << n;
    out.texts.reserve(dim);
    for (std::uint64_t j = 0; j < dim; ++j) {
        out.texts.push_back(qasm::outcome_text_on_layout(checked.program, j, n, job.noise->program_qubits));
    }
    out.by_text.resize(dim);
    std::iota(out.by_text.begin(), out.by_text.end(), 0U);
    // Texts of one length over '0' and '1' order as the numbers they write, which compare at once.
    if (checked.program.num_bits <= 64) {
        // Each text is read as a binary number, 0110 as 6, and 64 bits are as many as the word
        // holds. Both sorts must be stable: by_text adds the values of a shared text in ascending
        // index order, and a floating-point sum depends on its order.
        std::vector<std::uint64_t> number(dim, 0);
        for (std::uint64_t j = 0; j < dim; ++j) {
            for (const char c : out.texts[j]) number[j] = number[j] << 1 | (c == '1' ? 1 : 0);
        }
        std::stable_sort(out.by_text.begin(), out.by_text.end(),
                         [&](std::uint32_t a, std::uint32_t b) { return number[a] < number[b]; });
    } else {
        std::stable_sort(out.by_text.begin(), out.by_text.end(),
                         [&](std::uint32_t a, std::uint32_t b) { return out.texts[a] < out.texts[b]; });
    }
}

// The positive values per index summed per text, in ascending order of text: indices sharing a
// text are added in ascending order, as inserts into a map by text would.
template <typename Value>
std::vector<std::pair<std::string_view, Value>> by_text(const Beside& beside, const std::vector<Value>& values) {
    // Grouping needs no map because equal texts stand next to each other in beside.by_text. Values
    // 0.25, 0.5, 0, 0.25 with texts 0, 1, 0, 1 are visited as indices 0, 2, 1, 3 and give 0.25 for
    // text 0 and 0.75 for text 1. The views point into beside.texts, so beside must outlive the
    // result.
    std::vector<std::pair<std::string_view, Value>> out;
    for (const std::uint32_t j : beside.by_text) {
        if (!(values[j] > Value{})) continue;
        const std::string_view text = beside.texts[j];
        if (!out.empty() && out.back().first == text) {
            out.back().second += values[j];
        } else {
            out.emplace_back(text, Value{} + values[j]);
        }
    }
    return out;
}

Status run_trajectories(const TargetJob& job, const run::Plan& plan, const BesideWhenDone& beside, Json& result) {
    const run::CircuitJob& checked = job.checked_job;
    const DeviceNoiseModel& model = *job.noise;
    const auto n = static_cast<std::uint32_t>(model.simulated_qubits.size());
    const std::uint64_t trajectories = qasm::trajectory_count(checked.shots, checked.options);
    const std::uint64_t states = run::states_at_once(n, plan.memory_bytes);
    const std::uint64_t threads = std::min<std::uint64_t>(std::max<std::uint64_t>(logical_processor_count(), 1), 8);
    std::vector<std::vector<noisy::ObservableTerm>> observables;
    // Each observable becomes a list of one term, coefficient included, so the value that comes
    // back is written without scaling it again. run_density applies the coefficient itself.
    for (const run::Observable& o : checked.observables) observables.push_back({{o.coefficient, mapped_pauli(o, model)}});
    // Must pass before device_noise_events, which copies positions and probabilities as they
    // stand.
    if (auto checked_model = check_model(model); !checked_model) return checked_model;

    const std::vector<noisy::NoiseEvent> events = device_noise_events(model);
    noisy::ReadoutModel readout;
    readout.per_qubit = model.readout;
    auto run = noisy::noisy_run_trees(model.ops, n, events, readout, observables, trajectories, checked.seed, states,
                                      threads);
    if (!run) return fail(run.error());

    Json accuracy = Json::object();
    accuracy["class"] = "estimate";
    accuracy["trajectories"] = trajectories;
    accuracy["histories"] = run->leaves;
    accuracy["gate_applications"] = run->gate_applications;
    accuracy["note"] = accuracy_note(
        "each shot an independent noisy trajectory in law under the target's noise model: ",
        "; each bit misread by its qubit's assignment errors; expectation values are means over the trajectories "
        "with their standard errors, of the state before the measurement");
    result["accuracy"] = std::move(accuracy);
    if (!checked.observables.empty()) {
        Json entries = Json::array();
        for (std::size_t i = 0; i < checked.observables.size() && i < run->expectations.size(); ++i) {
            Json entry = Json::object();
            entry["observable"] = checked.observables[i].text;
            entry["coeff"] = run::json_number(checked.observables[i].coefficient);
            entry["value"] = run::json_number(run->expectations[i].first);
            entry["stderr"] = run::json_number(run->expectations[i].second);
            entries.push_back(std::move(entry));
        }
        result["expectations"] = std::move(entries);
    }
    if (checked.shots > 0) {
        run::CountsMap counts;
        for (const auto& [outcome, count] : run->counts) {
            // Different simulated outcomes can write the same classical text, so counts are added
            // rather than assigned.
            counts[qasm::outcome_text_on_layout(checked.program, outcome, n, model.program_qubits)] += count;
        }
        Distribution estimated;
        // Read before counts is moved into the JSON below.
        for (const auto& [text, count] : counts) {
            estimated[text] = static_cast<double>(count) / static_cast<double>(trajectories);
        }
        run::write_counts(result, run::counts_json(std::move(counts)));
        result["shots"] = trajectories;
        result["ideal"] = ideal_member(beside().ideal, estimated,
                                       "the sampled counts over the classical bits against the circuit's ideal "
                                       "distribution by the bit-exact state vector: the target's noise and the shots' "
                                       "own spread together");
    }
    return {};
}

// The sixteen products of two Paulis, P(j / 4) on the first qubit and P(j % 4) on the second,
// made once: a device's channels use them by the hundred.
const std::array<std::vector<SvComplex>, 16>& pauli_pairs() {
    // Index 7 gives P(1) on the first qubit and P(3) on the second. Only the matrix is kept, not
    // the qubits 0 and 1 it was built with; kraus_terms attaches the channel's own. The static is
    // initialised once even when threads arrive together.
    static const std::array<std::vector<SvComplex>, 16> pairs = [] {
        std::array<std::vector<SvComplex>, 16> out;
        for (unsigned j = 0; j < 16; ++j) {
            out[j] = noisy::kron_2x2(pauli_op(0, static_cast<std::uint8_t>(j / 4)),
                                     pauli_op(1, static_cast<std::uint8_t>(j % 4)))
                         .matrix;
        }
        return out;
    }();
    return pairs;
}

std::vector<noisy::KrausTerm> kraus_terms(const DeviceChannel& c) {
    // The weights of a depolarizing channel sum to 1: p = 0.03 on one qubit gives 0.97 for index 0
    // and 0.01 for each of the other three, and p = 0.15 on two qubits gives 0.85 and fifteen
    // times 0.01.
    std::vector<noisy::KrausTerm> terms;
    switch (c.kind) {
        case Kind::OneQubitDepolarizing:
            terms.reserve(4);
            terms.push_back({1.0 - c.p, pauli_op(c.a, 0)});
            for (std::uint8_t k = 1; k <= 3; ++k) terms.push_back({c.p / 3.0, pauli_op(c.a, k)});
            break;
        case Kind::TwoQubitDepolarizing:
            terms.reserve(16);
            for (unsigned j = 0; j < 16; ++j) {
                terms.push_back({j == 0 ? 1.0 - c.p : c.p / 15.0, SvOp{{c.a, c.b}, pauli_pairs()[j]}});
            }
            break;
        case Kind::Dephasing:
            terms.push_back({1.0 - c.p, pauli_op(c.a, 0)});
            terms.push_back({c.p, pauli_op(c.a, 3)});
            break;
        case Kind::AmplitudeDamping:
            // Here p goes into the operators themselves, so each carries weight 1.
            for (SvOp& k : amplitude_damping_ops(c.a, c.p)) terms.push_back({1.0, std::move(k)});
            break;
    }
    return terms;
}

}  // namespace

std::vector<noisy::NoiseEvent> device_noise_events(const DeviceNoiseModel& model) {
    std::vector<noisy::NoiseEvent> events;
    // Runs one step past the last gate to pick up the channels that follow it.
    for (std::size_t k = 0; k <= model.ops.size(); ++k) {
        if (k < model.channels.size()) {
            for (const DeviceChannel& c : model.channels[k]) {
                // device_density_steps drops channels of zero probability too, so both methods
                // simulate the same ones.
                if (!(c.p > 0.0)) continue;
                switch (c.kind) {
                    case Kind::TwoQubitDepolarizing:
                        // Both positions share one 64-bit field, b in the upper half: a = 2 and b
                        // = 1 give 2 + 4294967296 = 4294967298. b is widened before the shift,
                        // which would otherwise exceed its 32 bits.
                        events.push_back({1, c.a | (static_cast<std::uint64_t>(c.b) << 32), c.p});
                        break;
                    case Kind::OneQubitDepolarizing: events.push_back({2, c.a, c.p}); break;
                    case Kind::Dephasing: events.push_back({3, c.a, c.p}); break;
                    case Kind::AmplitudeDamping: events.push_back({4, c.a, c.p}); break;
                }
            }
        }
        if (k < model.ops.size()) events.push_back({0, k, 0.0});
    }
    return events;
}

Result<std::vector<noisy::NoisyStep>> device_density_steps(const DeviceNoiseModel& model) {
    // Keeps the order of device_noise_events, with gates copied in rather than named by index.
    // Only the gates' qubits are checked here; channels are taken as given, so run_density calls
    // check_model first.
    const std::size_t n = model.simulated_qubits.size();
    std::vector<noisy::NoisyStep> steps;
    for (std::size_t k = 0; k <= model.ops.size(); ++k) {
        if (k < model.channels.size()) {
            for (const DeviceChannel& c : model.channels[k]) {
                if (c.p > 0.0) steps.emplace_back(kraus_terms(c));
            }
        }
        if (k < model.ops.size()) {
            for (std::uint32_t q : model.ops[k].qubits) {
                if (q >= n) return fail(bad_gate(k));
            }
            steps.emplace_back(model.ops[k]);
        }
    }
    return steps;
}

namespace {

struct StepsOfModel {
    std::shared_ptr<const DeviceNoiseModel> model;  // held, so no other model takes its place
    std::vector<noisy::NoisyStep> steps;
};

// The steps of the model last simulated: runs of one program on one target share one model.
Result<std::shared_ptr<const StepsOfModel>> density_steps_of(const std::shared_ptr<const DeviceNoiseModel>& model) {
    static std::mutex guard;
    static std::shared_ptr<const StepsOfModel> last;
    {
        const std::lock_guard<std::mutex> lock(guard);
        // Compared by address, not by content: place_with_noise hands a repeated program the same
        // model object. An equal model built anew is a miss, which only costs a rebuild.
        if (last && last->model == model) return last;
    }
    auto steps = device_density_steps(*model);
    if (!steps) return fail(steps.error());
    auto built = std::make_shared<const StepsOfModel>(StepsOfModel{model, std::move(steps).value()});
    const std::lock_guard<std::mutex> lock(guard);
    last = built;
    return std::shared_ptr<const StepsOfModel>(std::move(built));
}

}  // namespace

// The readout pair of each position applied to the outcome probabilities; position q is bit
// n-1-q of an index.
void apply_readout(std::vector<double>& p, std::uint32_t n, const std::vector<std::pair<double, double>>& readout) {
    // Needs p to hold 2^n entries. For n = 2 and q = 0 the bit is 2, so index 0 pairs with 2 and 1
    // with 3. A pair 0.6 and 0.4 with p01 = 0.1 and p10 = 0.2 becomes 0.54 + 0.08 = 0.62 and 0.06
    // + 0.32 = 0.38: the sum is kept.
    for (std::uint32_t q = 0; q < n && q < readout.size(); ++q) {
        const auto [p01, p10] = readout[q];
        if (p01 == 0.0 && p10 == 0.0) continue;
        const std::uint64_t bit = std::uint64_t{1} << (n - 1 - q);
        for (std::uint64_t k = 0; k < p.size(); ++k) {
            // Each pair is taken once, from its member with the bit clear.
            if (k & bit) continue;
            const std::uint64_t m = k | bit;
            // Both old values are read before either is overwritten, since each new one needs
            // both.
            const double pk = p[k], pm = p[m];
            p[k] = (1.0 - p01) * pk + p10 * pm;
            p[m] = p01 * pk + (1.0 - p10) * pm;
        }
    }
}

namespace {

Status run_density(const TargetJob& job, const BesideWhenDone& when_done, Json& result) {
    const run::CircuitJob& checked = job.checked_job;
    const DeviceNoiseModel& model = *job.noise;
    const auto n = static_cast<std::uint32_t>(model.simulated_qubits.size());
    if (n > noisy::density_max_qubits) return fail(noisy::DensityError{true, 0, n}.text());
    if (auto checked_model = check_model(model); !checked_model) return checked_model;
    auto steps = density_steps_of(job.noise);
    if (!steps) return fail(steps.error());
    auto density = noisy::density_from_noisy_ops(n, (*steps)->steps);
    if (!density) return fail(density.error().text());
    const DensityMatrix& rho = *density;
    // Asked for only now, so the simulation does not wait for the helper; an exception the helper
    // kept comes out here.
    const Beside& beside = when_done();

    Json accuracy = Json::object();
    accuracy["class"] = "exact";
    accuracy["note"] = accuracy_note("the noisy state under the target's noise model, exactly: ",
                                     "; counts are seeded samples of its distribution, each bit misread by its qubit's "
                                     "assignment errors; expectation values are of the state before the measurement, "
                                     "with no readout error");
    result["accuracy"] = std::move(accuracy);
    const std::uint64_t dim = std::uint64_t{1} << n;
    std::vector<double> p(dim);
    // The diagonal holds the outcome probabilities. Entry (j, j) of the flat matrix lies at j *
    // 2^n + j, which is 15 for n = 2 and j = 3.
    for (std::uint64_t j = 0; j < dim; ++j) p[j] = rho.state.re[(j << n) | j];
    // Changes p alone: counts and the comparison with the ideal see the misread bits, while the
    // expectations below are taken from rho.
    apply_readout(p, n, model.readout);
    if (checked.shots > 0) {
        std::vector<std::uint64_t> per_index(dim, 0);
        for (const std::uint64_t j : run::sample_counts_from(p, beside.draws)) ++per_index[j];
        run::CountsMap counts;
        for (const auto& [text, count] : by_text(beside, per_index)) counts.emplace_hint(counts.end(), text, count);
        run::write_counts(result, run::counts_json(std::move(counts)));
    }
    if (!checked.observables.empty()) {
        Json entries = Json::array();
        for (const run::Observable& o : checked.observables) {
            Observable weighted;
            weighted.coeff = 1.0;
            weighted.pauli = mapped_pauli(o, model);
            Json entry = Json::object();
            entry["observable"] = o.text;
            entry["coeff"] = run::json_number(o.coefficient);
            entry["value"] = run::json_number(o.coefficient * dm_pauli_expectation(rho, weighted));
            entries.push_back(std::move(entry));
        }
        result["expectations"] = std::move(entries);
    }
    // Written whatever the number of shots, as p is known without sampling; run_trajectories
    // compares only when it has counts.
    result["ideal"] = ideal_member(beside.ideal, by_text(beside, p),
                                   "the noisy distribution over the classical bits, exactly, against the circuit's "
                                   "ideal one by the bit-exact state vector: how far the target's noise moves the "
                                   "answer");
    return {};
}

}  // namespace

std::pair<double, double> compare_distributions(const Distribution& a, const Distribution& b) {
    return compare_sorted(a, b);
}

Result<Distribution> ideal_distribution(const qasm::Program& program) {
    if (program.num_qubits > kIdealMostQubits) {
        return fail(std::to_string(program.num_qubits) + " qubits; the ideal distribution is set beside a result of at most " +
                    std::to_string(kIdealMostQubits));
    }
    auto circuit = qasm::dyadic_circuit(program, false);
    if (!circuit) return fail(qasm::diagnostic_text(circuit.diagnostic()));
    auto state = exact_statevector(circuit->circuit);
    if (auto* e = std::get_if<CompactCircuitError>(&state)) return fail(e->display());
    const std::vector<ExactAmplitude>& amplitudes = std::get<ExactState>(state).amplitudes;
    using I = __int128;
    // Weights are squared magnitudes kept as integers and divided by their own sum, so a common
    // factor of the amplitudes drops out: real parts 1, 0, 0, 1 give a total of 2 and
    // probabilities 0.5, 0, 0, 0.5. Rounding enters only with the conversion to double.
    std::vector<I> weights(amplitudes.size());
    I total = 0;
    for (std::size_t i = 0; i < amplitudes.size(); ++i) {
        weights[i] = I{amplitudes[i].re} * amplitudes[i].re + I{amplitudes[i].im} * amplitudes[i].im;
        total += weights[i];
    }
    // Avoids a division by zero: weights that are all zero then give an empty distribution.
    if (total < 1) total = 1;
    const double whole = static_cast<double>(total);
    Distribution out;
    for (std::size_t i = 0; i < weights.size(); ++i) {
        const double p = static_cast<double>(weights[i]) / whole;
        // Indices that write the same text add up. The threshold applies to each index before the
        // sum, not to the text's total.
        if (p > 1e-12) out[qasm::outcome_text_little_endian(program, i)] += p;
    }
    return out;
}

namespace {

// The helper runs only on what the simulation leaves idle: each of its gates fans out over every
// core, and one thread slowed by the helper holds up the gate. Once the run waits for it, the
// helper is raised back to the ordinary class, so a busy machine cannot starve it; a process not
// allowed to raise a thread back (its nice limit too low) keeps the helper ordinary throughout.
void yield_to_others() {
#ifdef __linux__
    rlimit limit{};
    // getpriority can return -1 as a real nice value, so only errno tells a failure, and it must
    // be cleared first.
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, 0);
    if (errno != 0 || getrlimit(RLIMIT_NICE, &limit) != 0) return;
    // The limit counts down from 20: nice 0 needs a limit of at least 20, nice 5 one of 15.
    // Without that allowance the thread could not leave the idle class again, so it is not put
    // there.
    const bool may_raise = geteuid() == 0 || limit.rlim_cur == RLIM_INFINITY ||
                           static_cast<long long>(limit.rlim_cur) >= 20LL - nice;
    if (!may_raise) return;
    const sched_param none{};
    (void)pthread_setschedparam(pthread_self(), SCHED_IDLE, &none);
#endif
}

void raise_back(std::thread& helper) {
#ifdef __linux__
    // The ordinary class takes a static priority of 0, which the empty parameters give. The thread
    // must not have been joined yet, or its handle is no longer valid.
    const sched_param none{};
    (void)pthread_setschedparam(helper.native_handle(), SCHED_OTHER, &none);
#else
    (void)helper;
#endif
}

// The run without its "target" member.
Result<Json> run_without_member(const TargetJob& job, const run::Plan& plan, const BesideWhenDone& beside) {
    const qasm::Program& program = job.checked_job.program;
    Json result = Json::object();
    result["method"] = plan.method;
    result["qubits"] = program.num_qubits;
    result["gates"] = static_cast<std::uint64_t>(program.ops.size());
    if (plan.method != "trajectories" && plan.method != "density_matrix") {
        return fail("a run on a target runs on density_matrix or trajectories, not " + plan.method);
    }
    Status ran = plan.method == "trajectories" ? run_trajectories(job, plan, beside, result) : run_density(job, beside, result);
    if (!ran) return fail(ran.error());
    return result;
}

}  // namespace

Result<Json> run_prepared_target_job(const TargetJob& job, const run::Plan& plan) {
    // Nothing here proves the placement; a job from prepare_target_run has already passed that
    // check. Everything beside the simulation is computed first, so the callback has nothing to
    // wait for.
    Beside beside;
    compute_beside(job, plan, beside);
    auto result = run_without_member(job, plan, [&]() -> const Beside& { return beside; });
    if (!result) return fail(result.error());
    (*result)["target"] = write_target_member(job);
    return result;
}

Result<Json> run_target_job(const Json& request, const run::Plan& plan) {
    auto prepared = prepare_unchecked_target_run(request);
    if (!prepared) return fail(prepared.error());
    const TargetJob& job = prepared->job;
    // The placed circuit's check, the target member and what the run takes beside its
    // simulation need nothing of it, so they run beside it; a failed check still answers first.
    // A simulation larger than a density matrix's waits for the check instead: one that fails
    // (a program too wide to check) should not cost its run.
    const bool check_beside = job.noise->simulated_qubits.size() <= noisy::density_max_qubits;
    // Either the check's real answer, or a success that stands in until the helper overwrites it.
    // Once the thread has started, it must not be read until done() has returned.
    Status checked = check_beside ? Status{} : check_target_job(*prepared);
    if (!checked) return fail(checked.error());
    Beside beside;
    Json member;
    std::exception_ptr thrown;
    // Set once the helper's work is done: the run reads it then, without waiting for the thread
    // to wind down, which is joined only on the way out.
    std::atomic<bool> finished{false};
    const auto work = [&] {
        yield_to_others();
        try {
            if (check_beside) checked = check_target_job(*prepared);
            // After a failed check, beside and member keep their initial values. The run may still
            // read beside, but its result is dropped for the check's error.
            if (checked) {
                compute_beside(job, plan, beside);
                member = write_target_member(job);
            }
        } catch (...) {
            // An exception leaving a thread's function would end the process, so it is kept here
            // and thrown again by done().
            thrown = std::current_exception();
        }
        // Comes last, with release order: a reader that sees true with acquire also sees checked,
        // beside, member and thrown as the helper left them.
        finished.store(true, std::memory_order_release);
        finished.notify_one();
    };
    std::thread helper;
    try {
        helper = std::thread(work);
    } catch (const std::system_error&) {
        work();
    }
    // Joined on every way out, and what it threw thrown here, as if it had run in turn.
    struct Joined {
        std::thread& thread;
        // joined is declared after everything the helper writes to, so it is destroyed first and
        // the helper has ended before those locals go, also when the simulation throws.
        ~Joined() {
            if (thread.joinable()) thread.join();
        }
    } joined{helper};
    const auto done = [&]() -> const Beside& {
        // Can be called more than once: when the flag is already set there is nothing to raise and
        // nothing to wait for.
        if (!finished.load(std::memory_order_acquire)) {
            raise_back(helper);
            finished.wait(false, std::memory_order_acquire);
        }
        if (thrown) std::rethrow_exception(thrown);
        return beside;
    };
    auto result = run_without_member(job, plan, done);
    // Needed even if the run never asked for beside, as when it failed early or ran trajectories
    // without shots: checked and member may be read only after this.
    done();
    // Tested before the simulation's own error, so a placement that fails its check is reported as
    // such whatever the run made of it.
    if (!checked) return fail(checked.error());
    if (!result) return fail(result.error());
    (*result)["target"] = std::move(member);
    return result;
}

}  // namespace vop::targets
