/*
 * Keeps a per-thread count of steps that the outermost RequestSteps sets and clears; nested ones
 * leave it alone, and the charges draw it down, passing freely when it is unset.
 */
#include "qasm/elab/request_steps.hpp"

#include <optional>

namespace vop::qasm {

namespace {

thread_local std::optional<std::uint64_t> t_steps_left;

}  // namespace

RequestSteps::RequestSteps(std::uint64_t steps) {
    if (t_steps_left) return;
    t_steps_left = steps;
    opened_ = true;
}

RequestSteps::~RequestSteps() {
    if (opened_) t_steps_left.reset();
}

std::uint64_t RequestSteps::steps_left() const { return t_steps_left.value_or(0); }

std::uint64_t within_steps(std::uint64_t steps, const std::function<void()>& work) {
    RequestSteps scope(steps);
    work();
    return scope.steps_left();
}

bool request_scope_open() { return t_steps_left.has_value(); }

bool charge_request_step() {
    if (!t_steps_left) return true;
    if (*t_steps_left == 0) return false;
    --*t_steps_left;
    return true;
}

bool charge_request_steps(std::uint64_t count) {
    if (!t_steps_left) return true;
    // With 3 left and a count of 5, the 3 are lost as well, so the next single step is refused
    // too.
    if (*t_steps_left < count) {
        *t_steps_left = 0;
        return false;
    }
    *t_steps_left -= count;
    return true;
}

}  // namespace vop::qasm
