// What each circuit method declares: its accuracy, the circuits it takes, its answers and the
// meaning of its options, in the person's words. Built anew on every call.
#include <initializer_list>
#include <utility>

#include "catalog/catalog.hpp"

namespace vop::run {

namespace {

using Texts = std::initializer_list<std::string_view>;
using Options = std::initializer_list<std::pair<std::string_view, std::string_view>>;

// Builds one method's entry, copying each text into the JSON value. The key "options" is present
// only when the method declares some, so a reader has to allow for its absence, as with
// density_matrix and cutrank, which pass an empty list.
Json entry(std::string_view accuracy, std::string_view circuits, Texts answers, Options options) {
    Json out = Json::object();
    out["accuracy"] = std::string(accuracy);
    out["circuits"] = std::string(circuits);
    Json listed = Json::array();
    for (const std::string_view answer : answers) listed.push_back(std::string(answer));
    out["answers"] = std::move(listed);
    if (options.size() > 0) {
        Json declared = Json::object();
        for (const auto& [name, sentence] : options) declared[std::string(name)] = std::string(sentence);
        out["options"] = std::move(declared);
    }
    return out;
}

// Shared by density_matrix and trajectories so that both describe the circuits they take in the
// same words.
constexpr std::string_view with_noise = "any, with noise";

}  // namespace

// Names are compared exactly, case included. The defaults and limits in these sentences are plain
// text, tied to nothing that computes them: a changed range in job_option_table, or a changed
// default in a method, has to be carried over here by hand.
Json method_catalog_entry(std::string_view name) {
    if (name == "exact") {
        return entry("bit-exact", "every angle a dyadic multiple of 2\u03c0 (2\u03c0m/2^k, k \u2264 32)",
                     {"counts", "expectations", "amplitudes", "state_hash"},
                     {{"controls", "whole: a gate whose standard gates would double runs as one, under as many as "
                                   "255 controls, with other bits than the default (standard)"}});
    }
    if (name == "statevector") {
        return entry("exact", "any", {"counts", "expectations", "amplitudes"},
                     {{"controls", "standard: a gate under many controls runs in standard gates, reproducing a "
                                   "result made that way bit for bit (default whole: it runs as one, under as "
                                   "many as 255 controls)"}});
    }
    if (name == "statevector_single") {
        // The option table lets "fusion" go up to 5, so the ceiling of 3 stated here is this
        // method's own and narrower than the range check_option_kinds applies.
        return entry("single", "any, gates on at most four qubits", {"counts", "expectations", "amplitudes"},
                     {{"fusion", "the widest fused gate (default 3, at most 3)"}});
    }
    if (name == "stabilizer") {
        // The default for "trajectories" is the larger of the shots and 10000: a job of 500 shots
        // estimates from 10000, one of 50000 from 50000. The trajectories method reads the same
        // option name with another default, so the two sentences must stay separate.
        return entry("exact; with Pauli noise, counts are noisy samples and expectations estimates",
                     "Clifford (rotations by whole quarter turns, controlled phases by whole half turns), "
                     "optionally with depolarizing, dephasing and readout noise",
                     {"counts", "expectations"},
                     {{"trajectories",
                       "with noise: the shots expectation values are estimated from (default: the shots, at "
                       "least 10000)"}});
    }
    if (name == "pauli") {
        // With the default threshold of 1e-5, the ladder's further values are at 1e-4, 1e-3 and
        // 1e-2. Two options drop terms by different tests, "threshold" by the size of the
        // coefficient and "max_weight" by the length of the string, while "max_terms" acts by
        // raising the threshold.
        return entry("bounded", "any", {"expectations"},
                     {{"threshold", "coefficients below it are dropped (default 1e-5); the bound covers what was dropped"},
                      {"max_weight", "Pauli strings heavier than this are dropped"},
                      {"ladder", "also report the value at up to three thresholds a decade apart above it, to show "
                                 "it settling (default true)"},
                      {"max_terms", "the most Pauli terms to hold (default: what the job's memory holds); past it "
                                    "the threshold rises, and the bound covers what drops"}});
    }
    if (name == "mps") {
        // A bond of 64 is 2^6, so a cut with six or fewer qubits on one side never reaches the
        // default cap. The cutoff is on the squared share: 1e-12 corresponds to a singular value
        // of one millionth of the norm of them all.
        return entry("exact when nothing is truncated, otherwise heuristic", "any; best on low-entanglement circuits",
                     {"counts", "expectations", "amplitudes"},
                     {{"max_bond", "the largest bond dimension kept (default 64, at most 256)"},
                      {"cutoff", "singular values whose squared share is below it are dropped (default 1e-12)"}});
    }
    if (name == "stabilizer_rank") {
        // Ten T gates already give 2^10 = 1024 terms, which is why the sampled mode exists.
        // "terms" fixes the number of branches and the bound follows; "epsilon" fixes the bound
        // and the number follows. "confidence" matters to the sampled mode alone.
        return entry("exact; with terms or epsilon, an estimate with its bound",
                     "Clifford+T (t, tdg, and p, rz, rx, ry at odd multiples of \u03c0/4, cp at odd multiples of "
                     "\u03c0/2, ccz and ccx), each T gate doubling the sum's terms: the state as a sum of "
                     "stabilizer states",
                     {"amplitudes", "expectations"},
                     {{"terms", "the sampled mode: this many branches drawn, seeded, the result an estimate with "
                                "the bound on its distance from the state that holds with the confidence stated"},
                      {"epsilon", "the sampled mode with as many branches as that bound needs"},
                      {"confidence", "the probability the sampled bound holds (default 0.95)"}});
    }
    if (name == "tensor_network") {
        return entry("exact", "any", {"amplitudes"},
                     {{"path_restarts",
                       "independent contraction-path searches, the cheapest kept (default 8; 1 in a browser tab)"}});
    }
    if (name == "cutrank") {
        // The accuracy text names two cases because the precision depends on which table fits,
        // whereas cutrank_single below is single in each case. Both give the same answers, and
        // neither gives expectations.
        return entry("exact; single when only a single-precision table fits",
                     "a Clifford circuit, then one layer of one-qubit gates at any angles: each qubit's gates "
                     "from its first non-Clifford one on act on that qubit alone; the cost is set by the state's "
                     "cut-rank along an order of the qubits, not by their number",
                     {"counts", "amplitudes"}, {});
    }
    if (name == "cutrank_single") {
        return entry("single", "as for cutrank; the table on a GPU, its arithmetic in single precision",
                     {"counts", "amplitudes"}, {});
    }
    if (name == "density_matrix") return entry("exact", with_noise, {"counts", "expectations"}, {});
    if (name == "trajectories") {
        // Without shots the default is 1000 trajectories, enough for expectations alone; with
        // shots it is one for each shot.
        return entry("estimate", with_noise, {"counts", "expectations"},
                     {{"trajectories", "how many (default: the shots, or 1000 for expectations alone); shots "
                                       "that take the same errors share one state"}});
    }
    // An unknown name gives an empty object, not an error; a caller can tell it by the missing
    // "accuracy".
    return Json::object();
}

}  // namespace vop::run
