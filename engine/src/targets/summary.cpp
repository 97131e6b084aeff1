/*
 * Condenses a target's stated numbers into JSON statistics. describe_target walks the gates once
 * for each gate name, asks the costing for the native basis, collects the qubits' times and
 * readout errors, and has value_summary reduce each list. target_answer sets that summary beside
 * the view and the full document.
 */
#include "targets/summary.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "core/bits.hpp"
#include "targets/costing.hpp"
#include "targets/document.hpp"
#include "targets/view.hpp"

namespace vop::targets {

namespace {

// The IEEE-754 total order as an integer order: negative values with their bits reversed.
std::int64_t total_order_key(double x) {
    // With the sign bit set, the xor flips the other 63 bits, so a larger magnitude gives a
    // smaller integer: -2.0 sorts below -1.0, and -0.0 becomes -1, just under the 0 of +0.0.
    const auto bits = static_cast<std::int64_t>(double_bits(x));
    return bits < 0 ? bits ^ std::numeric_limits<std::int64_t>::max() : bits;
}

// JSON has no way to write an infinity or a NaN, so either becomes null.
Json finite_or_null(double x) { return std::isfinite(x) ? Json(x) : Json(nullptr); }

}  // namespace

Json value_summary(std::vector<double> values) {
    if (values.empty()) return nullptr;
    // Comparing the doubles with < would break the sort's ordering rule if a NaN were present; the
    // integer keys order every value.
    std::stable_sort(values.begin(), values.end(),
                     [](double a, double b) { return total_order_key(a) < total_order_key(b); });
    Json summary = Json::object();
    summary["min"] = finite_or_null(values.front());
    // For four values the index is 2, the third smallest.
    summary["median"] = finite_or_null(values[values.size() / 2]);
    summary["max"] = finite_or_null(values.back());
    summary["of"] = values.size();
    return summary;
}

Json describe_target(const Target& target) {
    Json gates = Json::array();
    for (const std::string& name : target_gate_names(target)) {
        std::size_t where = 0, arity = 0;
        std::vector<double> errors, durations;
        for (const TargetGate& g : target.gates) {
            if (g.name != name) continue;
            // The first entry of the name gives the arity for all, as check_target refuses a name
            // used with two arities.
            if (where++ == 0) arity = g.qubits.size();
            // Unstated values are left out, so the "of" of a summary can be smaller than "where".
            if (g.error) errors.push_back(*g.error);
            if (g.duration_ns) durations.push_back(*g.duration_ns);
        }
        Json entry = Json::object();
        entry["gate"] = name;
        entry["qubits"] = arity;
        entry["where"] = where;
        entry["error"] = value_summary(std::move(errors));
        entry["duration_ns"] = value_summary(std::move(durations));
        gates.push_back(std::move(entry));
    }

    Json native = Json::object();
    if (auto costing = target_gate_set(target)) {
        native["basis"] = native_basis_name(costing->basis);
        native["exact"] = costing->exact;
        Json costed = Json::object();
        for (const GateCost& c : costing->costs) costed[c.gate] = c.costed_as ? Json(*c.costed_as) : Json(nullptr);
        native["costed_as"] = std::move(costed);
        native["notes"] = costing->notes;
    } else {
        native["refused"] = costing.error();
    }

    std::vector<double> t1, t2, readout;
    for (const TargetQubit& q : target.qubits) {
        if (q.t1_us) t1.push_back(*q.t1_us);
        if (q.t2_us) t2.push_back(*q.t2_us);
        // The mean of the two readout errors: 0.01 and 0.03 count as 0.02.
        if (q.readout) readout.push_back((q.readout->p01 + q.readout->p10) * 0.5);
    }
    Json document = target_to_json(target);
    Json summary = Json::object();
    summary["name"] = target.name;
    // The digest reads the document, so it must be taken before the next two lines move members
    // out of it.
    summary["hash"] = written_target_digest(document);
    summary["source"] = std::move(document["source"]);
    summary["calibration"] = std::move(document["calibration"]);
    summary["qubits"] = target.qubits.size();
    summary["pairs"] = target.coupling.size();
    summary["gates"] = std::move(gates);
    summary["native"] = std::move(native);
    summary["t1_us"] = value_summary(std::move(t1));
    summary["t2_us"] = value_summary(std::move(t2));
    summary["readout_error"] = value_summary(std::move(readout));
    return summary;
}

Json target_answer(const Target& target) {
    Json answer = Json::object();
    answer["summary"] = describe_target(target);
    answer["view"] = target_spec(target);
    answer["document"] = target_to_json(target);
    return answer;
}

}  // namespace vop::targets
