// The conditions of a step list as the drawings word them. A condition of the program (an
// `if`, a `while` pass, a `switch` case) is a run of consecutive conditional jumps: `&&`,
// `||`, `!` and ranges such as `c < 5` each give several. The run is read back as the one
// condition under which running falls through it into the steps it guards, written as its
// comparisons joined by " and " or " or ", a group of the other kind in parentheses. A single
// jump is its own comparison. Runs that do not read back as one condition are taken one jump
// at a time.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "qasm/elab/program.hpp"

namespace vop::draw {

// "if bit 2 = 1", "if bits (2 1 0) ≠ 5": the bits from the last listed to the first.
std::string condition_text(std::span<const std::uint32_t> bits, std::uint64_t value, bool equal);

struct StepCondition {
    std::uint64_t first = 0;  // the first jump of the run
    std::uint64_t body = 0;   // the step after the run: where running goes when it holds
    std::uint64_t exit = 0;   // where running goes when it fails
    std::string text;         // "if bit 0 = 1 or bit 1 = 1"
    std::string negated;      // "if bit 0 ≠ 1 and bit 1 ≠ 1"
    std::vector<std::uint32_t> bits;  // every bit the run reads, ascending
};

// The conditions of a step list in step order; every conditional jump belongs to exactly one.
std::vector<StepCondition> step_conditions(std::span<const qasm::Step> steps);

// The range of steps a condition guards, [body, min(exit, count)), and of its else part: when
// the step before `exit` is a jump and the body is not empty, [exit, min(that jump's target,
// count)); otherwise empty.
struct GuardedRanges {
    std::uint64_t body_start = 0, body_end = 0;
    bool has_else = false;
    std::uint64_t else_start = 0, else_end = 0;
};
GuardedRanges guarded_ranges(std::span<const qasm::Step> steps, const StepCondition& condition);

}  // namespace vop::draw
