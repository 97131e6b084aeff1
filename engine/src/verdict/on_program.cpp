/*
 * Decides one intent against a program already parsed and returns a record of the outcome and how
 * strongly it is shown. A distribution intent is handed over whole with the noise and the budget.
 * The other kinds parse a reference text, compare it with the program and map the comparison's
 * verdict and method to an outcome and a strength.
 */
#include "verdict/on_program.hpp"

#include <map>
#include <string>
#include <vector>

#include "equiv/ladder/ladder.hpp"
#include "equiv/ladder/same_state.hpp"
#include "qasm/elab.hpp"
#include "qasm/parse/diagnostic.hpp"
#include "qasm/unroll/coded_message.hpp"
#include "verdict/distribution.hpp"
#include "job/intent.hpp"

namespace vop::verdict {
namespace {

// Bit to the qubit whose measurement writes it; a later measurement into a bit replaces one before.
std::map<std::uint32_t, std::uint32_t> bit_writers(const qasm::Program& program) {
    std::map<std::uint32_t, std::uint32_t> writers;
    for (const qasm::MeasurementPair& m : program.measurements) writers[m.bit] = m.qubit;
    return writers;
}

// Sorts comparison methods by what they can show: the named ones prove, "random" only supports,
// and a method not listed here counts for nothing. A new method gives strength "none" until it is
// added.
std::string rung_strength(const std::string& how) {
    if (how == "exact" || how == "state" || how == "shape" || how == "tableau" || how == "rewrites") return "proof";
    if (how == "random") return "evidence";
    return "none";
}

void copy_labels(const Json& intent, Json& record) {
    for (const char* key : {"name", "note"}) {
        if (auto found = intent.find(key); found != intent.end()) record[key] = *found;
    }
}

}  // namespace

Result<Json> check_intent_on_program(const Json& intent, const qasm::Program& program,
                                     const noise::NoiseModel* noise, std::uint64_t budget) {
    auto kind = read_intent(intent);
    if (!kind) return fail(qasm::with_code("J020", kind.error()));
    // A sampled intent needs the job's request to run it again, and only the parsed program is at
    // hand here.
    if (*kind == "sampled") {
        return fail(qasm::with_code(
            "J020", "a sampled intent runs the job's program: check it with its job (verdict::check_intent_for)"));
    }
    if (auto outcomes = check_intent_outcomes({intent}, program.num_bits); !outcomes) {
        return std::move(outcomes).take_error();
    }
    if (*kind == "distribution") {
        auto record = check_distribution(intent, program, noise, budget);
        if (!record) return record;
        copy_labels(intent, *record);
        return record;
    }
    const bool requires_proof = intent.contains("require") && intent["require"].is_string() &&
                                intent["require"].get<std::string>() == "proof";
    // The kind doubles as the name of the member that holds the reference text, so an "equivalent"
    // intent keeps it under "equivalent".
    auto reference = qasm::qasm_front_end(intent[*kind].get<std::string>(), {});
    if (!reference) {
        return fail(qasm::with_code("J020", "the reference does not read: " + qasm::diagnostic_text(reference.diagnostic())));
    }
    Json answer;
    if (*kind == "equivalent") {
        answer = equiv::check_equivalence(program, *reference);
    } else if (program.num_bits == reference->num_bits && bit_writers(program) == bit_writers(*reference)) {
        answer = equiv::check_same_state(program, *reference);
    } else {
        answer = Json::object();
        answer["verdict"] = "different";
        answer["how"] = "shape";
        answer["why"] = "they write different qubits to the bits, so their outcomes are not alike";
    }
    const std::string how = answer.contains("how") && answer["how"].is_string() ? answer["how"].get<std::string>() : "none";
    const std::string strength = rung_strength(how);
    const std::string verdict =
        answer.contains("verdict") && answer["verdict"].is_string() ? answer["verdict"].get<std::string>() : "";
    // The starting value stands for a verdict that is missing or is none of those tested below.
    std::string outcome = "unchecked";
    // Measurably apart, the overlap floor aside: the exact or state rung shows them unequal.
    if (verdict == "different" || verdict == "approximately equivalent") {
        outcome = "fails";
    } else if (verdict == "equivalent") {
        // Agreement found by "random" holds unless the intent requires a proof. With that
        // requirement the record says "unchecked" with strength "none", while "how" still says
        // "random".
        outcome = strength == "evidence" && requires_proof ? "unchecked" : "holds";
    }
    std::string why = answer.contains("why") && answer["why"].is_string() ? answer["why"].get<std::string>() : "";
    if (outcome == "unchecked" && strength == "evidence") why += "; the intent requires a proof";

    Json record = Json::object();
    record["kind"] = *kind;
    record["outcome"] = outcome;
    record["strength"] = outcome == "unchecked" ? "none" : strength;
    record["how"] = how;
    record["why"] = std::move(why);
    if (answer.contains("global_phase")) record["global_phase"] = answer["global_phase"];
    copy_labels(intent, record);
    return record;
}

}  // namespace vop::verdict
