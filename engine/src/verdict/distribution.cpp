#include "verdict/distribution.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "equiv/ladder/outcome.hpp"
#include "sim/fabric/certificate.hpp"
#include "core/double_text.hpp"
#include "sim/noisy/density.hpp"
#include "sim/statevector/readouts.hpp"
#include "sim/statevector/runs.hpp"
#include "sim/statevector/state.hpp"
#include "verdict/fit.hpp"
#include "verdict/rerun.hpp"

namespace vop::verdict {
namespace {

constexpr std::uint64_t fixed_overhead = 268435456;  // 256 MiB beside the state itself
constexpr std::size_t shown_outcomes = 64;
constexpr std::size_t shown_gaps = 4;


std::uint64_t with_overhead(std::uint64_t need) { return need + need / 32 + fixed_overhead; }

// The measured bits as a compact key: the distinct classical bits a measurement writes, the
// highest-numbered bit most significant, so ascending keys are ascending outcome texts.
struct OutcomeKeys {
    std::vector<std::uint32_t> bits;        // key position -> classical bit, ascending
    std::vector<std::uint64_t> qubit_mask;  // key position -> basis-index bits of its qubits
    std::uint32_t width = 0;                // classical bits of an outcome text

    std::uint64_t key_of(std::uint64_t index) const {
        std::uint64_t key = 0;
        for (std::size_t k = 0; k < bits.size(); ++k) {
            if ((index & qubit_mask[k]) != 0) key |= std::uint64_t{1} << k;
        }
        return key;
    }

    void write_text(std::uint64_t key, std::string& text) const {
        text.assign(width, '0');
        for (std::size_t k = 0; k < bits.size(); ++k) {
            if ((key >> k) & 1) text[width - 1 - bits[k]] = '1';
        }
    }
};

OutcomeKeys outcome_keys(const qasm::Program& program) {
    OutcomeKeys keys;
    keys.width = program.num_bits;
    for (const qasm::MeasurementPair& m : program.measurements) {
        if (m.bit < program.num_bits) keys.bits.push_back(m.bit);
    }
    std::sort(keys.bits.begin(), keys.bits.end());
    keys.bits.erase(std::unique(keys.bits.begin(), keys.bits.end()), keys.bits.end());
    keys.qubit_mask.assign(keys.bits.size(), 0);
    const std::uint32_t n = program.num_qubits;
    for (const qasm::MeasurementPair& m : program.measurements) {
        if (m.bit >= program.num_bits || m.qubit >= n) continue;
        const auto k = std::lower_bound(keys.bits.begin(), keys.bits.end(), m.bit) - keys.bits.begin();
        keys.qubit_mask[static_cast<std::size_t>(k)] |= std::uint64_t{1} << (n - 1 - m.qubit);
    }
    return keys;
}

struct Gap {
    std::string outcome;
    double program = 0.0;
    double intent = 0.0;
    double size = 0.0;
};

// Stable order by gap, largest first, a NaN before every number.
bool before(double a, double b) {
    if (std::isnan(a)) return !std::isnan(b);
    if (std::isnan(b)) return false;
    return a > b;
}

struct GapWalk {
    std::vector<Gap> largest;  // at most four, sorted
    double sum = 0.0;
    Json shown = Json::object();

    void visit(const std::string& outcome, double program, double intent) {
        const double size = std::abs(program - intent);
        sum += size;
        if (largest.size() == shown_gaps && !before(size, largest.back().size)) return;
        auto at = largest.end();
        while (at != largest.begin() && before(size, (at - 1)->size)) --at;
        largest.insert(at, Gap{outcome, program, intent, size});
        if (largest.size() > shown_gaps) largest.pop_back();
    }
};

}  // namespace

Json unchecked_distribution(double tolerance, const std::string& why) {
    Json record = Json::object();
    record["kind"] = "distribution";
    record["outcome"] = "unchecked";
    record["strength"] = "none";
    record["how"] = "none";
    record["why"] = why;
    record["tolerance"] = json_number_or_null(tolerance);
    return record;
}

Result<Json> check_distribution(const Json& intent, const qasm::Program& program, const noise::NoiseModel* noise,
                                std::uint64_t budget) {
    const ExpectedMap expected = read_distribution(intent.is_object() && intent.contains("distribution")
                                                       ? intent["distribution"]
                                                       : Json(nullptr));
    double tolerance = 1e-9;
    if (intent.is_object()) {
        if (auto found = intent.find("tolerance"); found != intent.end() && found->is_number()) {
            tolerance = found->get<double>();
        }
    }
    if (program.steps.has_value()) {
        return unchecked_distribution(tolerance,
                                      "the program measures in the middle, resets after a gate or acts on what it "
                                      "measured; this check computes the distribution of programs whose measurements "
                                      "all come at the end");
    }
    const std::uint32_t n = program.num_qubits;
    const std::string qubits = std::to_string(n);
    std::vector<double> probabilities;
    std::string how;
    std::string how_words;
    if (noise != nullptr && noise->given) {
        const std::uint64_t need = with_overhead(std::uint64_t{16} << (2 * std::min<std::uint32_t>(n, 20)));
        if (need > budget) {
            return unchecked_distribution(tolerance, qubits + " qubits under noise: the density matrix needs about " +
                                                         mebibytes_text(need) + ", more than this job was admitted with (" +
                                                         mebibytes_text(budget) + ")");
        }
        if (n > 16) {
            return unchecked_distribution(
                tolerance, qubits + " qubits under noise: wider than this check computes a density matrix (16 qubits)");
        }
        auto ops = program.sv_ops();
        if (!ops) return fail(ops.error());
        const noisy::NoiseStrengths strengths{noise->depolarizing_1q, noise->depolarizing_2q, noise->amplitude_damping,
                                              noise->dephasing, noise->readout};
        auto dm = noisy::density_under_noise(*ops, n, strengths);
        if (!dm) return fail(dm.error().text());
        probabilities = dm_readout_probabilities(*dm, noise->readout);
        how = "density_matrix";
        how_words = "the density matrix under the run's noise, in double precision";
    } else {
        if (n > 26) {
            return unchecked_distribution(tolerance,
                                          qubits + " qubits: wider than this check computes a distribution (26 qubits)");
        }
        const std::uint64_t need = with_overhead(std::uint64_t{16} << n);
        if (need > budget) {
            return unchecked_distribution(tolerance, qubits + " qubits: the state vector needs about " +
                                                         mebibytes_text(need) + ", more than this job was admitted with (" +
                                                         mebibytes_text(budget) + ")");
        }
        auto ops = program.sv_ops();
        if (!ops) return fail(ops.error());
        auto state = state_vector_new(n);
        if (!state) return fail(state.error());
        if (auto run = sv_run(*state, *ops, 3); !run) return fail(run.message());
        // The probabilities take the real parts' place, and the imaginary parts go before the
        // outcome array is made, so the peak stays that of the state.
        std::vector<double>& re = state->re;
        const std::vector<double>& im = state->im;
        for (std::size_t i = 0; i < re.size(); ++i) re[i] = re[i] * re[i] + im[i] * im[i];
        probabilities = std::move(re);
        state->im = std::vector<double>();
        how = "statevector";
        how_words = "the state vector, in double precision";
    }

    const OutcomeKeys keys = outcome_keys(program);
    const std::uint64_t key_count = std::uint64_t{1} << keys.bits.size();
    std::vector<double> measured(key_count, 0.0);
    std::vector<bool> present(key_count, false);
    for (std::uint64_t i = 0; i < probabilities.size(); ++i) {
        const double p = probabilities[i];
        if (p == 0.0) continue;
        const std::uint64_t key = keys.key_of(i);
        measured[key] += p;
        present[key] = true;
    }
    probabilities = std::vector<double>();

    // Gap entries over the union of measured and stated outcomes, in outcome order.
    GapWalk walk;
    std::uint64_t measured_outcomes = 0;
    for (std::uint64_t key = 0; key < key_count; ++key) measured_outcomes += present[key] ? 1 : 0;
    const bool show = measured_outcomes <= shown_outcomes;
    std::string text;
    auto stated = expected.begin();
    for (std::uint64_t key = 0; key < key_count; ++key) {
        if (!present[key]) continue;
        keys.write_text(key, text);
        for (; stated != expected.end() && stated->first < text; ++stated) walk.visit(stated->first, 0.0, stated->second);
        double intent_p = 0.0;
        if (stated != expected.end() && stated->first == text) intent_p = (stated++)->second;
        walk.visit(text, measured[key], intent_p);
        if (show) walk.shown[text] = json_number_or_null(measured[key]);
    }
    for (; stated != expected.end(); ++stated) walk.visit(stated->first, 0.0, stated->second);

    const double distance = 0.5 * walk.sum;
    const bool holds = tolerance >= distance;
    std::string why;
    if (holds) {
        why = "the exact distribution of the measured bits is within " + double_plain_text(tolerance) +
              " of the intent's (total variation distance " + double_exponent_text(distance, 3) + "), computed by " +
              how_words;
    } else {
        why = "the exact distribution of the measured bits is " + equiv::fixed_text(distance, 4) +
              " from the intent's in total variation distance, past the tolerance " + double_plain_text(tolerance) +
              ", computed by " + how_words + "; the largest gaps: ";
        for (std::size_t g = 0; g < walk.largest.size(); ++g) {
            const Gap& gap = walk.largest[g];
            why += (g == 0 ? "" : ", ") + gap.outcome + " " + equiv::fixed_text(gap.program, 4) + " against " +
                   double_plain_text(gap.intent);
        }
    }
    Json record = Json::object();
    record["kind"] = "distribution";
    record["outcome"] = holds ? "holds" : "fails";
    record["strength"] = "proof";
    record["how"] = how;
    record["why"] = std::move(why);
    record["distance"] = json_number_or_null(distance);
    record["tolerance"] = json_number_or_null(tolerance);
    record["outcomes"] = measured_outcomes;
    if (show) record["distribution"] = std::move(walk.shown);
    if (!holds) {
        Json gaps = Json::array();
        for (const Gap& gap : walk.largest) {
            Json entry = Json::object();
            entry["outcome"] = gap.outcome;
            entry["program"] = json_number_or_null(gap.program);
            entry["intent"] = json_number_or_null(gap.intent);
            gaps.push_back(std::move(entry));
        }
        record["largest_gaps"] = std::move(gaps);
    }
    return record;
}

}  // namespace vop::verdict
