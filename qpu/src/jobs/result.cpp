/*
 * Provider counts become a result document here, checked against the job before anything is
 * computed from them. They must ascend strictly by outcome, fit the program's classical bits and
 * sum to the shots asked for. The circuit's exact distribution is then simulated, carried from
 * qubit to bit indices, and compared with the counts in one merged walk that relies on both lists
 * being sorted without repeats. Counts that arrive indexed by qubits are brought to that same form
 * by counts_over_program_bits, through the same qubit-to-bit mapping.
 */
#include "jobs/result.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <numeric>
#include <utility>
#include <variant>

#include "forms/outcome_text.hpp"
#include "registry/stamp.hpp"
#include "sim/exact/bitexact.hpp"

namespace vop::qpu {

namespace {

// write_job_result picks one of the next two notes by the provenance class, so counts from a
// simulator are never labelled as a processor's.
constexpr const char* kProcessorNote =
    "counts from the processor the provider names, read as counts_source says (shot records, the provider's own counts, or "
    "counts rebuilt from probabilities); not reproducible by recomputation: the same job run again gives other counts, and "
    "no simulation stands in for them; what was set off at the provider, and what was left to its defaults, is in execution";
constexpr const char* kSimulatorNote =
    "counts from the provider's simulator or emulator, as provider.provenance names it, not measured on any device: "
    "classical software's sample of the program, read as counts_source says; they show what that software gives, under "
    "whatever noise it models, not what a device would";
// Starts with a semicolon because it is appended to the simulator note.
constexpr const char* kApproximationClause =
    "; the provider states this simulator is approximate, so its counts may depart from the program's exact distribution "
    "by more than the shots alone";
constexpr const char* kIdealNote =
    "the circuit's exact distribution over its classical bits, by the bit-exact state vector here, against the provider's "
    "counts: the total variation distance, the Hellinger fidelity, and the distance this many shots of the exact "
    "distribution would leave on average (by the normal approximation); a distance well above that is the device's or "
    "the simulator's error, or a program not run as sent";

using u128 = unsigned __int128;

// A ratio or root that is not finite is recorded as null, since JSON cannot hold it.
Json result_number(double value) { return std::isfinite(value) ? Json(value) : Json(nullptr); }

// Bit b of the index is the character at m - 1 - b.
std::string bit_string_of(std::uint64_t index, std::uint32_t m) {
    // Starts as all zeros, so bits at 64 and above, which the index cannot hold, stay '0'. Index 5
    // over 4 bits gives "0101".
    std::string s(m, '0');
    for (std::uint32_t b = 0; b < m && b < 64; ++b)
        if ((index >> b) & 1u) s[m - 1 - b] = '1';
    return s;
}

// Maps a basis-state index over qubits to its index over classical bits by the measurement
// list, a byte of qubits at a time; a bit takes the qubit of its last measurement.
class QubitsToBits {
public:
    // Each qubit gets a mask of the bits it is read into: none if unmeasured, several if it is the
    // last reading of several bits. With qubit 0 read into bit 2 and qubit 1 into bit 0 the masks
    // are 4 and 1, so index 3 maps to 5.
    QubitsToBits(const qasm::Program& program, std::uint32_t n) {
        std::vector<std::uint64_t> mask(n, 0);
        for (const auto& pair : qasm::bit_readings(program))
            if (pair.qubit < n && pair.bit < 64) mask[pair.qubit] |= std::uint64_t{1} << pair.bit;
        // Rounded up to whole bytes: 10 qubits take two tables, and the test q < n below keeps the
        // second from reading masks that do not exist.
        tables_.resize((n + 7) / 8);
        for (std::size_t t = 0; t < tables_.size(); ++t)
            for (unsigned byte = 0; byte < 256; ++byte) {
                std::uint64_t bits = 0;
                for (unsigned k = 0; k < 8; ++k) {
                    const std::size_t q = t * 8 + k;
                    if (q < n && ((byte >> k) & 1u)) bits |= mask[q];
                }
                tables_[t][byte] = bits;
            }
    }
    // One look-up per byte of the index instead of one test per qubit, which matters because
    // callers map up to 2^n indices.
    std::uint64_t operator()(std::uint64_t index) const {
        std::uint64_t bits = 0;
        for (std::size_t t = 0; t < tables_.size(); ++t) bits |= tables_[t][(index >> (8 * t)) & 0xffu];
        return bits;
    }

private:
    std::vector<std::array<std::uint64_t, 256>> tables_;
};

// Either the distribution is filled or why is; ideal_record tells the two apart by whether why is
// empty.
struct Ideal {
    std::vector<std::pair<std::uint64_t, double>> distribution;  // by bit index, ascending
    std::string why;                                            // set when not computed
};

// Failing to compute the distribution does not fail the job: the reason is kept and goes into the
// result in place of the figures.
Ideal exact_distribution(const planner::ProviderRequest& request, std::uint32_t n) {
    Ideal ideal;
    if (n > kIdealMaxQubits) {
        ideal.why = std::to_string(n) + " qubits; the exact distribution is set beside a result of at most " +
                    std::to_string(kIdealMaxQubits);
        return ideal;
    }
    auto run = exact_statevector(request.dyadic);
    if (auto* failure = std::get_if<CompactCircuitError>(&run)) {
        ideal.why = failure->display();
        return ideal;
    }
    const auto& amplitudes = std::get<ExactState>(run).amplitudes;
    // Squared magnitudes are kept as integers and divided by their own total, so the amplitudes'
    // common scale drops out and rounding starts only at the conversion to double. The parts are
    // widened to 128 bits before they are multiplied.
    std::vector<u128> weights(amplitudes.size());
    u128 total = 0;
    for (std::size_t i = 0; i < amplitudes.size(); ++i) {
        const auto re = static_cast<__int128>(amplitudes[i].re), im = static_cast<__int128>(amplitudes[i].im);
        weights[i] = static_cast<u128>(re * re) + static_cast<u128>(im * im);
        total += weights[i];
    }
    if (total == 0) {
        ideal.why = "the circuit's state has no weight";
        return ideal;
    }
    const double whole = static_cast<double>(total);
    const QubitsToBits to_bits(request.program, n);
    auto& dist = ideal.distribution;
    bool ascending = true;
    for (std::size_t i = 0; i < weights.size(); ++i) {
        const double p = static_cast<double>(weights[i]) / whole;
        // Outcomes this unlikely are left out and so do not count towards "ideal_outcomes".
        if (!(p > 1e-12)) continue;
        const std::uint64_t bits = to_bits(i);
        // Equal neighbours still count as ascending here, because the merge below runs in either
        // case.
        if (!dist.empty() && bits < dist.back().first) ascending = false;
        dist.emplace_back(bits, p);
    }
    // Several indices may share one string: their probabilities add in index order.
    if (!ascending)
        std::stable_sort(dist.begin(), dist.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // Merges in place; the write position never passes the read position. (1, 0.25), (1, 0.25),
    // (3, 0.5) becomes (1, 0.5), (3, 0.5).
    std::size_t out = 0;
    for (std::size_t k = 0; k < dist.size(); ++k) {
        if (out > 0 && dist[out - 1].first == dist[k].first)
            dist[out - 1].second += dist[k].second;
        else
            dist[out++] = dist[k];
    }
    dist.resize(out);
    return ideal;
}

// Example: an exact 0.5 and 0.5 against 600 and 400 of 1,000 shots. The differences add to 0.2, so
// the total variation distance is 0.1; the roots of 0.3 and 0.2 add to about 0.995, whose square,
// the fidelity, is about 0.990. The expected sampling distance is about 0.013, so this 0.1 is well
// beyond chance.
Json ideal_record(const Ideal& ideal, const std::vector<std::pair<std::uint64_t, std::uint64_t>>& counts,
                  std::uint64_t shots) {
    if (!ideal.why.empty()) return Json{{"computed", false}, {"why", ideal.why}};
    const double nd = static_cast<double>(shots);
    constexpr double pi = 3.141592653589793;
    double tvd = 0, fidelity = 0;
    std::size_t a = 0, b = 0;
    const auto& dist = ideal.distribution;
    // An outcome found in only one list has 0 for the other side, so it adds to the distance and
    // nothing to the fidelity. Both lists must ascend without repeats, or matching outcomes would
    // be passed by separately.
    while (a < dist.size() || b < counts.size()) {
        double p = 0, q = 0;
        if (b == counts.size() || (a < dist.size() && dist[a].first < counts[b].first)) {
            p = dist[a++].second;
        } else if (a == dist.size() || counts[b].first < dist[a].first) {
            q = static_cast<double>(counts[b++].second) / nd;
        } else {
            p = dist[a++].second;
            q = static_cast<double>(counts[b++].second) / nd;
        }
        tvd += std::fabs(q - p);
        fidelity += std::sqrt(q * p);
    }
    // Each term is the mean absolute error of a sampled frequency: its standard deviation, the
    // root of p(1 - p)/n, times the root of 2/π.
    double sampling = 0;
    // Probabilities that share a string may add up to a hair above 1: no negative root.
    for (const auto& [bits, p] : dist) sampling += std::sqrt(std::max(0.0, 2 * p * (1 - p)) / (nd * pi));
    Json record = Json::object();
    record["computed"] = true;
    record["method"] = "exact";
    record["total_variation_distance"] = result_number(0.5 * tvd);
    record["hellinger_fidelity"] = result_number(fidelity * fidelity);
    record["sampling_tvd_expected"] = result_number(0.5 * sampling);
    record["ideal_outcomes"] = static_cast<std::uint64_t>(dist.size());
    record["note"] = kIdealNote;
    return record;
}

}  // namespace

// A measurement may point past the declared bits: 2 declared bits and a measurement into bit 4
// give 5.
std::uint32_t classical_bit_count(const qasm::Program& program) {
    std::uint32_t m = program.num_bits;
    for (const auto& pair : program.measurements) m = std::max(m, pair.bit + 1);
    return m;
}

// The scan runs in index order, so the result ascends without repeats, as write_job_result
// requires.
SparseCounts sparse_counts(const std::vector<std::uint64_t>& dense) {
    SparseCounts out;
    for (std::size_t i = 0; i < dense.size(); ++i)
        if (dense[i] != 0) out.emplace_back(i, dense[i]);
    return out;
}

// Used twice: by the preparation, before the provider is asked anything, and by write_job_result,
// before bits are used in shifts and strings.
std::optional<std::string> classical_bits_past_bound(const qasm::Program& program) {
    const std::uint32_t m = classical_bit_count(program);
    if (m <= kProviderMaxClassicalBits) return std::nullopt;
    return "the program has " + std::to_string(m) + " classical bits, and a provider job is sealed over at most " +
           std::to_string(kProviderMaxClassicalBits) + ": declare and measure into at most " +
           std::to_string(kProviderMaxClassicalBits) + " bits";
}

// Takes a dense list of all 2^n qubit outcomes. The test n >= 64 comes first because shifting a
// 64-bit one that far is undefined.
Result<SparseCounts> counts_over_program_bits(const std::vector<std::uint64_t>& by_qubit, const qasm::Program& program) {
    const std::uint32_t n = program.num_qubits;
    if (n >= 64 || by_qubit.size() != (std::uint64_t{1} << n))
        return Error{"the provider's counts are " + std::to_string(by_qubit.size()) + " outcomes, for " + std::to_string(n) +
                     " qubits: they are not this program's counts"};
    const QubitsToBits to_bits(program, n);
    SparseCounts by_bits;
    bool ascending = true;
    for (std::size_t i = 0; i < by_qubit.size(); ++i) {
        if (by_qubit[i] == 0) continue;
        const std::uint64_t bits = to_bits(i);
        // Equality clears the flag too, since the early return below skips the merge and must only
        // be taken when no bit string repeats.
        if (!by_bits.empty() && bits <= by_bits.back().first) ascending = false;
        by_bits.emplace_back(bits, by_qubit[i]);
    }
    if (ascending) return by_bits;
    // Several qubit outcomes may read as one bit string: their counts add.
    std::sort(by_bits.begin(), by_bits.end());
    // With two qubits and only qubit 0 measured, into bit 0, outcomes 1 and 3 both read as 1:
    // counts of 30 and 20 become a single 50.
    std::size_t out = 0;
    for (std::size_t k = 0; k < by_bits.size(); ++k) {
        if (out > 0 && by_bits[out - 1].first == by_bits[k].first) by_bits[out - 1].second += by_bits[k].second;
        else by_bits[out++] = by_bits[k];
    }
    by_bits.resize(out);
    return by_bits;
}

// The outcome is taken by value so its records can be moved into the document. All refusals come
// before the exact simulation, the costly step.
Result<Json> write_job_result(const planner::ProviderRequest& request, ProviderOutcome outcome,
                              const ProviderStatements& statements) {
    // Released on every path, the failures included.
    const auto counts_list = std::move(outcome.counts);

    // Stays empty when the record has no provenance text; the class look-up then decides on the
    // empty string.
    std::string prov;
    if (outcome.provider.is_object())
        if (auto it = outcome.provider.find("provenance"); it != outcome.provider.end() && it->is_string()) prov = *it;
    const auto cls = provenance_class(prov);
    if (!cls) return Error{"the provider's provenance " + prov + " is not silicon, a simulator or an emulator"};
    const bool measured = *cls == "measured";
    // Approximation is a statement about simulation, so it contradicts counts said to come from a
    // processor.
    if (measured && statements.approximate) return Error{"a processor's counts are not approximate; a simulator's may be"};
    Json accuracy = Json::object();
    accuracy["class"] = *cls;
    if (measured) {
        accuracy["note"] = kProcessorNote;
    } else if (statements.approximate) {
        accuracy["approximate"] = true;
        accuracy["note"] = std::string(kSimulatorNote) + kApproximationClause;
    } else {
        accuracy["note"] = kSimulatorNote;
    }

    const std::uint32_t n = request.program.num_qubits;
    const std::uint32_t m = classical_bit_count(request.program);
    if (auto past = classical_bits_past_bound(request.program)) return Error{*past};
    // Summed in 128 bits, so huge counts cannot wrap round to the expected number of shots.
    u128 sum = 0;
    bool in_order = true;
    for (std::size_t k = 0; k < counts_list.size(); ++k) {
        sum += counts_list[k].second;
        if (k > 0 && counts_list[k].first <= counts_list[k - 1].first) in_order = false;
    }
    if (!in_order) return Error{"internal: the provider's counts are not by ascending outcome"};
    // The list ascends, so only its last outcome needs testing. With 3 bits, outcome 9 leaves 1
    // after the shift and is refused as 1001. At 64 bits every index fits, and the shift would be
    // undefined.
    if (!counts_list.empty() && m < 64 && counts_list.back().first >> m != 0) {
        const std::uint64_t past = counts_list.back().first;
        return Error{"the provider's counts hold outcome " +
                     bit_string_of(past, static_cast<std::uint32_t>(std::bit_width(past))) + ", past the program's " +
                     std::to_string(m) + " classical bits"};
    }
    if (sum != request.shots) {
        std::string sum_text;
        // Digits are put in front one at a time because std::to_string has no 128-bit form; the
        // first condition makes a sum of zero print as "0".
        for (u128 s = sum; sum_text.empty() || s > 0; s /= 10) sum_text.insert(sum_text.begin(), char('0' + int(s % 10)));
        return Error{"the provider's counts sum to " + sum_text + " over " + std::to_string(counts_list.size()) +
                     " outcomes, and the job asked for " + std::to_string(request.shots) + " shots: they are not its counts"};
    }

    // Zero entries are dropped so "distinct_outcomes" counts only outcomes that were seen.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> counts;  // by bit index, ascending
    counts.reserve(counts_list.size());
    for (const auto& entry : counts_list)
        if (entry.second != 0) counts.push_back(entry);

    const Ideal ideal = exact_distribution(request, n);

    Json doc = Json::object();
    doc["method"] = "provider";
    doc["qubits"] = n;
    doc["gates"] = static_cast<std::uint64_t>(request.program.ops.size());
    doc["accuracy"] = std::move(accuracy);
    doc["shots"] = request.shots;
    doc["provider"] = std::move(outcome.provider);
    doc["calibration"] = outcome.calibration ? Json(*outcome.calibration) : Json(nullptr);
    doc["compiled"] = std::move(outcome.compiled);
    doc["job"] = std::move(outcome.job);
    doc["ideal"] = ideal_record(ideal, counts, request.shots);
    doc["cost"] = std::move(outcome.cost);
    doc["energy"] = std::move(outcome.energy);
    doc["counts_source"] = counts_source_name(statements.counts_source);
    doc["execution"] = statements.execution;

    // Largest count first, equal counts by bit string.
    std::vector<std::size_t> order(counts.size());
    // Positions are sorted, not the counts, which stay in ascending order. A stable sort from that
    // order leaves ties by index, and for strings of equal length that is also text order.
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return counts[a].second > counts[b].second; });
    Json map = Json::object();
    // The strings are distinct: appended without the ordered map's linear look-up.
    auto& entries = *map.get_ptr<Json::object_t*>();
    // The list is cut at the limit, so no more room than that is reserved.
    entries.reserve(std::min(order.size(), kResultMaxCounts));
    // Shots of the outcomes past the limit: the listed counts and this number together give the
    // job's shots. As the largest come first, the rarest are the ones left out.
    std::uint64_t omitted = 0;
    for (std::size_t k = 0; k < order.size(); ++k) {
        if (k < kResultMaxCounts)
            entries.emplace_back(bit_string_of(counts[order[k]].first, m), Json(counts[order[k]].second));
        else
            omitted += counts[order[k]].second;
    }
    doc["counts"] = std::move(map);
    doc["distinct_outcomes"] = static_cast<std::uint64_t>(counts.size());
    doc["omitted_shots"] = omitted;
    stamp_engine(doc, "vop.rodavar.job-result/1");
    return doc;
}

}  // namespace vop::qpu
