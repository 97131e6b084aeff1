/*
 * Counts the parts of an elaborated program that the interchange formats leave out and adds a note
 * for each kind present, without changing the program.
 */
#include "formats/dropped_statements.hpp"

#include <string>

namespace vop::formats {

namespace {

// Adds a bare "s" for any count but 1, zero included, so the noun must form its plural that way: 1
// gives "1 timing statement", 2 gives "2 timing statements".
std::string counted(std::uint64_t n, const char* noun) {
    return std::to_string(n) + " " + noun + (n == 1 ? "" : "s");
}

}  // namespace

void note_dropped_statements(const qasm::Program& program, std::vector<qasm::Diagnostic>& notes) {
    // A box is one statement though it leaves a start and an end entry.
    std::uint64_t timing = 0;
    // A box around one delay leaves three entries and counts as 2.
    for (const qasm::TimingEntry& entry : program.timing) {
        if (entry.kind != qasm::TimingKind::BoxEnd) ++timing;
    }
    const std::uint64_t calibrations = program.calibrations.size();
    const std::uint64_t outputs = program.outputs.size();
    if (timing > 0) {
        notes.push_back({counted(timing, "timing statement") +
                             " (delays, boxes, barriers, gate durations) left out: the format has no place for them, "
                             "and they change nothing a method computes",
                         std::nullopt, "Q721"});
    }
    if (calibrations > 0) {
        notes.push_back({counted(calibrations, "calibration statement") + " left out", std::nullopt, "Q721"});
    }
    // What is lost is the declaration, not the results, and the note says so.
    if (outputs > 0) {
        notes.push_back({counted(outputs, "`output` declaration") +
                             " left out: the bits are written as the program's results",
                         std::nullopt, "Q721"});
    }
}

}  // namespace vop::formats
