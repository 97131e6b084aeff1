// The arms whose simulators are not in this build yet. Each answers a message naming what is
// missing, never a result; an arm moves to a file of its own when its simulator lands, and its
// row leaves the table with it.
#include "run/arms.hpp"
#include "run/plan.hpp"

namespace vop::run {

namespace {

struct PendingArm {
    std::string_view method;
    std::string_view simulator;
};

constexpr PendingArm pending_arms[] = {
    {"mps", "matrix-product-state simulator"},
    {"tensor_network", "tensor-network contraction"},
};

Error missing(std::string_view method) {
    return fail(missing_simulator(method).value_or(std::string(method) + " has no simulator in this build"));
}

}  // namespace

std::optional<std::string> missing_simulator(std::string_view method) {
    for (const PendingArm& arm : pending_arms) {
        if (arm.method == method) {
            return std::string(method) + " needs the " + std::string(arm.simulator) +
                   ", which this build does not have yet";
        }
    }
    return std::nullopt;
}

Status run_mps(const RunInput&, const CircuitJob&, const Plan&, Json&) {
    return missing("mps");
}

Status run_tensor_network(const RunInput&, const CircuitJob&, const Plan&, Json&) {
    return missing("tensor_network");
}

}  // namespace vop::run
