#include "verdict/distribution.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "equiv/ladder/outcome.hpp"
#include "forms/outcome_text.hpp"
#include "sim/fabric/certificate.hpp"
#include "core/double_text.hpp"
#include "core/huge_pages.hpp"
#include "sim/noisy/density.hpp"
#include "sim/statevector/drivers.hpp"
#include "sim/statevector/readouts.hpp"
#include "sim/statevector/runs.hpp"
#include "sim/statevector/state.hpp"
#include "verdict/fit.hpp"
#include "job/intent_rerun.hpp"
#include "run/dynamic.hpp"

namespace vop::verdict {
namespace {

constexpr std::uint64_t fixed_overhead = 268435456;  // 256 MiB beside the state itself
constexpr std::size_t shown_outcomes = 64;
constexpr std::size_t shown_gaps = 4;
// The widest program whose measured branches are followed exactly.
constexpr std::uint32_t dynamic_qubit_limit = 20;


std::uint64_t with_overhead(std::uint64_t need) { return need + need / 32 + fixed_overhead; }

// The measured bits as a compact key: the distinct classical bits a measurement writes, the
// highest-numbered bit most significant, so ascending keys are ascending outcome texts.
struct OutcomeKeys {
    std::vector<std::uint32_t> bits;        // key position -> classical bit, ascending
    std::vector<std::uint64_t> qubit_mask;  // key position -> basis-index bits of its qubits
    std::uint32_t width = 0;                // classical bits of an outcome text
    // A byte of the basis index at a time: tables[b][v] is the key of the index whose byte b
    // is v and every other byte 0; a key is the union of its bytes' keys.
    std::vector<std::array<std::uint64_t, 256>> tables;

    void make_tables(std::uint32_t qubits) {
        tables.assign((qubits + 7) / 8, {});
        for (std::size_t b = 0; b < tables.size(); ++b) {
            for (std::uint64_t v = 0; v < 256; ++v) {
                std::uint64_t key = 0;
                for (std::size_t k = 0; k < bits.size(); ++k) {
                    if (((v << (8 * b)) & qubit_mask[k]) != 0) key |= std::uint64_t{1} << k;
                }
                tables[b][v] = key;
            }
        }
    }

    // Each key position reads one qubit and every qubit is read: keys are the basis indices
    // with their bits moved.
    bool one_to_one(std::uint32_t qubits) const {
        std::uint64_t all = 0;
        for (std::uint64_t mask : qubit_mask) {
            if (std::popcount(mask) != 1) return false;
            all |= mask;
        }
        // Two bits may read one qubit: then some basis states share a key.
        return qubit_mask.size() == qubits && std::popcount(all) == static_cast<int>(qubits);
    }

    std::uint64_t key_of(std::uint64_t index) const {
        std::uint64_t key = 0;
        for (std::size_t b = 0; b < tables.size(); ++b) key |= tables[b][(index >> (8 * b)) & 255];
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
    const std::uint32_t n = program.num_qubits;
    // Each bit reads the qubit of its last measurement.
    for (const qasm::MeasurementPair& m : qasm::bit_readings(program)) {
        keys.bits.push_back(m.bit);
        keys.qubit_mask.push_back(m.qubit < n ? std::uint64_t{1} << (n - 1 - m.qubit) : 0);
    }
    keys.make_tables(n);
    return keys;
}

// The items [0, n) in one range a thread, as many threads as the state's kernels take.
Status in_ranges(std::uint64_t n, const std::function<void(std::uint64_t, std::uint64_t)>& work) {
    const std::uint64_t threads = sv_worker_count(n, sv_processor_count());
    if (threads <= 1) {
        work(0, n);
        return {};
    }
    const std::uint64_t share = (n + threads - 1) / threads;
    return sv_scoped_threads(threads, [&](std::uint64_t t) { work(std::min(n, t * share), std::min(n, (t + 1) * share)); },
                             "a thread of the distribution check failed");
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

    // `outcome` makes the outcome's text, asked only when the gap is among the largest so far.
    template <class Text>
    void visit(const Text& outcome, double program, double intent) {
        const double size = std::abs(program - intent);
        sum += size;
        if (largest.size() == shown_gaps && !before(size, largest.back().size)) return;
        auto at = largest.end();
        while (at != largest.begin() && before(size, (at - 1)->size)) --at;
        largest.insert(at, Gap{outcome(), program, intent, size});
        if (largest.size() > shown_gaps) largest.pop_back();
    }
};

// A stated outcome placed among the keys: the first key whose text is not below it, and
// whether that key's text is the outcome itself.
struct Placed {
    std::uint64_t bound = 0;
    bool equal = false;
};

Placed place(const OutcomeKeys& keys, std::uint64_t key_count, const std::string& outcome, std::string& text) {
    // The text of a key itself: its measured bits read off, every other character "0".
    if (outcome.size() == keys.width) {
        std::uint64_t key = 0;
        std::size_t ones = 0;
        bool digits = true;
        for (std::size_t k = 0; k < keys.bits.size(); ++k) {
            const char c = outcome[keys.width - 1 - keys.bits[k]];
            if (c == '1') key |= std::uint64_t{1} << k;
            digits = digits && (c == '0' || c == '1');
        }
        for (char c : outcome) ones += c != '0' ? 1 : 0;
        if (digits && ones == static_cast<std::size_t>(std::popcount(key))) return Placed{key, true};
    }
    std::uint64_t low = 0;
    std::uint64_t high = key_count;
    while (low < high) {
        const std::uint64_t mid = low + (high - low) / 2;
        keys.write_text(mid, text);
        if (text < outcome) {
            low = mid + 1;
        } else {
            high = mid;
        }
    }
    Placed placed{low, false};
    if (low < key_count) {
        keys.write_text(low, text);
        placed.equal = text == outcome;
    }
    return placed;
}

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

namespace {

// As few decimals as show `value` apart from `from` (four at least): a gap just past a small
// tolerance never prints as no gap ("0.0000 from the intent's"). `past` asks for a text above
// `from`, else only one that differs from it.
std::string distribution_apart_text(double value, double from, bool past) {
    for (int decimals = 4; decimals <= 17; ++decimals) {
        const std::string text = equiv::fixed_text(value, decimals);
        const double shown = std::strtod(text.c_str(), nullptr);
        if (past ? shown > from : shown != from) return text;
    }
    return double_exponent_text(value, 3);
}

// The intent's record from the gaps walked over every outcome.
Json distribution_record(GapWalk& walk, std::uint64_t measured_outcomes, double tolerance, const std::string& how,
                         const std::string& how_words) {
    const bool show = measured_outcomes <= shown_outcomes;
    const double distance = 0.5 * walk.sum;
    const bool holds = tolerance >= distance;
    std::string why;
    if (holds) {
        why = "the exact distribution of the measured bits is within " + double_plain_text(tolerance) +
              " of the intent's (total variation distance " + double_exponent_text(distance, 3) + "), computed by " +
              how_words;
    } else {
        why = "the exact distribution of the measured bits is " + distribution_apart_text(distance, tolerance, true) +
              " from the intent's in total variation distance, past the tolerance " + double_plain_text(tolerance) +
              ", computed by " + how_words + "; the largest gaps: ";
        for (std::size_t g = 0; g < walk.largest.size(); ++g) {
            const Gap& gap = walk.largest[g];
            why += (g == 0 ? "" : ", ") + gap.outcome + " " + distribution_apart_text(gap.program, gap.intent, false) + " against " +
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

// A program that measures in the middle, resets or acts on what it measured: its exact
// distribution followed branch by branch on the state vector, for a handful of qubits.
Result<Json> check_dynamic_distribution(const ExpectedMap& expected, double tolerance, const qasm::Program& program,
                                        std::uint64_t budget) {
    const std::uint32_t n = program.num_qubits;
    if (n > dynamic_qubit_limit) {
        return unchecked_distribution(tolerance,
                                      "the program measures in the middle, resets after a gate or acts on what it "
                                      "measured, and has " + std::to_string(n) + " qubits; this check follows the "
                                      "branches of such a program exactly up to " + std::to_string(dynamic_qubit_limit) +
                                      " qubits");
    }
    auto ops = program.sv_ops();
    if (!ops) return fail(ops.error());
    auto state = state_vector_new(n);
    if (!state) return fail(state.error());
    // The states held at once, each a copy of the state vector, within the job's budget.
    const std::uint64_t state_bytes = with_overhead(std::uint64_t{16} << n) - fixed_overhead;
    const std::uint64_t limit = std::min<std::uint64_t>(64, budget / state_bytes);
    auto measured = dynamic::dynamic_distribution_sv(*program.steps, program.ops, program.num_bits, std::move(*state),
                                                     std::max<std::uint64_t>(limit, 1), *ops);
    if (!measured) return unchecked_distribution(tolerance, measured.error());
    GapWalk walk;
    std::uint64_t measured_outcomes = 0;
    auto stated = expected.begin();
    const auto visit_stated_before = [&](const std::string& outcome) {
        for (; stated != expected.end() && stated->first < outcome; ++stated) {
            walk.visit([&] { return stated->first; }, 0.0, stated->second);
        }
    };
    for (const auto& [outcome, p] : *measured) {
        if (p == 0.0) continue;
        visit_stated_before(outcome);
        double intent_p = 0.0;
        if (stated != expected.end() && stated->first == outcome) intent_p = (stated++)->second;
        // By an init-capture: clang before 16 cannot capture a structured binding.
        walk.visit([&o = outcome] { return o; }, p, intent_p);
        if (++measured_outcomes <= shown_outcomes) walk.shown[outcome] = json_number_or_null(p);
    }
    for (; stated != expected.end(); ++stated) walk.visit([&] { return stated->first; }, 0.0, stated->second);
    return distribution_record(walk, measured_outcomes, tolerance, "statevector",
                               "following every branch of its measurements on the state vector, in double precision");
}

}  // namespace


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
        if (noise != nullptr && noise->given) {
            return unchecked_distribution(tolerance,
                                          "the program measures in the middle, resets after a gate or acts on what it "
                                          "measured, under noise; this check follows the branches of such a program "
                                          "exactly without noise only");
        }
        return check_dynamic_distribution(expected, tolerance, program, budget);
    }
    const std::uint32_t n = program.num_qubits;
    const std::string qubits = std::to_string(n);
    std::vector<double> probabilities;
    std::vector<double> spare;  // the state's imaginary parts, whose pages are already present
    bool any_negative = false;  // a density matrix's diagonal may dip below 0 by rounding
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
        any_negative = std::any_of(probabilities.begin(), probabilities.end(), [](double p) { return p < 0.0; });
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
        // The probabilities take the real parts' place and the outcome array the imaginary
        // parts', so the peak stays that of the state.
        std::vector<double>& re = state->re;
        const std::vector<double>& im = state->im;
        if (auto squared = in_ranges(re.size(), [&](std::uint64_t from, std::uint64_t to) {
                for (std::uint64_t i = from; i < to; ++i) re[i] = re[i] * re[i] + im[i] * im[i];
            });
            !squared) {
            return fail(squared.error());
        }
        probabilities = std::move(re);
        spare = std::move(state->im);
        how = "statevector";
        how_words = "the state vector, in double precision";
    }

    const OutcomeKeys keys = outcome_keys(program);
    const std::uint64_t key_count = std::uint64_t{1} << keys.bits.size();
    // Scattered by key: huge pages spare the address cache a miss on nearly every add. A key is
    // measured when a probability that is not zero lands on it: while none is below zero, that
    // is when its sum is not zero.
    std::unique_ptr<double[]> fresh;
    double* measured = spare.size() >= key_count ? spare.data() : nullptr;
    if (measured == nullptr) {
        fresh.reset(new double[key_count]);
        measured = fresh.get();
        advise_huge_pages(measured, key_count * sizeof(double));
    }
    if (auto zeroed = in_ranges(key_count, [&](std::uint64_t from, std::uint64_t to) { std::fill(measured + from, measured + to, 0.0); });
        !zeroed) {
        return fail(zeroed.error());
    }
    std::vector<bool> marked(any_negative ? key_count : 0, false);
    const auto scatter = [&](std::uint64_t from, std::uint64_t to) {
        for (std::uint64_t i = from; i < to; ++i) {
            const double p = probabilities[i];
            if (p == 0.0) continue;
            const std::uint64_t key = keys.key_of(i);
            measured[key] += p;
            if (any_negative) marked[key] = true;
        }
    };
    // Every basis state its own key: no two ranges add into one place.
    if (keys.one_to_one(n) && !any_negative) {
        if (auto spread = in_ranges(probabilities.size(), scatter); !spread) return fail(spread.error());
    } else {
        scatter(0, probabilities.size());
    }
    probabilities = std::vector<double>();
    const auto present = [&](std::uint64_t key) { return any_negative ? bool(marked[key]) : measured[key] != 0.0; };

    // Gap entries over the union of measured and stated outcomes, in outcome order. Ascending
    // keys are ascending texts, so each stated outcome is placed among the keys once and a
    // key's text is written only when it is shown or among the largest gaps.
    GapWalk walk;
    std::uint64_t measured_outcomes = 0;  // the shown map is dropped once there are more than it shows
    std::string text;
    std::vector<Placed> placed;
    placed.reserve(expected.size());
    for (const auto& [outcome, p] : expected) placed.push_back(place(keys, key_count, outcome, text));
    auto stated = expected.begin();
    std::size_t s = 0;
    for (std::uint64_t key = 0; key < key_count; ++key) {
        if (!present(key)) continue;
        for (; stated != expected.end() && (placed[s].bound < key || (placed[s].bound == key && !placed[s].equal));
             ++stated, ++s) {
            walk.visit([&] { return stated->first; }, 0.0, stated->second);
        }
        double intent_p = 0.0;
        if (stated != expected.end() && placed[s].bound == key && placed[s].equal) {
            intent_p = stated->second;
            ++stated;
            ++s;
        }
        const auto key_text = [&] {
            std::string out;
            keys.write_text(key, out);
            return out;
        };
        walk.visit(key_text, measured[key], intent_p);
        if (++measured_outcomes <= shown_outcomes) walk.shown[key_text()] = json_number_or_null(measured[key]);
    }
    for (; stated != expected.end(); ++stated) walk.visit([&] { return stated->first; }, 0.0, stated->second);

    return distribution_record(walk, measured_outcomes, tolerance, how, how_words);
}

}  // namespace vop::verdict
