/*
 * Runs a text from digest to evaluation to cell, returning early at each stage, so what the
 * `Judgement` holds tells how far the candidate came. The archive carries the state between calls:
 * `seen` holds digests, `cells` maps an axis key to an index into `entries`, and `stats` counts
 * each outcome. A replaced holder stays in `entries`; only its cell's index moves on.
 * `start_discovery` sends the reference down the same path without a parent and turns a refusal
 * into an error.
 */
#include "discover/judge.hpp"

#include <cmath>

#include "core/unicode_props.hpp"
#include "core/utf8.hpp"
#include "discover/entry_seal.hpp"
#include "receipt/digest.hpp"

namespace vop::discover {

// Makes texts that differ only in spacing count as one: "h  q[0];" and " h q[0];" followed by a
// line feed both hash as "h q[0];". Comments and letter case still make a difference.
std::string candidate_digest(std::string_view source) {
    std::string joined;
    joined.reserve(source.size());
    bool in_word = false;
    std::size_t pos = 0;
    while (pos < source.size()) {
        char32_t code = 0;
        std::size_t n = utf8_decode(source, pos, code);
        const bool space = n != 0 && unicode_white_space(code);
        if (n == 0) n = 1;  // a stray byte belongs to its word
        if (space) {
            in_word = false;
        } else {
            if (!in_word && !joined.empty()) joined += ' ';
            joined.append(source.data() + pos, n);
            in_word = true;
        }
        pos += n;
    }
    return hex_digest(blake3(joined));
}

Judgement judge_candidate(Archive& archive, const PreparedSpec& prepared, std::string_view source,
                          const std::optional<std::string>& parent, std::string_view proposer,
                          const std::optional<std::string>& note, const SigningKey* key,
                          const StopAsked& stop_asked) {
    Judgement judgement;
    std::string digest = candidate_digest(source);
    if (archive.seen.count(digest) != 0) {
        ++archive.stats.duplicates;
        judgement.duplicate = true;
        return judgement;
    }
    // Recorded before the evaluation, so a candidate that fails is a duplicate the next time and
    // is not evaluated again.
    archive.seen.insert(std::move(digest));
    Evaluation evaluation = evaluate_candidate(prepared, source, stop_asked);
    const std::uint64_t n = ++archive.stats.evaluations;
    // A cost that is not finite could not be written back as a number: such a candidate is
    // counted, but neither verified nor kept.
    if (!evaluation.verified || !evaluation.cost || !evaluation.axes || !std::isfinite(*evaluation.cost)) {
        judgement.evaluation = std::move(evaluation);
        return judgement;
    }
    ++archive.stats.verified;
    const double cost = *evaluation.cost;
    const std::string key_text = cell_key(*evaluation.axes);
    // A tie leaves the holder in place: against a holder of cost 12, a cost of 12 is turned away
    // and 11 takes the cell.
    const auto cell = archive.cells.find(key_text);
    if (cell != archive.cells.end() && cell->second < archive.entries.size() &&
        !(cost < archive.entries[cell->second].cost)) {
        judgement.evaluation = std::move(evaluation);
        return judgement;
    }
    // Read before the new entry is appended, because the append may move the entries this pointer
    // leads to. The first entry finds no holder and so is no improvement; a later one can fill an
    // empty cell without being one.
    const Entry* cheapest = archive_best(cell_holders(archive));
    const bool improvement = cheapest != nullptr && cheapest->cost > cost;

    Entry entry;
    entry.id = "e" + std::to_string(archive.entries.size());
    entry.parent = parent;
    entry.proposer = std::string(proposer);
    entry.note = note;
    entry.source = std::string(source);
    entry.cost = cost;
    entry.axes = *evaluation.axes;
    entry.strength = evaluation.strength.value_or("");
    entry.at = n;
    // Sealing reads the entry and the evaluation, so it comes after the fields above are set and
    // before the evaluation is moved out.
    if (key != nullptr) entry.sealed = seal_entry(*key, archive.spec, entry, evaluation);
    // The size before the append is the index the new entry gets, the same number its id carries.
    archive.cells[key_text] = archive.entries.size();
    judgement.kept = entry.id;
    archive.entries.push_back(std::move(entry));
    ++archive.stats.kept;
    if (improvement) ++archive.stats.improvements;
    judgement.improvement = improvement;
    judgement.evaluation = std::move(evaluation);
    return judgement;
}

Result<Archive> start_discovery(const PreparedSpec& prepared, const SigningKey* key, const StopAsked& stop_asked) {
    Archive archive;
    // Set first, since sealing the reference's entry already uses the specification's digest.
    archive.spec = specification_digest(prepared.spec);
    const Judgement j = judge_candidate(archive, prepared, prepared.spec.reference, std::nullopt, "reference",
                                        std::string("the reference the specification brought"), key, stop_asked);
    if (!j.kept) {
        const std::string why = j.evaluation && j.evaluation->failure ? *j.evaluation->failure : "it was not kept";
        return fail("the reference does not pass its own specification: " + why);
    }
    return archive;
}

Json judgement_json(const Judgement& j) {
    Json out = Json::object();
    out["duplicate"] = j.duplicate;
    if (j.kept) out["kept"] = *j.kept;
    out["improvement"] = j.improvement;
    if (j.evaluation) out["evaluation"] = evaluation_json(*j.evaluation);
    return out;
}

}  // namespace vop::discover
