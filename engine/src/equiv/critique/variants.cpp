/*
 * Turns a program's text into simplified texts by applying the smells' line edits, and keeps those
 * that hold up against the program as given. One working copy is rewritten sweep by sweep into the
 * combined version, while the single-fix versions are cut from the given text. Both kinds then
 * pass one filter, which reads, checks and measures them.
 */
#include "equiv/critique/variants.hpp"

#include <set>
#include <vector>

#include "compile/program_text.hpp"
#include "equiv/critique/figures.hpp"
#include "equiv/critique/smells.hpp"
#include "equiv/ladder/ladder.hpp"
#include "qasm/elab.hpp"

namespace vop::equiv {

using Json = nlohmann::ordered_json;

namespace {

struct Variant {
    std::string label;
    std::string text;
    std::vector<std::string> changes;
};

// The program must have been read from this same text, since its op lines index into it.
std::vector<Smell> smells_of(std::string_view text, const qasm::Program& program) {
    return find_smells(text, program, program.op_lines);
}

}  // namespace

Json critique_variants(std::string_view text) {
    auto given = qasm::qasm_read_with_inputs(text, {});
    if (!given) {
        Json out = Json::object();
        out["ok"] = false;
        out["error"] = given.error();
        return out;
    }
    const std::vector<Smell> found = smells_of(text, *given);
    std::vector<Variant> variants;
    // Every simplification, in sweeps.
    std::string current(text);
    std::vector<std::string> changes;
    // Removing a pair can bring new neighbours together: in h, x, x, h the x pair goes first, and
    // the h pair can only be seen once the text is read again.
    for (int sweep = 0; sweep < variant_max_sweeps; ++sweep) {
        auto program = qasm::qasm_read_with_inputs(current, {});
        if (!program) break;
        std::set<std::uint64_t> taken;
        std::vector<LineEdit> edits;
        for (const Smell& smell : smells_of(current, *program)) {
            if (!smell.fix) continue;
            bool clash = false;
            for (const LineEdit& e : *smell.fix) clash = clash || taken.contains(e.line);
            if (clash) continue;
            for (const LineEdit& e : *smell.fix) taken.insert(e.line);
            changes.push_back(smell.message);
            edits.insert(edits.end(), smell.fix->begin(), smell.fix->end());
        }
        if (edits.empty()) break;
        // Applied together, because every edit's line number refers to the text before this sweep.
        current = apply_line_edits(current, edits);
    }
    if (!changes.empty()) variants.push_back({"every simplification", current, changes});
    // Single fixes.
    std::size_t singles = 0;
    for (const Smell& smell : found) {
        if (!smell.fix) continue;
        if (singles++ == variant_single_fixes) break;
        variants.push_back({"only: " + smell.message, apply_line_edits(text, *smell.fix), {smell.message}});
    }
    Json candidates = Json::array();
    std::set<std::string> texts;
    for (const Variant& v : variants) {
        // The first label wins: a lone fix that equals the full sweep stays as "every
        // simplification".
        if (!texts.insert(v.text).second) continue;
        auto program = program_from_qasm(v.text);
        if (!program) continue;
        Json check = check_equivalence(*given, *program);
        // An "unchecked" version stays too, with its check attached to say so.
        if (outcome_verdict(check) == "different") continue;
        Json candidate = Json::object();
        candidate["label"] = v.label;
        candidate["qasm"] = v.text;
        candidate["changes"] = v.changes;
        candidate["measures"] = critique_analyse(*program);
        candidate["equivalence"] = std::move(check);
        candidates.push_back(std::move(candidate));
    }
    Json out = Json::object();
    out["ok"] = true;
    out["base"] = critique_analyse(*given);
    out["candidates"] = std::move(candidates);
    return out;
}

Result<ProgramItem> read_program_item(const Json& element) {
    if (!element.is_object() || !element.contains("name") || !element["name"].is_string()) {
        return fail("a program needs a name");
    }
    if (!element.contains("qasm") || !element["qasm"].is_string()) return fail("a program needs its qasm");
    ProgramItem item{element["name"].get<std::string>(), element["qasm"].get<std::string>(), std::nullopt};
    // A number may be stored as signed or unsigned, so both are taken; a negative, fractional or
    // non-numeric "at" is left unset without failing the element.
    if (const auto it = element.find("at"); it != element.end() && it->is_number_unsigned()) {
        item.at = it->get<std::uint64_t>();
    } else if (it != element.end() && it->is_number_integer() && it->get<std::int64_t>() >= 0) {
        item.at = static_cast<std::uint64_t>(it->get<std::int64_t>());
    }
    return item;
}

}  // namespace vop::equiv
