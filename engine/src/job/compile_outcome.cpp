#include "job/compile_outcome.hpp"

#include "receipt/receipt.hpp"

namespace vop {

namespace {

using Json = nlohmann::ordered_json;

Json at(const Json& object, std::initializer_list<const char*> path) {
    const Json* here = &object;
    for (const char* name : path) {
        if (!here->is_object()) return nullptr;
        const auto found = here->find(name);
        if (found == here->end()) return nullptr;
        here = &*found;
    }
    return *here;
}

}  // namespace

Json write_compiled_member(const CompileOutcome& outcome) {
    const Json& c = outcome.document;
    Json out = Json::object();
    out["basis"] = at(c, {"basis"});
    out["level"] = at(c, {"level"});
    out["epsilon"] = at(c, {"epsilon", "budget"});
    out["distance"] = at(c, {"epsilon", "bound"});
    out["verdict"] = at(c, {"verdict"});
    out["source"] = at(c, {"source", "counts"});
    out["output"] = at(c, {"output", "counts"});
    out["certificate"] = hex_digest(blake3(canonical_json(c)));
    out["note"] =
        "the result is of the compiled circuit, which is within `distance` of the program in the operator norm up to a "
        "global phase: its distribution within `distance` in total variation (every outcome's probability too), each "
        "expectation value within 2\u00b7distance\u00b7\u2016O\u2016, and amplitudes up to a global phase; "
        "`certificate` is the BLAKE3 of the compile certificate's canonical JSON (vop-quantum compile prints it as its "
        "digest)";
    return out;
}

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
