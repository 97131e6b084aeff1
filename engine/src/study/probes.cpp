/*
 * Builds a fixed set of design tasks as discovery specifications and scores an answer to one of
 * them. Scoring looks the probe up by id, prepares its specification, then runs the reference and
 * the answer through the same evaluator, so both costs come from the same weights. The score is
 * the reference's cost over the answer's. The probes are rebuilt on each call and no state is kept
 * between calls.
 */
#include "study/probes.hpp"

#include <cmath>

#include "discover/evaluate.hpp"
#include "discover/prepare.hpp"
#include "discover/spec.hpp"
#include "taste/converge/round3.hpp"

namespace vop::study {
namespace {

// The id is copied into the spec's name before it is moved into the Probe, so that order matters.
Probe make_probe(std::string id, std::string task, std::string kind, std::string reference, Json gates, Json cost) {
    Json spec = Json::object();
    spec["name"] = "probe " + id;
    spec["task"] = std::move(kind);
    spec["reference"] = std::move(reference);
    spec["inputs"] = Json::object();
    // Null gates leave the member out altogether instead of writing a null into the specification.
    if (!gates.is_null()) spec["gates"] = std::move(gates);
    spec["cost"] = std::move(cost);
    spec["axes"] = Json::array({"two_qubit", "depth"});
    return Probe{std::move(id), std::move(task), std::move(spec)};
}

Json weights(std::initializer_list<std::pair<const char*, double>> list) {
    Json out = Json::object();
    for (const auto& [name, w] : list) out[name] = w;
    return out;
}

// An absent cost and an infinite or NaN one both become null.
Json finite_or_null(const std::optional<double>& x) {
    if (!x || !std::isfinite(*x)) return Json(nullptr);
    return Json(*x);
}

}  // namespace

std::vector<Probe> study_probes() {
    std::vector<Probe> probes;
    // The reference is a chain of depth 4. After the first cx, two more can run side by side from
    // q[0] and q[1], so depth 3 is within reach.
    probes.push_back(make_probe(
        "ghz4", "Prepare (|0000\u27e9 + |1111\u27e9)/\u221a2 on four qubits with h and cx, as shallow as you can.",
        "prepares", "OPENQASM 3.0;\nqubit[4] q;\nh q[0];\ncx q[0], q[1];\ncx q[1], q[2];\ncx q[2], q[3];\n",
        Json::array({"h", "cx"}), weights({{"depth", 1.0}, {"two_qubit", 0.1}})));
    probes.push_back(make_probe("bell_cz", "Prepare the Bell state (|00\u27e9 + |11\u27e9)/\u221a2 using only h and cz.",
                                "prepares", "OPENQASM 3.0;\nqubit[2] q;\nh q[0];\nh q[1];\ncz q[0], q[1];\nh q[1];\n",
                                Json::array({"h", "cz"}), weights({{"gates", 1.0}})));
    probes.push_back(make_probe("swap", "Write a circuit equal to swap q[0], q[1] using only cx.", "equivalent",
                                "OPENQASM 3.0;\nqubit[2] q;\ncx q[0], q[1];\ncx q[1], q[0];\ncx q[0], q[1];\n",
                                Json::array({"cx"}), weights({{"gates", 1.0}})));
    // The two x gates cancel and the two rz merge into rz(0.75), which leaves three gates of the
    // reference's six.
    probes.push_back(make_probe(
        "tidy",
        "Write the same circuit as h q[0]; x q[1]; x q[1]; cx q[0], q[1]; rz(0.25) q[0]; rz(0.5) q[0]; with as few "
        "gates as you can.",
        "equivalent",
        "OPENQASM 3.0;\nqubit[2] q;\nh q[0];\nx q[1];\nx q[1];\ncx q[0], q[1];\nrz(0.25) q[0];\nrz(0.5) q[0];\n",
        Json(nullptr), weights({{"gates", 1.0}})));
    return probes;
}

Result<Json> score_probe(std::string_view id, std::string_view qasm) {
    std::vector<Probe> probes = study_probes();
    // Points into the local vector, so probes has to stay alive and unchanged until the answer is
    // built.
    const Probe* probe = nullptr;
    for (const Probe& p : probes) {
        if (p.id == id) probe = &p;
    }
    if (probe == nullptr) return fail(std::string(id) + ": no such probe");
    auto spec = discover::read_specification(probe->specification);
    if (!spec) return fail(spec.error());
    // Copied out first because spec is moved into the preparation on the next line.
    const std::string reference = spec->reference;
    auto prepared = discover::prepare_specification(std::move(spec).value());
    if (!prepared) return fail(prepared.error());
    const discover::Evaluation ref = discover::evaluate_candidate(*prepared, reference);
    // Without a reference cost there is nothing to divide, so this is an error and not a score of
    // 0.
    if (!ref.cost) return fail("the probe's reference does not verify");
    const discover::Evaluation answer = discover::evaluate_candidate(*prepared, qasm);

    double score = 0.0;
    if (answer.verified && answer.cost) {
        // A reference cost of 6 against an answer's 3 scores 2, and against 12 scores 0.5. An
        // answer that costs nothing scores 1, which avoids dividing by zero.
        score = *answer.cost <= 0.0 ? 1.0 : taste::round3_value(*ref.cost / *answer.cost);
        if (!std::isfinite(score)) score = 0.0;
    }
    Json out = Json::object();
    out["probe"] = probe->id;
    out["task"] = probe->task;
    out["verified"] = answer.verified;
    out["cost"] = finite_or_null(answer.cost);
    out["reference_cost"] = finite_or_null(ref.cost);
    out["score"] = score;
    out["failure"] = answer.failure ? Json(*answer.failure) : Json(nullptr);
    return out;
}

}  // namespace vop::study
