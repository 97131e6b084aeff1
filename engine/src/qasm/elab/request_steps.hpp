// The request scope: one budget of reading steps that every program read for one request
// shares, elaborated or unrolled. It lives in a per-thread cell, borrowed only for the
// instant of a charge, so a request's readers need not pass it around.
#pragma once

#include <cstdint>
#include <functional>

namespace vop::qasm {

// Runs `work` with a budget of `steps` on this thread and answers the steps left after it.
// Inside a scope already open, `work` runs under that scope: one request, one budget.
std::uint64_t within_steps(std::uint64_t steps, const std::function<void()>& work);

// Opens the scope for as long as it lives (what `within_steps` does around its work).
class RequestSteps {
public:
    explicit RequestSteps(std::uint64_t steps);
    ~RequestSteps();
    RequestSteps(const RequestSteps&) = delete;
    RequestSteps& operator=(const RequestSteps&) = delete;

    // The steps the thread's scope still holds.
    std::uint64_t steps_left() const;

private:
    bool opened_ = false;
};

// True when this thread reads under a request scope.
bool request_scope_open();

// The Q312 refusal of every reader whose charge finds the budget used up.
inline constexpr const char* request_budget_message =
    "the programs read for one request unroll past its budget of steps together (vop_rodavar::qasm::within_steps)";

// Charges one step: true when there is no scope or a step was left (and is now taken),
// false when the scope's budget is used up.
bool charge_request_step();
// Charges `count` steps at once, as that many calls of charge_request_step would: false, the
// budget then used up, when fewer were left.
bool charge_request_steps(std::uint64_t count);

}  // namespace vop::qasm
