/*
 * Settles the physical parameters of each qubit a pulse schedule acts on and describes them for
 * the answer. pulse_qubits_from_target resolves the optional target, refuses options that name
 * qubits outside the schedule, then fills every parameter from the job, the target or a default,
 * in that order. The device with converted units and its JSON description are built side by side,
 * so the report shows the values that were settled and where each came from.
 */
#include "pulse/device.hpp"

#include <algorithm>

#include "pulse/schedule_json.hpp"
#include "qasm/unroll/coded_message.hpp"
#include "targets/document.hpp"
#include "targets/resolve.hpp"

namespace vop::pulse {

namespace {

// Gives every refusal here the same code, including those passed on from resolving the target.
Error refuse(std::string message) { return fail(qasm::with_code("J040", std::move(message))); }

// Written as it stands into the description's "model", so it has to change whenever the simulated
// model does.
const char* const model_text =
    "each qubit a ladder of its levels in the frame rotating at its frequency, under the rotating-wave approximation, "
    "the envelope held for each sample; relaxation and pure dephasing from T1 and T2; static ZZ couplings";

// The job's member when it is a number.
std::optional<double> job_value(const PulseOptions& options, std::uint32_t q, const char* name) {
    // A member that is not a number counts as absent, so settle moves on to the target or the
    // default instead of refusing it.
    auto it = options.qubits.find(q);
    if (it == options.qubits.end()) return std::nullopt;
    auto m = it->second.find(name);
    if (m == it->second.end() || !m->is_number()) return std::nullopt;
    return m->get<double>();
}

Json optional_number(const std::optional<double>& v) { return v ? finite_or_null(*v) : Json(nullptr); }

}  // namespace

// {0, 2} becomes "$0, $2"; the empty list gets words of its own so that the error sentences built
// around it still read whole.
std::string format_qubit_list(const std::vector<std::uint32_t>& qubits) {
    if (qubits.empty()) return "no qubit";
    std::string out;
    for (std::size_t i = 0; i < qubits.size(); ++i) out += (i ? ", $" : "$") + std::to_string(qubits[i]);
    return out;
}

Result<SettledDevice> pulse_qubits_from_target(const PulseSchedule& schedule, const PulseOptions& options,
                                               const Json& request) {
    // Stays empty when the request has no target or a null one; the parameters then come from the
    // options and defaults alone.
    std::optional<targets::Target> target;
    if (request.is_object()) {
        auto it = request.find("target");
        if (it != request.end() && !it->is_null()) {
            auto resolved = targets::resolve_target(*it);
            if (!resolved) return refuse(resolved.error());
            target = std::move(*resolved);
        }
    }
    const std::vector<std::uint32_t> qubits = schedule_qubits(schedule);
    // The binary search relies on schedule_qubits returning its list in ascending order.
    auto acts_on = [&](std::uint32_t q) { return std::binary_search(qubits.begin(), qubits.end(), q); };
    // Parameters for an untouched qubit are refused, not ignored, so a mistyped index shows up as
    // an error instead of a silent default.
    for (const auto& [q, params] : options.qubits) {
        if (!acts_on(q)) {
            return refuse("pulse.qubits." + std::to_string(q) + ": the schedule does not act on qubit " + std::to_string(q) +
                          "; it acts on " + format_qubit_list(qubits));
        }
    }
    for (const QubitCoupling& c : options.couplings) {
        if (!acts_on(c.a) || !acts_on(c.b)) {
            return refuse("a coupling of " + std::to_string(c.a) + " and " + std::to_string(c.b) +
                          ": the schedule acts on " + format_qubit_list(qubits));
        }
    }
    SettledDevice out;
    out.device.levels = options.levels;
    Json described = Json::array();
    for (std::uint32_t q : qubits) {
        const targets::TargetQubit* record = nullptr;
        if (target) {
            // Must precede the pointer taken below, which indexes the target's qubits directly. A
            // target of 5 qubits takes indices 0 to 4.
            if (q >= target->qubits.size()) {
                return refuse("qubit " + std::to_string(q) + " is not on the target " + target->name + ", which has " +
                              std::to_string(target->qubits.size()) + " qubits");
            }
            record = &target->qubits[q];
        }
        Json from = Json::object();
        // Returns the first source that has a value and notes its name in from, as "pulse",
        // "target" or "default". When no source has one it notes "none" and returns nothing, which
        // can happen only where no fallback is passed.
        auto settle = [&](const char* member, const char* word, std::optional<double> from_target,
                          std::optional<double> fallback) -> std::optional<double> {
            if (auto v = job_value(options, q, member)) {
                from[word] = "pulse";
                return v;
            }
            if (from_target) {
                from[word] = "target";
                return from_target;
            }
            if (fallback) {
                from[word] = "default";
                return fallback;
            }
            from[word] = "none";
            return std::nullopt;
        };
        // Spaces the default frequencies 0.1 GHz apart: qubit 0 gets 5 GHz and qubit 3 gets 5.3
        // GHz.
        const double default_ghz = static_cast<double>(q) * 0.1 + 5;
        // These three results are dereferenced unchecked because each call passes a fallback. The
        // next two values are not looked up on the target; T1 and T2 have no fallback and may stay
        // unset.
        const double ghz = *settle("frequency_ghz", "frequency", record ? record->frequency_ghz : std::nullopt, default_ghz);
        const double mhz = *settle("rabi_mhz", "rabi", std::nullopt, 50.0);
        const double anh = *settle("anharmonicity_mhz", "anharmonicity", std::nullopt, -300.0);
        const auto t1 = settle("t1_us", "t1", record ? record->t1_us : std::nullopt, std::nullopt);
        const auto t2 = settle("t2_us", "t2", record ? record->t2_us : std::nullopt, std::nullopt);
        PulseQubit p;
        // From here on frequencies are in Hz and times in ns: 5.3 GHz becomes 5.3e9, -300 MHz
        // becomes -3e8, and a T1 of 80 us becomes 80000.
        p.frequency_hz = ghz * 1e9;
        p.rabi_hz = mhz * 1e6;
        p.anharmonicity_hz = anh * 1e6;
        if (t1) p.t1_ns = *t1 * 1e3;
        if (t2) p.t2_ns = *t2 * 1e3;
        out.device.qubits[q] = p;
        // Filled from the converted values in p, not from the raw options, so the units match the
        // member names.
        Json o = Json::object();
        o["qubit"] = q;
        o["frequency_hz"] = finite_or_null(p.frequency_hz);
        o["rabi_hz"] = finite_or_null(p.rabi_hz);
        o["anharmonicity_hz"] = finite_or_null(p.anharmonicity_hz);
        o["t1_ns"] = optional_number(p.t1_ns);
        o["t2_ns"] = optional_number(p.t2_ns);
        o["from"] = std::move(from);
        described.push_back(std::move(o));
    }
    Json couplings = Json::array();
    for (const QubitCoupling& c : options.couplings) {
        // Stores the smaller index first, so a coupling given as 3 and 1 is kept and reported as 1
        // and 3.
        QubitCoupling ordered{std::min(c.a, c.b), std::max(c.a, c.b), c.zz_hz};
        out.device.couplings.push_back(ordered);
        Json o = Json::object();
        o["qubits"] = Json::array({ordered.a, ordered.b});
        o["zz_hz"] = finite_or_null(ordered.zz_hz);
        couplings.push_back(std::move(o));
    }
    out.description = Json::object();
    out.description["levels"] = options.levels;
    out.description["dt_ns"] = finite_or_null(options.dt_ns);
    out.description["qubits"] = std::move(described);
    out.description["couplings"] = std::move(couplings);
    out.description["model"] = model_text;
    // Without a target out.target is left unset. With one, the report carries its name, its digest
    // and its calibration, null if the target's document has none.
    if (target) {
        Json report = Json::object();
        report["name"] = target->name;
        report["hash"] = targets::target_digest(*target);
        const Json document = targets::target_to_json(*target);
        auto cal = document.find("calibration");
        report["calibration"] = cal != document.end() ? *cal : Json(nullptr);
        out.target = std::move(report);
    }
    return out;
}

}  // namespace vop::pulse
