/*
 * Compares the exact ways to simulate a circuit and reports what each would cost. find_shortcuts
 * drives it: the program text is checked, the routes are evaluated, the cheapest route is chosen
 * for each kind of answer, and a sentence is written about the cheapest way to sample. The summary
 * reads its choice back from the JSON that cheapest_routes built, so the member names and route
 * names of the two must agree, and the choice must come first. Costs are kept as base-2 logarithms
 * of the work and turned into seconds only for display.
 */
#include "shortcuts/answer.hpp"

#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "catalog/job_registry_check.hpp"
#include "core/bits.hpp"
#include "core/double_text.hpp"
#include "json/json_write.hpp"

namespace vop::shortcuts {

namespace {

const char* note =
    "every route here is exact; a cheap one proves the circuit classically easy, and none being cheap proves nothing "
    "about hardness: other methods, approximate ones above all, may cost far less";

// These strings are both the keys of the "cheapest" object and the names matched against a route's
// answers, so they must be spelled as the routes spell them.
const char* const kinds[] = {"counts", "amplitudes", "expectations", "one_qubit_expectations"};

// JSON has no infinity or NaN, so such a figure is written as null; read_double turns that null
// into its fallback when the summary reads it.
Json float_json(double x) { return std::isfinite(x) ? Json(x) : Json(nullptr); }

double seconds(double log2_work) { return std::exp2(log2_work) / reference_rate; }

std::string fixed(double x, int decimals) { return double_fixed_text(x, decimals); }

// The match goes one way: a route that gives general expectations also serves the one-qubit kind,
// but a route listing only the one-qubit kind does not serve general ones.
bool serves(const Route& r, const std::string& kind) {
    for (const std::string& a : r.answers) {
        if (a == kind || (kind == "one_qubit_expectations" && a == "expectations")) return true;
    }
    return false;
}

// Maps a double to an integer that sorts the same way, giving a total order where plain comparison
// fails on NaN. Non-negative values keep their bits; negative ones have the other bits inverted,
// so a larger magnitude sorts lower. Thus -0.0 gives -1, just below +0.0 at 0, and a positive NaN
// sorts above infinity.
std::int64_t key(double x) {
    const std::uint64_t bits = double_bits(x);
    return (bits >> 63) != 0 ? static_cast<std::int64_t>(~bits | (std::uint64_t{1} << 63)) : static_cast<std::int64_t>(bits);
}

Json route_json(const Route& r) {
    Json out = Json::object();
    out["route"] = r.name;
    out["answers"] = r.answers;
    out["applies"] = r.applies;
    out["why"] = r.why;
    if (r.cost) {
        out["memory_bytes"] = float_json(r.cost->memory_bytes);
        out["log2_work"] = float_json(round2(r.cost->log2_work));
        out["seconds_at_reference"] = float_json(seconds(r.cost->log2_work));
    }
    if (!r.figures.empty()) out["size"] = r.figures;
    return out;
}

double read_double(const Json& value, double otherwise) { return value.is_number() ? value.get<double>() : otherwise; }

// Returns a reference into `object`, which must outlive its use. A missing key throws, since it
// means the routes and this code disagree, not that the user's input is bad.
const Json& member(const Json& object, const char* name) {
    if (!object.is_object() || !object.contains(name)) throw std::logic_error("no entry found for key");
    return object.at(name);
}

}  // namespace

// Takes the largest unit that gives at least 1, with one decimal below 10: 1536 becomes "1.5 KiB"
// and 2^34 becomes "16 GiB".
std::string describe_bytes(double x) {
    const std::pair<const char*, int> units[] = {{"EiB", 60}, {"PiB", 50}, {"TiB", 40}, {"GiB", 30}, {"MiB", 20}, {"KiB", 10}};
    for (const auto& [unit, k] : units) {
        const double a = std::ldexp(x, -k);
        if (a >= 1.0) return fixed(a, a < 10.0 ? 1 : 0) + " " + unit;
    }
    return fixed(x, 0) + " bytes";
}

std::string describe_duration(double t) {
    if (t < 0.001) return "under a millisecond";
    if (t < 1.0) return fixed(t * 1000.0, 0) + " ms";
    if (t < 120.0) return fixed(t, 0) + " s";
    if (t < 7200.0) return fixed(t / 60.0, 0) + " minutes";
    if (t < 172800.0) return fixed(t / 3600.0, 0) + " hours";
    if (t < 63000000.0) return fixed(t / 86400.0, 0) + " days";
    const double years = t / 31500000.0;
    // Infinity and NaN fail every comparison above and end here. They must leave before the split
    // below, as their text has no exponent to parse.
    if (!std::isfinite(years)) return fixed(years, 1) + " years";
    char text[64];
    std::snprintf(text, sizeof text, "%.1e", years);
    const std::string s = text;
    const std::size_t e = s.find('e');
    // Parsing the exponent as a number drops its plus sign and leading zero: "1.2e+05" becomes
    // "1.2e5 years".
    return s.substr(0, e) + "e" + std::to_string(std::stoi(s.substr(e + 1))) + " years";
}

Json cheapest_routes(const std::vector<Route>& routes) {
    Json out = Json::object();
    for (const char* kind : kinds) {
        const Route* best = nullptr;
        for (const Route& r : routes) {
            if (!r.applies || !r.cost || !serves(r, kind)) continue;
            if (best == nullptr) {
                best = &r;
                continue;
            }
            const std::int64_t w = key(r.cost->log2_work), bw = key(best->cost->log2_work);
            // Less work wins, then less memory; on a full tie the earlier route stays. The
            // unrounded costs are compared, so two routes that print the same figure can still
            // differ here.
            if (w < bw || (w == bw && key(r.cost->memory_bytes) < key(best->cost->memory_bytes))) best = &r;
        }
        if (best == nullptr) {
            // The key is kept with a null when no route serves the kind, because route_summary
            // requires "counts" to exist.
            out[kind] = nullptr;
            continue;
        }
        Json entry = Json::object();
        entry["route"] = best->name;
        entry["memory_bytes"] = float_json(best->cost->memory_bytes);
        entry["log2_work"] = float_json(round2(best->cost->log2_work));
        entry["seconds_at_reference"] = float_json(seconds(best->cost->log2_work));
        out[kind] = std::move(entry);
    }
    return out;
}

std::string route_summary(const std::vector<Route>& routes, const Json& cheapest, std::uint32_t n) {
    for (const Route& r : routes) {
        // An applicable stabilizer route settles the summary at once, whatever the cheapest entry
        // for counts says.
        if (r.name == "stabilizer" && r.applies) {
            return "Classically easy at any width: every gate is Clifford, so the stabilizer tableau samples all " +
                   std::to_string(n) + " qubits in polynomial time.";
        }
    }
    const Json& counts = member(cheapest, "counts");
    if (!counts.is_object() || !counts.contains("route") || !counts["route"].is_string()) {
        return "No route here samples this circuit exactly.";
    }
    const std::string name = counts["route"];
    const double w = read_double(counts.contains("log2_work") ? counts["log2_work"] : Json(nullptr), NAN);
    const Route* route = nullptr;
    for (const Route& r : routes)
        if (r.name == name) {
            route = &r;
            break;
        }
    if (route == nullptr) throw std::logic_error("the cheapest is one of the routes");
    const double bytes = read_double(counts.contains("memory_bytes") ? counts["memory_bytes"] : Json(nullptr), 0.0);
    std::string desc = name;
    if (name == "mps") {
        // An "mps" route must carry "log2_bond" in its figures, and a "cutrank" route
        // "widest_cut"; without them member throws.
        desc = "an exact matrix product state, at a bond of at most 2^" + compact_json_text(member(route->figures, "log2_bond"));
    } else if (name == "cutrank") {
        desc = "the cut-rank sum, with a table of 2^" + compact_json_text(member(route->figures, "widest_cut")) + " entries (" +
               describe_bytes(bytes) + ")";
    } else if (name == "statevector") {
        desc = "the state vector, 2^" + std::to_string(n) + " amplitudes (" + describe_bytes(bytes) + ")";
    }
    return "The cheapest exact route here to a sample is " + desc + ": about 2^" + fixed(w, 0) + " operations, " +
           describe_duration(std::exp2(w) / reference_rate) + " at 10^10 a second.";
}

Json find_shortcuts(const std::string& qasm, bool thorough) {
    auto checked = run_request(Json{{"qasm", qasm}});
    // A program that fails the check gives an object with only "ok" and "error", so callers must
    // test "ok" before reading the rest.
    if (!checked) return Json{{"ok", false}, {"error", checked.error()}};
    const std::vector<Route> routes = evaluate_routes(*checked, thorough);
    const Json cheapest = cheapest_routes(routes);
    Json out = Json::object();
    out["ok"] = true;
    out["qubits"] = checked->program.num_qubits;
    out["gates"] = checked->program.ops.size();
    out["thorough"] = thorough;
    Json list = Json::array();
    for (const Route& r : routes) list.push_back(route_json(r));
    out["routes"] = std::move(list);
    // Copied rather than moved, because the summary on the next line still reads it.
    out["cheapest"] = cheapest;
    out["summary"] = route_summary(routes, cheapest, checked->program.num_qubits);
    out["reference_rate"] = reference_rate;
    out["note"] = note;
    return out;
}

}  // namespace vop::shortcuts
