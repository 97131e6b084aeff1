/*
 * Places a design among known constructions and named programs and reports the result as JSON. The
 * three measure functions form a chain: the first reads the text, the second makes the design
 * counts, and the last does all the comparing, so a caller can enter wherever its own work ends.
 * Design distance decides the nearest reference and the novelty; separate equivalence checks
 * decide what is rediscovered. Named programs take part in the distance only.
 */
#include "taste/novelty/measure.hpp"

#include <algorithm>

#include "equiv/critique/figures.hpp"
#include "equiv/ladder/ladder.hpp"
#include "equiv/ladder/same_state.hpp"
#include "qasm/elab.hpp"
#include "taste/converge/design_distance.hpp"
#include "taste/novelty/constructions.hpp"

namespace vop::taste {

const std::vector<std::string_view> measure_names{"qubits",      "gates",        "one_qubit", "two_qubit",      "three_qubit",
                                                  "t_count",     "non_clifford", "depth",     "two_qubit_depth"};

namespace {

// The flag separates "nothing offered yet" from a true distance of 0. Only a strictly smaller
// distance replaces the holder, so on a tie the earlier offer stays, and known constructions are
// offered before named programs.
struct Nearest {
    std::string name;
    double distance = 0.0;
    bool any = false;

    void offer(std::string_view candidate, double d) {
        if (!any || d < distance) {
            name = std::string(candidate);
            distance = d;
            any = true;
        }
    }
};

std::optional<double> critique_number(const Json& critique, std::string_view name) {
    const auto it = critique.find(std::string(name));
    if (it == critique.end() || !it->is_number()) return std::nullopt;
    return it->get<double>();
}

}  // namespace

std::vector<Json> unasked_measures(const std::vector<std::string>& weighed, const Json& candidate_critique,
                                   const Json& reference_critique) {
    std::vector<Json> out;
    for (std::string_view m : measure_names) {
        if (std::find(weighed.begin(), weighed.end(), m) != weighed.end()) continue;
        const auto mine = critique_number(candidate_critique, m);
        const auto theirs = critique_number(reference_critique, m);
        // Written as a negated greater-than so that equal values and NaN are skipped too. A
        // candidate depth of 3 against 5 is listed; 5 against 5 is not.
        if (!mine || !theirs || !(*theirs > *mine)) continue;
        Json entry = Json::object();
        entry["measure"] = std::string(m);
        entry["candidate"] = *mine;
        entry["reference"] = *theirs;
        out.push_back(std::move(entry));
    }
    return out;
}

Json measure_novelty(std::string_view candidate, const qasm::ProgramInputs& inputs,
                     const std::vector<NamedProgram>& named, const std::optional<std::string>& reference,
                     const std::vector<std::string>& weighed) {
    auto read = qasm::qasm_read_with_inputs(candidate, inputs);
    if (!read) {
        Json out = Json::object();
        out["ok"] = false;
        out["error"] = "the candidate does not read: " + read.error();
        return out;
    }
    return measure_novelty_of(*read, inputs, named, reference, weighed);
}

Json measure_novelty_of(const qasm::Program& candidate, const qasm::ProgramInputs& inputs,
                        const std::vector<NamedProgram>& named, const std::optional<std::string>& reference,
                        const std::vector<std::string>& weighed) {
    return measure_novelty_counted(candidate, design_counts(candidate.ops), inputs, named, reference, weighed);
}

// The counts must come from this candidate's ops; they are used for every distance without being
// checked against the program.
Json measure_novelty_counted(const qasm::Program& candidate, const DesignCounts& mine, const qasm::ProgramInputs& inputs,
                             const std::vector<NamedProgram>& named, const std::optional<std::string>& reference,
                             const std::vector<std::string>& weighed) {
    const qasm::Program* program = &candidate;
    const std::uint32_t n = program->num_qubits;
    const bool dynamic = program->steps.has_value();
    const std::vector<NoveltyReference> known = known_constructions(n);
    std::uint64_t compared = known.size();
    Nearest nearest;
    bool same = false;
    Json rediscovers = Json::array();
    for (const NoveltyReference& r : known) {
        const double d = counts_distance(mine, design_counts(r.program.ops));
        nearest.offer(r.name, d);
        // The distance has already been offered, so a program with steps still gets a nearest
        // reference and a novelty, but no equivalence check is run on it.
        if (dynamic || r.program.num_qubits != n) continue;
        const Json outcome = r.prepares ? equiv::check_same_state(*program, r.program)
                                        : equiv::check_equivalence(*program, r.program);
        // Only a proof of equality counts; an outcome that shows a difference or settles nothing
        // is left out.
        if (!equiv::outcome_proves_equal(outcome)) continue;
        const auto how = outcome.find("how");
        Json found = Json::object();
        found["name"] = r.name;
        // Decided on the unrounded distance: 0.4996 is the same construction although it is
        // written as 0.5.
        found["route"] = d < 0.5 ? "the same construction" : "a different route";
        found["distance"] = round3(d);
        found["how"] = how != outcome.end() ? *how : Json(nullptr);
        found["prepares"] = r.prepares;
        rediscovers.push_back(std::move(found));
        if (d < 0.5) same = true;
    }
    // Runs after the loop because the match may come late. A GHZ design can be proved equal to the
    // chain first and only then turn out to be the fan-out; the chain's entry must then be
    // relabelled, since the design's own route is itself a known one.
    if (same) {
        for (Json& found : rediscovers) {
            if (found["route"] == "a different route") found["route"] = "another known construction";
        }
    }
    for (const NamedProgram& g : named) {
        // Named programs are read with the candidate's inputs. One that does not read is skipped
        // and not added to compared.
        auto theirs = qasm::qasm_read_with_inputs(g.qasm, inputs);
        if (!theirs) continue;
        nearest.offer(g.name, counts_distance(mine, design_counts(theirs->ops)));
        ++compared;
    }

    Json out = Json::object();
    out["ok"] = true;
    out["qubits"] = n;
    out["compared"] = compared;
    if (nearest.any) {
        Json near = Json::object();
        near["name"] = nearest.name;
        near["distance"] = round3(nearest.distance);
        out["nearest"] = std::move(near);
        out["novelty"] = round3(nearest.distance);
    } else {
        // Reached when no construction was available, as with 0 or more than 12 qubits, and no
        // named program read.
        out["nearest"] = nullptr;
        out["novelty"] = nullptr;
    }
    out["rediscovers"] = std::move(rediscovers);
    if (reference) {
        // A reference that does not read leaves "unasked" out altogether, whereas one that is
        // higher on no unweighed measure gives an empty array.
        if (auto ref = qasm::qasm_read_with_inputs(*reference, inputs)) {
            Json unasked = Json::array();
            for (Json& entry : unasked_measures(weighed, equiv::critique_analyse(*program), equiv::critique_analyse(*ref))) {
                unasked.push_back(std::move(entry));
            }
            out["unasked"] = std::move(unasked);
        }
    }
    return out;
}

// Measures each design against the known constructions alone. Designs that do not read or have a
// null novelty are dropped, so the result can be shorter than the input and its positions need not
// match. The values are already rounded to thousandths.
std::vector<double> novelty_series(const std::vector<std::string>& designs, const qasm::ProgramInputs& inputs) {
    std::vector<double> out;
    for (const std::string& design : designs) {
        const Json answer = measure_novelty(design, inputs, {}, std::nullopt, {});
        const auto it = answer.find("novelty");
        if (it != answer.end() && it->is_number()) out.push_back(it->get<double>());
    }
    return out;
}

}  // namespace vop::taste
