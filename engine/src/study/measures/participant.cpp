/*
 * Computes one participant's measures from a bare record. measure_participant reads the program
 * inputs first because the history figures depend on them, then the history, which it narrows to
 * distinct readable designs shared by diversity and novelty. Unreadable inputs or history, a
 * failed diversity comparison or a stop fail the whole call, while authorship and convergence are
 * left out when they cannot be computed. Without a history all these members are absent, and the
 * four answer measures are still given.
 */
#include "study/measures/participant.hpp"

#include <algorithm>
#include <set>

#include "core/unicode_props.hpp"
#include "qasm/elab.hpp"
#include "qasm/inputs_json.hpp"
#include "study/measures/answers.hpp"
#include "study/member.hpp"
#include "study/measures/quality.hpp"
#include "taste/converge/cohort.hpp"
#include "taste/converge/history.hpp"
#include "taste/novelty/measure.hpp"
#include "versions/authorship.hpp"
#include "versions/make.hpp"

namespace vop::study {
namespace {

using taste::round3;

// Treats a member holding null like a missing one, so "history": null means no history, not an
// unreadable one.
const Json* present_member(const Json& record, const char* name) {
    const Json* at = study_member(record, name);
    return at == nullptr || at->is_null() ? nullptr : at;
}

Json copied_or_null(const Json& from, const char* name) {
    const Json* at = present_member(from, name);
    return at ? *at : Json(nullptr);
}

std::optional<Json> authorship_figure(const std::vector<versions::Version>& versions, const qasm::ProgramInputs& inputs) {
    auto latest = versions::latest_version(versions);
    if (!latest) return std::nullopt;
    auto counted = versions::summarize_authorship(versions, latest->id, inputs);
    // Zero gates must stop here, because authorship_share divides by the total.
    if (!counted || counted->total_gates == 0) return std::nullopt;
    return round3(authorship_share(counted->gates, counted->total_gates));
}

}  // namespace

// Gates by the person count fully and those the person reworked after the assistant or an agent
// count half; other hands add only to the total. With 10 gates, 4 by the person and 2 reworked,
// the share is (4 + 1) / 10 = 0.5. The total must not be zero.
double authorship_share(const versions::HandCounts& gates, std::uint64_t total) {
    const auto g = [&](versions::Hand h) { return static_cast<double>(gates[static_cast<std::size_t>(h)]); };
    const double own = g(versions::Hand::person) +
                       0.5 * (g(versions::Hand::assistant_then_person) + g(versions::Hand::agent_then_person));
    return own / static_cast<double>(total);
}

// Keeps the first version of each text in list order, so A, B, A gives A, B. Versions by others
// are skipped before the text is remembered, so a text the person saves after the assistant still
// counts as the person's.
std::vector<Design> distinct_designs(const std::vector<versions::Version>& versions) {
    std::vector<Design> designs;
    std::set<std::string, std::less<>> seen;
    for (const versions::Version& v : versions) {
        if (v.by.kind != versions::AuthorKind::person) continue;
        const std::string_view trimmed = trim_white_space(v.source);
        // Texts are compared without surrounding white space, but the design keeps its source as
        // written.
        if (!seen.insert(std::string(trimmed)).second) continue;
        designs.push_back(Design{v.id, v.source, v.at});
    }
    return designs;
}

// The build stops if the two limits ever differ.
static_assert(max_diversity_designs == taste::max_cohort_programs);

// most_designs can only lower the number of designs compared: taste::max_cohort_programs still
// caps it.
Result<Json> measure_participant(const Json& record, const StopAsked& stop_asked, std::size_t most_designs) {
    qasm::ProgramInputs inputs;
    if (const Json* given = present_member(record, "inputs")) {
        auto read = qasm::program_inputs_of(*given);
        if (!read) return fail(read.error());
        inputs = std::move(read).value();
    }
    std::optional<versions::History> history;
    if (const Json* given = present_member(record, "history")) {
        auto read = versions::read_history(*given);
        if (!read) return fail(read.error());
        history = std::move(read).value();
    }

    Json out = Json::object();
    out["participant"] = copied_or_null(record, "participant");
    out["condition"] = copied_or_null(record, "condition");
    if (history) {
        const std::vector<versions::Version>& versions = history->versions;
        out["quality"] = edit_quality(versions, inputs);

        std::vector<taste::CohortProgram> readable;
        for (Design& d : distinct_designs(versions)) {
            // A design that does not read with these inputs is left out here, so neither the count
            // nor the figures below include it.
            if (qasm::qasm_read_with_inputs(d.text, inputs)) readable.push_back({d.name, d.text, d.at});
        }
        Json diversity = Json::object();
        diversity["designs"] = static_cast<std::uint64_t>(readable.size());
        diversity["vendi"] = nullptr;
        // A long history is measured over its latest designs, as many as one cohort compares, and
        // says so: the participant stays in the study.
        const std::size_t compared = std::min({readable.size(), most_designs, taste::max_cohort_programs});
        if (compared >= 2) {
            // Takes the tail of the list, the designs that appear last in the history. The cast to
            // a signed type is what iterator arithmetic expects.
            const std::vector<taste::CohortProgram> latest(readable.end() - static_cast<std::ptrdiff_t>(compared),
                                                           readable.end());
            auto cohort = taste::converge_cohort(latest, inputs, 0, stop_asked);
            if (!cohort) {
                // A stop is passed on as the bare message so that callers can still recognise it
                // by comparison; other errors are told which figure they belong to.
                if (cohort.error() == stopped_message) return fail(stopped_message);
                return fail("the diversity of the participant's history: " + cohort.error());
            }
            if (cohort->is_object() && cohort->contains("vendi")) diversity["vendi"] = (*cohort)["vendi"];
        }
        // These two members appear only when designs were left out. With 5 readable designs and 3
        // compared, "designs" stays 5 and "measured" is 3.
        if (compared < readable.size()) {
            diversity["measured"] = static_cast<std::uint64_t>(compared);
            diversity["over"] = "the last " + std::to_string(compared) + " of the history's " +
                                std::to_string(readable.size()) + " distinct designs: the diversity compares at most " +
                                std::to_string(compared);
        }
        out["diversity"] = std::move(diversity);

        std::vector<std::string> texts;
        for (const taste::CohortProgram& p : readable) texts.push_back(p.qasm);
        // Novelty runs over all readable designs, not just those the diversity compared.
        const std::vector<double> novelties = taste::novelty_series(texts, inputs);
        Json novelty = Json::object();
        novelty["designs"] = static_cast<std::uint64_t>(novelties.size());
        if (novelties.empty()) {
            novelty["mean"] = nullptr;
        } else {
            double sum = -0.0;
            for (double x : novelties) sum += x;
            novelty["mean"] = round3(sum / static_cast<double>(novelties.size()));
        }
        out["novelty"] = std::move(novelty);

        if (auto authorship = authorship_figure(versions, inputs)) out["authorship"] = std::move(*authorship);

        // An error here only leaves the member out. If the cause was a stop, the check at the end
        // of the function turns it into a failure.
        if (auto converged = taste::converge_history(*history, inputs, stop_asked)) {
            Json convergence = Json::object();
            for (const char* name : {"share", "converging", "organic", "assisted"}) {
                // When convergence is given all four names are present, with null for one the
                // result lacks.
                convergence[name] = converged->is_object() && converged->contains(name) ? (*converged)[name] : Json(nullptr);
            }
            out["convergence"] = std::move(convergence);
        }
    }
    out["selection"] = selection_measure(record);
    out["calibration"] = calibration_measure(record);
    out["unassisted"] = unassisted_measure(record);
    out["ownership"] = ownership_measure(record);
    // Not every step above reports a stop, so it is asked once more: a result cut short must not
    // pass for a complete one.
    if (stop_now(stop_asked)) return fail(stopped_message);
    return out;
}

}  // namespace vop::study
