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
    {"pauli", "sparse Pauli propagation"},
    {"mps", "matrix-product-state simulator"},
    {"stabilizer_rank", "stabilizer-rank branch walk"},
    {"tensor_network", "tensor-network contraction"},
    {"cutrank", "cut-rank table"},
    {"density_matrix", "density-matrix simulator"},
    {"trajectories", "noisy trajectory simulator"},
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

Status run_pauli(const RunInput&, const CircuitJob&, const Plan&, Json&) {
    return missing("pauli");
}

Status run_mps(const RunInput&, const CircuitJob&, const Plan&, Json&) {
    return missing("mps");
}

Status run_stabilizer_rank(const RunInput&, const CircuitJob&, const Plan&, Json&) {
    return missing("stabilizer_rank");
}

Status run_tensor_network(const RunInput&, const CircuitJob&, const Plan&, Json&) {
    return missing("tensor_network");
}

Status run_cutrank(const RunInput&, const CircuitJob&, const Plan&, Json&) {
    return missing("cutrank");
}

Status run_density_matrix(const RunInput&, const CircuitJob&, const Plan&, Json&) {
    return missing("density_matrix");
}

Status run_trajectories(const RunInput&, const CircuitJob&, const Plan&, Json&) {
    return missing("trajectories");
}

}  // namespace vop::run
