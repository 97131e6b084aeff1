// The arms whose simulators are not in this build yet. Each answers a message naming what is
// missing, never a result; an arm moves to a file of its own when its simulator lands.
#include "run/arms.hpp"
#include "run/plan.hpp"

namespace vop::run {

namespace {

Error missing(std::string_view method, std::string_view simulator) {
    return fail(std::string(method) + " needs the " + std::string(simulator) + ", which this build does not have yet");
}

}  // namespace

Status run_tensor_network(const RunInput&, const CircuitJob&, const Plan&, Json&) {
    return missing("tensor_network", "tensor-network contraction");
}

}  // namespace vop::run
