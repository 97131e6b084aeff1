// Source lines of a session's steps and the step entry that describes one step. The program
// records a line per gate only; the lines of measurements and resets are found by reading a
// copy of the text again in which an `id` on the same operand follows every such statement.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "debug/session.hpp"
#include "qasm/elab/context.hpp"

namespace vop::debug {

using StepLine = std::optional<std::uint64_t>;

// One line per Measure and Reset step (m of them), in step order; all absent when anything
// does not agree. Never fails. `ids` is the number of the program's `id` gates.
std::vector<StepLine> measurement_lines(std::string_view text, const qasm::ProgramInputs& inputs, std::uint64_t m,
                                        std::uint64_t ids);

// One line per step: a gate's recorded line, the measurement lines in turn, none for jumps.
std::vector<StepLine> step_line_table(const std::vector<qasm::Step>& steps, const qasm::Program& program,
                                      const std::vector<StepLine>& measurement);

// The line of the step at `next_step`, none at the end or for a step without one.
StepLine current_step_line(const DebugSession& session);

// {"step", "kind", ...} of step i (below the number of steps).
Json debug_step_text(const DebugSession& session, std::uint64_t i);

}  // namespace vop::debug
