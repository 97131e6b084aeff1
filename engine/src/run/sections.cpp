// Program sections of a job result.
#include "run/sections.hpp"
#include "qasm/checked_read.hpp"

namespace vop::run {

namespace {

// A barrier and the end of a box change nothing even in principle; every other timing item
// carries something a method could have applied.
bool timing_counts(const qasm::TimingEntry& entry) {
    // A duration counts whatever the kind, so a barrier that carries one still makes the note
    // appear.
    if (entry.duration) return true;
    return entry.kind != qasm::TimingKind::Barrier && entry.kind != qasm::TimingKind::BoxEnd;
}

}  // namespace

void write_program_sections(const qasm::Program& program, std::string_view method, Json& result) {
    if (!program.outputs.empty()) {
        Json outputs = Json::array();
        for (const qasm::OutputEntry& output : program.outputs) {
            Json entry = Json::object();
            entry["name"] = output.name;
            entry["type"] = output.type_text;
            // The value is either a list of bit indices, written as "bits" so a reader can look
            // them up in the register, or a finished Json value, written as it is. An output entry
            // has one of the two keys, not both.
            if (const auto* bits = std::get_if<std::vector<std::uint32_t>>(&output.value)) {
                entry["bits"] = *bits;
            } else {
                entry["value"] = std::get<Json>(output.value);
            }
            outputs.push_back(std::move(entry));
        }
        set_member(result, "outputs", std::move(outputs));
    }
    // One note speaks for the whole program: the first entry that counts writes it and the loop
    // stops. A program whose timing is only barriers without durations gets no "timing" section.
    for (const qasm::TimingEntry& entry : program.timing) {
        if (!timing_counts(entry)) continue;
        Json timing = Json::object();
        timing["applied"] = false;
        timing["code"] = "Q400";
        timing["why"] = std::string(method) +
                        " applies the gates in order and no durations: the program's delays, boxes and stretches "
                        "change nothing it computes";
        set_member(result, "timing", std::move(timing));
        break;
    }
    // Warnings keep the program's order, and an empty list leaves the key out rather than writing
    // an empty array.
    if (!program.warnings.empty()) {
        Json diagnostics = Json::array();
        for (const qasm::Diagnostic& d : program.warnings) diagnostics.push_back(qasm::write_diagnostics(d));
        set_member(result, "diagnostics", std::move(diagnostics));
    }
}

}  // namespace vop::run
