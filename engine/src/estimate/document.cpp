/*
 * Renders finished figures as JSON and puts records in order; nothing is estimated here. Doubles
 * pass through finite_or_null, while counts are written as they are. The export goes either to the
 * routine writer or into a flat logical-counts object built from the tally alone.
 */
#include "estimate/document.hpp"

#include <algorithm>

#include "core/bits.hpp"
#include "estimate/routine/resources.hpp"

namespace vop::estimate {

// The last two arguments reach the entry only when reaction_limited is set; otherwise the `clock`
// key is left out altogether.
Json write_estimate_entry(const PhysicalEstimate& e, std::uint64_t slowdown, bool reaction_limited, double reaction_us,
                          std::uint64_t toffolis) {
    Json entry = Json::object();
    entry["qubit"] = e.qubit;
    entry["code"] = e.code;
    entry["distance"] = e.distance;
    entry["slowdown"] = slowdown;
    entry["physical_qubits"] = e.physical_qubits;
    entry["algorithm_qubits"] = e.algorithm_qubits;
    entry["factory_qubits"] = e.factory_qubits;
    entry["factories"] = e.factories;
    entry["factory_fraction"] = finite_or_null(static_cast<double>(e.factory_qubits) / static_cast<double>(e.physical_qubits));
    // The model works in nanoseconds: 2.5e9 becomes 2.5 s here, and a step of 4000 becomes 4 µs
    // below.
    entry["runtime_s"] = finite_or_null(e.runtime_ns / 1e9);
    entry["steps"] = e.steps;
    entry["step_us"] = finite_or_null(e.step_ns / 1000);
    entry["tiles"] = e.isa.tiles;
    entry["tile_qubits"] = e.tile_qubits;
    entry["logical_error"] = finite_or_null(e.logical_error);
    entry["t_states"] = e.isa.t_states;
    entry["t_target"] = finite_or_null(e.t_target);
    Json budget = Json::object();
    // The index order is the one physical_estimate fills: logical, distillation, synthesis.
    budget["logical"] = finite_or_null(e.budget[0]);
    budget["distillation"] = finite_or_null(e.budget[1]);
    budget["synthesis"] = finite_or_null(e.budget[2]);
    entry["budget"] = std::move(budget);
    // A successful estimate has no factory when it needs no T states or when the qubit's raw T
    // error already meets the target. The key is then written as null, not dropped.
    if (e.factory) {
        Json factory = Json::object();
        factory["qubits"] = e.factory->qubits;
        factory["duration_us"] = finite_or_null(e.factory->duration_ns / 1000);
        factory["output_error"] = finite_or_null(e.factory->output_error);
        Json rounds = Json::array();
        for (const FactoryRound& r : e.factory->rounds) {
            Json round = Json::object();
            round["unit"] = r.reed_muller ? "reed-muller" : "space-efficient";
            round["distance"] = r.distance;
            round["copies"] = r.copies;
            round["unit_qubits"] = r.unit_qubits;
            rounds.push_back(std::move(round));
        }
        factory["rounds"] = std::move(rounds);
        entry["factory"] = std::move(factory);
    } else {
        entry["factory"] = nullptr;
    }
    if (reaction_limited) {
        Json clock = Json::object();
        clock["reaction_us"] = finite_or_null(reaction_us);
        // The requested reaction time stretched by the slowdown: 10 µs at slowdown 3 gives a 30 µs
        // tick.
        clock["tick_us"] = finite_or_null(reaction_us * static_cast<double>(slowdown));
        clock["toffolis"] = toffolis;
        entry["clock"] = std::move(clock);
    }
    return entry;
}

Json write_export(const CountOutcome& counts, ExportKind kind, std::string_view name) {
    if (kind == ExportKind::routine) return write_routine_document(counts, name);
    const LogicalTally& t = counts.tally;
    Json document = Json::object();
    document["numQubits"] = t.logical_qubits;
    document["tCount"] = t.t_gates;
    document["rotationCount"] = t.rotations;
    document["rotationDepth"] = t.rotation_layers;
    // The tally keeps one Toffoli total, so all of it goes out as CCZ and ccixCount is zero; the
    // sum of the two is what has to survive.
    document["cczCount"] = t.toffolis;
    document["ccixCount"] = 0;
    document["measurementCount"] = t.measurements;
    return document;
}

void sort_records(std::vector<EstimateRecord>& records) {
    // Comparing integer keys keeps the order strict and weak even if a runtime were NaN, which a
    // plain `<` on doubles would not, and std::stable_sort requires it. Records equal in both
    // runtime and qubits keep their incoming order.
    std::stable_sort(records.begin(), records.end(), [](const EstimateRecord& a, const EstimateRecord& b) {
        const std::uint64_t ka = total_order_key(a.estimate.runtime_ns), kb = total_order_key(b.estimate.runtime_ns);
        if (ka != kb) return ka < kb;
        return a.estimate.physical_qubits < b.estimate.physical_qubits;
    });
}

}  // namespace vop::estimate
