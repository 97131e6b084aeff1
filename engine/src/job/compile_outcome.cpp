/*
 * Condenses a compile certificate into the short member kept with a job result, and gives the
 * ordered default pass list for a basis and level. The two parts share no state.
 */
#include "job/compile_outcome.hpp"

#include "job/documents.hpp"
#include "receipt/receipt.hpp"

namespace vop {

namespace {

using Json = nlohmann::ordered_json;

// A copy of the value at the path, or null.
Json copy_at(const Json& object, std::initializer_list<const char*> path) {
    // A path that breaks off anywhere gives null, so a missing member and one that is null look
    // the same in the output.
    const Json* found = json_at(object, path);
    return found ? *found : Json(nullptr);
}

}  // namespace

Json write_compiled_member(const CompileOutcome& outcome) {
    const Json& c = outcome.document;
    Json out = Json::object();
    out["basis"] = copy_at(c, {"basis"});
    out["level"] = copy_at(c, {"level"});
    out["epsilon"] = copy_at(c, {"epsilon", "budget"});
    out["distance"] = copy_at(c, {"epsilon", "bound"});
    out["verdict"] = copy_at(c, {"verdict"});
    out["source"] = copy_at(c, {"source", "counts"});
    out["output"] = copy_at(c, {"output", "counts"});
    // The digest covers the whole certificate, including members not copied here, so any change to
    // its canonical JSON shows.
    out["certificate"] = hex_digest(blake3(canonical_json(c)));
    out["note"] =
        "the result is of the compiled circuit, which is within `distance` of the program in the operator norm up to a "
        "global phase: its distribution within `distance` in total variation (every outcome's probability too), each "
        "expectation value within 2\u00b7distance\u00b7\u2016O\u2016, and amplitudes up to a global phase; "
        "`certificate` is the BLAKE3 of the compile certificate's canonical JSON (vop-quantum compile prints it as its "
        "digest)";
    return out;
}

// The order is the order of running. Every Clifford+T list has "approximate" once, directly after
// a "lower"; the standard lists never have it. The views point at string literals, so they outlive
// the call.
std::vector<std::string_view> default_passes(CompileBasis basis, unsigned level) {
    if (basis == CompileBasis::Standard) {
        if (level == 0) return {"lower"};
        if (level == 1) return {"simplify", "lower", "simplify", "phase_fold", "simplify"};
        return {"simplify", "lower", "simplify", "resynth_2q", "lower", "phase_fold", "resynth_1q", "simplify"};
    }
    if (level == 0) return {"lower", "approximate"};
    if (level == 1) {
        return {"simplify", "lower", "simplify", "phase_fold", "lower", "approximate", "phase_fold", "simplify", "lower"};
    }
    return {"simplify",    "lower",      "simplify",   "resynth_2q", "lower",      "resynth_1q", "phase_fold",
            "simplify",    "lower",      "approximate", "resynth_1q", "phase_fold", "simplify",   "lower"};
}

}  // namespace vop
