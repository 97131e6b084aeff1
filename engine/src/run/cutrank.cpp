// The cutrank arm: a Clifford circuit followed by one layer of one-qubit gates, summed qubit by
// qubit along the thorough search's qubit order in a table of 2^max_cut entries. Counts are
// exact samples from one seeded stream; amplitudes carry the circuit's own global phase.
#include <cmath>
#include <string>

#include "run/arms.hpp"
#include "run/counts.hpp"
#include "catalog/plan.hpp"
#include "forms/outcome_text.hpp"
#include "sim/cutrank/anneal.hpp"
#include "sim/cutrank/global_phase.hpp"
#include "sim/cutrank/pass.hpp"
#include "sim/cutrank/search.hpp"

namespace vop::run {
namespace {

constexpr std::string_view note =
    "the state's sum taken qubit by qubit along an order of the qubits, in a table of 2^max_cut entries (single "
    "class: the table stored in single precision, its arithmetic in double); counts are exact samples, seeded; "
    "amplitudes carry the circuit's own global phase, found by tracking one amplitude of the Clifford part exactly "
    "through the circuit";

// Given as the result's global_phase when the phase search succeeds but answers no phase.
constexpr std::string_view phase_not_fixed =
    "not fixed: tracking it exactly would take more than one job may; the amplitudes share one unknown phase, and "
    "their magnitudes and relative phases are exact";

// The last character is qubit 0: "011" with n = 3 gives flags 1, 1, 0. A shorter text leaves the
// higher qubits at 0, extra leading characters are ignored, and any character but '1' counts as 0.
std::vector<std::uint8_t> bits_to_flags(const std::string& bits, std::size_t n) {
    std::vector<std::uint8_t> flags(n, 0);
    for (std::size_t i = 0; i < n && i < bits.size(); ++i) flags[i] = bits[bits.size() - 1 - i] == '1';
    return flags;
}

// Runs one full pass per shot, so the time grows with the shots. The generator state lives outside
// the loop so that the shots draw on from one another instead of each starting at the seed.
Result<CountsMap> cutrank_sample(const CutOrder& cut, const qasm::Program& program, std::uint64_t shots,
                                 std::uint64_t seed, std::uint64_t max_cut, bool single) {
    // run_cutrank passes this same width as the limit, so the check binds only for a caller with a
    // smaller one.
    const std::uint64_t widest = widest_cut(cut);
    if (widest > max_cut) return fail(fmt_cutrank_error(cutrank_cut_too_wide(widest, max_cut)));
    std::uint64_t random = seed;
    CountsMap counts;
    for (std::uint64_t s = 0; s < shots; ++s) {
        // No outcome is prescribed, so the pass picks the bits itself and hands them back.
        auto pass = single ? cutrank_pass_f32(cut, std::nullopt, random) : cutrank_pass_f64(cut, std::nullopt, random);
        if (!pass) return std::move(pass).take_error();
        counts[qasm::outcome_text_of_qubits(program, pass->bits)] += 1;
    }
    return counts;
}

}  // namespace

// The order found first settles everything after it: its widest cut sizes the table, and the
// table's size against the memory budget settles the precision that both counts and amplitudes
// use.
Status run_cutrank(const RunInput&, const CircuitJob& job, const Plan& plan, Json& result) {
    auto searched = search_cut_order(job.program, true);
    if (!searched) return std::move(searched).take_error();
    CutOrder& cut = *searched;
    const std::uint64_t max_cut = widest_cut(cut);
    // Adding negative zero leaves every double as it is, the sign of a zero included.
    const double order_work = order_cost(cut.ranks) + -0.0;
    CutSummary summary;
    summary.widest = static_cast<std::uint32_t>(max_cut);
    summary.qubits = static_cast<std::uint32_t>(cut.qubits);
    summary.entries = order_work;
    // Single precision is taken only when the budget is below the size asked for here: for a table
    // of 1000 bytes, a budget of 1000 keeps double and 999 does not.
    const bool single = plan.memory_bytes < cutrank_table_bytes(summary, false);
    Json accuracy = Json::object();
    accuracy["class"] = single ? "single" : "exact";
    accuracy["max_cut"] = max_cut;
    accuracy["order_work"] = json_number(order_work);
    accuracy["note"] = note;
    set_member(result, "accuracy", std::move(accuracy));
    if (job.shots > 0) {
        auto counts = cutrank_sample(cut, job.program, job.shots, job.seed, max_cut, single);
        if (!counts) return std::move(counts).take_error();
        write_counts(result, counts_json(std::move(*counts)));
    }
    if (!job.amplitudes.empty()) {
        // Three endings: an error stops the run, a phase is applied to the order, and an empty
        // answer lets the amplitudes go out with a note that their common phase is unknown.
        auto phase = cutrank_global_phase(job.program, cut, max_cut, single);
        if (!phase) return std::move(phase).take_error();
        // Changes the order in place, so it must happen once and before the loop, whose amplitudes
        // are all read from that order. The samples above were taken before this change.
        if (*phase) cut_order_apply_global_phase(cut, **phase);
        Json entries = Json::array();
        // Entries follow the order of the request, and a text asked for twice is worked out and
        // listed twice.
        for (const std::string& bits : job.amplitudes) {
            auto a = cutrank_amplitude(cut, bits_to_flags(bits, cut.qubits), max_cut, single);
            if (!a) return std::move(a).take_error();
            Json e = Json::object();
            e["bits"] = bits;
            e["re"] = json_number(a->re);
            e["im"] = json_number(a->im);
            entries.push_back(std::move(e));
        }
        set_member(result, "amplitudes", std::move(entries));
        if (!*phase) set_member(result, "global_phase", Json(phase_not_fixed));
    }
    return {};
}

}  // namespace vop::run
