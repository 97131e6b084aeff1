/*
 * Turns the request's optional pulse object into checked settings for a run. Unknown names are
 * refused first, then each option is read if present, checked against its bounds and stored; an
 * option left out keeps the default from the PulseOptions struct. The first problem found ends the
 * reading with a coded message that names the offending path. Ports and couplings are converted to
 * typed records, whereas qubit parameters are only checked and kept as JSON.
 */
#include "pulse/options.hpp"

#include <cmath>

#include "pulse/reader/schedule.hpp"
#include "qasm/unroll/coded_message.hpp"

namespace vop::pulse {

namespace {

// Gives every refusal in this reader the same code, so callers pass on the message without adding
// one.
Error pulse_options_refuse(std::string message) { return fail(qasm::with_code("J040", std::move(message))); }

// Returns a pointer into the object, or nullptr when the name is absent. A member written as null
// still gives a pointer, so options for which null means not given must test for it themselves.
const Json* member(const Json& object, const char* name) {
    auto it = object.find(name);
    return it == object.end() ? nullptr : &*it;
}

}  // namespace

std::optional<std::uint64_t> whole_json_number(const Json& value) {
    if (value.is_number_unsigned()) return value.get<std::uint64_t>();
    if (value.is_number_integer() && value.get<std::int64_t>() >= 0) return static_cast<std::uint64_t>(value.get<std::int64_t>());
    return std::nullopt;
}

std::optional<double> finite_json_number(const Json& value) {
    if (!value.is_number()) return std::nullopt;
    const double v = value.get<double>();
    if (!std::isfinite(v)) return std::nullopt;
    return v;
}

// An absent or null pulse member gives the defaults. The returned options hold copies, so they do
// not depend on the request's lifetime.
Result<PulseOptions> read_pulse_options(const Json& request) {
    PulseOptions out;
    const Json* pulse = request.is_object() ? member(request, "pulse") : nullptr;
    if (pulse == nullptr || pulse->is_null()) return out;
    if (!pulse->is_object()) return pulse_options_refuse("\"pulse\" is an object: the run's options");
    // A new option needs its name here, in the message below and in a block of its own; without
    // the first it is refused before its block is reached.
    static constexpr const char* names[] = {"dt_ns", "levels", "tolerance", "substeps", "qubits", "couplings", "ports"};
    for (const auto& [key, value] : pulse->items()) {
        bool known = false;
        for (const char* n : names) known = known || key == n;
        if (!known) {
            return pulse_options_refuse("pulse." + key + ": no such option; the options are dt_ns, levels, tolerance, substeps, "
                                           "qubits, couplings, ports");
        }
    }
    // Unlike substeps, ports, qubits and couplings, the options dt_ns, levels and tolerance do not
    // take null as not given: null fails the number test and is refused.
    if (const Json* v = member(*pulse, "dt_ns")) {
        auto x = finite_json_number(*v);
        if (!x) return pulse_options_refuse("pulse.dt_ns is a number");
        if (!(*x > 0.0 && *x <= 1000.0)) {
            return pulse_options_refuse("pulse.dt_ns is " + number_text(*x) + "; the sample period is more than 0 and at most 1000 ns");
        }
        out.dt_ns = *x;
    }
    if (const Json* v = member(*pulse, "levels")) {
        auto x = whole_json_number(*v);
        if (!x || (*x != 2 && *x != 3)) return pulse_options_refuse("pulse.levels is 2 or 3");
        out.levels = *x;
    }
    if (const Json* v = member(*pulse, "tolerance")) {
        auto x = finite_json_number(*v);
        if (!x) return pulse_options_refuse("pulse.tolerance is a number");
        // Both ends are excluded: 0 and 1 are each refused.
        if (!(*x > 0.0 && *x < 1.0)) return pulse_options_refuse("pulse.tolerance is " + number_text(*x) + "; it is between 0 and 1");
        out.tolerance = *x;
    }
    // Null or absence leaves substeps empty, which stays distinguishable from a given count. Zero
    // has its own message, and the upper bound of 4096 makes the cast to 32 bits lossless.
    if (const Json* v = member(*pulse, "substeps"); v != nullptr && !v->is_null()) {
        auto x = whole_json_number(*v);
        if (!x || *x > 4096) return pulse_options_refuse("pulse.substeps is a whole number from 0 to 4096");
        if (*x == 0) return pulse_options_refuse("pulse.substeps is at least 1");
        out.substeps = static_cast<std::uint32_t>(*x);
    }
    if (const Json* v = member(*pulse, "ports"); v != nullptr && !v->is_null()) {
        if (!v->is_object()) return pulse_options_refuse("pulse.ports is an object: each port's name and {\"kind\", \"qubit\"}");
        for (const auto& [name, port] : v->items()) {
            const std::string label = "pulse.ports." + name;
            if (!port.is_object()) return pulse_options_refuse(label + " is {\"kind\", \"qubit\"}");
            for (const auto& [key, value] : port.items()) {
                if (key != "kind" && key != "qubit") return pulse_options_refuse(label + "." + key + ": a port gives its kind and its qubit");
            }
            const Json* kind = member(port, "kind");
            PortKind k;
            // Comparing JSON with a string is false for any other type, so a kind that is a number
            // or an object falls through to the refusal. That branch returns, so k is set whenever
            // it is used.
            if (kind != nullptr && *kind == "drive") {
                k = PortKind::Drive;
            } else if (kind != nullptr && *kind == "measure") {
                k = PortKind::Measure;
            } else if (kind != nullptr && *kind == "acquire") {
                k = PortKind::Acquire;
            } else {
                return pulse_options_refuse(label + ".kind is drive, measure or acquire");
            }
            const Json* qubit = member(port, "qubit");
            auto q = qubit != nullptr ? whole_json_number(*qubit) : std::nullopt;
            // The bound is checked before the narrowing cast below, so the cast cannot change the
            // index.
            if (!q || *q > 65535) return pulse_options_refuse(label + ".qubit is a whole number from 0 to 65535");
            out.ports.push_back({name, static_cast<std::uint32_t>(*q), k});
        }
    }
    if (const Json* v = member(*pulse, "qubits"); v != nullptr && !v->is_null()) {
        if (!v->is_object()) return pulse_options_refuse("pulse.qubits is an object: each qubit's index and its parameters");
        // The upper end is always allowed; low_open tells whether the lower end is excluded. So
        // rabi_mhz may be 0, while t1_us must be above 0.
        struct Range {
            const char* name;
            double low;
            double high;
            bool low_open;
        };
        // This table drives both the name check and the bounds, so a new parameter needs one row
        // here and its name in the message below.
        static constexpr Range ranges[] = {{"frequency_ghz", 0, 1000, true},
                                           {"rabi_mhz", 0, 100000, false},
                                           {"anharmonicity_mhz", -100000, 100000, false},
                                           {"t1_us", 0, 1000000000, true},
                                           {"t2_us", 0, 1000000000, true}};
        for (const auto& [key, params] : v->items()) {
            const std::string label = "pulse.qubits." + key;
            // At most five digits keep the value at or below 99999, so std::stoul cannot throw and
            // the cast to 32 bits loses nothing. An empty key, a sign or a space is refused.
            bool digits = !key.empty() && key.size() <= 5;
            for (char c : key) digits = digits && c >= '0' && c <= '9';
            if (!digits) return pulse_options_refuse(label + ": a qubit is named by its index, as \"0\"");
            if (!params.is_object()) return pulse_options_refuse(label + " is an object of the qubit's parameters");
            // All names are checked before any value, so an unknown parameter is reported ahead of
            // a bad number, and the bounds loop below finds a row for each name.
            for (const auto& [name, value] : params.items()) {
                bool known = false;
                for (const Range& r : ranges) known = known || name == r.name;
                if (!known) {
                    return pulse_options_refuse(label + "." + name +
                                  ": no such parameter; the parameters are frequency_ghz, rabi_mhz, anharmonicity_mhz, "
                                  "t1_us, t2_us");
                }
            }
            for (const auto& [name, value] : params.items()) {
                auto x = finite_json_number(value);
                if (!x) return pulse_options_refuse(label + "." + name + " is a number");
                for (const Range& r : ranges) {
                    if (name != r.name) continue;
                    const bool ok = (r.low_open ? *x > r.low : *x >= r.low) && *x <= r.high;
                    if (!ok) return pulse_options_refuse(label + "." + name + " is " + number_text(*x) + ", outside what it can be");
                }
            }
            // Stored only after the whole object has passed, and unconverted: the units are still
            // those in the parameter names.
            out.qubits[static_cast<std::uint32_t>(std::stoul(key))] = params;
        }
    }
    if (const Json* v = member(*pulse, "couplings"); v != nullptr && !v->is_null()) {
        if (!v->is_array()) return pulse_options_refuse("pulse.couplings is a list of {\"qubits\": [a, b], \"zz_khz\": x}");
        for (std::size_t i = 0; i < v->size(); ++i) {
            const Json& c = (*v)[i];
            const std::string label = "pulse.couplings[" + std::to_string(i) + "]";
            if (!c.is_object()) return pulse_options_refuse(label + " is {\"qubits\": [a, b], \"zz_khz\": x}");
            for (const auto& [key, value] : c.items()) {
                if (key != "qubits" && key != "zz_khz") return pulse_options_refuse(label + "." + key + ": a coupling gives its qubits and zz_khz");
            }
            std::vector<std::uint32_t> pair;
            if (const Json* qs = member(c, "qubits"); qs != nullptr && qs->is_array()) {
                for (const Json& q : *qs) {
                    auto w = whole_json_number(q);
                    if (w && *w <= 65535) pair.push_back(static_cast<std::uint32_t>(*w));
                }
            }
            if (pair.size() != 2) return pulse_options_refuse(label + ".qubits is two qubits' indices");
            // Compared before the pair is ordered; a qubit coupled to itself is refused.
            if (pair[0] == pair[1]) return pulse_options_refuse(label + ": a coupling is between two qubits");
            const Json* zz = member(c, "zz_khz");
            auto rate = zz != nullptr ? finite_json_number(*zz) : std::nullopt;
            if (!rate) return pulse_options_refuse(label + ".zz_khz is a number");
            // The smaller index goes first and kilohertz become hertz: qubits [3, 1] with zz_khz
            // 2.5 are stored as 1, 3 and 2500. The sign of the rate is kept, and entries that name
            // the same pair are not merged here.
            out.couplings.push_back({std::min(pair[0], pair[1]), std::max(pair[0], pair[1]), *rate * 1000});
        }
    }
    return out;
}

}  // namespace vop::pulse
