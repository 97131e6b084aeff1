/*
 * Records that one program was preferred to another, once the engine has proved that both do the
 * same thing. The checks run from cheap to costly: the part's name, the texts, reading both
 * programs with the same inputs, then the task's check. The profile is changed only after the last
 * of them, so a refused choice leaves it as it was.
 */
#include "taste/choice.hpp"

#include "core/unicode_props.hpp"
#include "qasm/elab.hpp"
#include "taste/candidates.hpp"
#include "taste/model.hpp"

namespace vop::taste {
namespace {

std::string axis_names_joined() {
    std::string out;
    for (const TasteAxis& axis : axis_table) out += (out.empty() ? "" : ", ") + std::string(axis.name);
    return out;
}

bool is_axis(std::string_view name) {
    for (const TasteAxis& axis : axis_table) {
        if (axis.name == name) return true;
    }
    return false;
}

}  // namespace

Result<Json> record_choice(Profile& profile, std::string_view chosen, std::string_view other,
                           const std::optional<std::string>& part, const std::string& task,
                           const qasm::ProgramInputs& inputs, std::uint64_t at) {
    if (part && !is_axis(*part)) return fail(*part + ": a part is one of " + axis_names_joined());
    // Only white space at the ends is ignored; texts that differ inside go on to be read.
    if (trim_white_space(chosen) == trim_white_space(other)) {
        return fail("the two programs are the same text: there is nothing to choose");
    }
    auto first = qasm::qasm_read_with_inputs(chosen, inputs);
    if (!first) return fail("the program chosen does not read: " + first.error());
    auto second = qasm::qasm_read_with_inputs(other, inputs);
    if (!second) return fail("the other program does not read: " + second.error());
    auto verdict = check_task(task, *first, *second);
    if (!verdict) return fail(verdict.error());
    // An unproved pair is refused just as a disproved one is, with the engine's `why` when that is
    // a string.
    if (!proves_same(*verdict)) {
        const auto why = verdict->find("why");
        const std::string reason = why != verdict->end() && why->is_string() ? why->get<std::string>() : "unchecked";
        const char* phrase = task == "prepares" ? "make the same state" : "are the same circuit";
        return fail("the engine does not prove that they " + std::string(phrase) + " (" + reason +
                    "): a choice is only between programs that do the same thing");
    }
    const auto how = verdict->find("how");
    Choice c;
    c.chosen = make_side(chosen, *first);
    c.other = make_side(other, *second);
    c.part = part;
    c.task = task;
    // The stored `how` falls back to an empty string, while the answer passes on the engine's
    // value as it is, or null.
    c.how = how != verdict->end() && how->is_string() ? how->get<std::string>() : std::string();
    c.inputs = inputs;
    c.at = at;
    profile.choices.push_back(std::move(c));
    Json out = Json::object();
    out["how"] = how != verdict->end() ? *how : Json(nullptr);
    out["choices"] = profile.choices.size();
    return out;
}

}  // namespace vop::taste
