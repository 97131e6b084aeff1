// The circuit run: find the job, hand a branching program to its own path, else choose the
// arm by the method's name and let it run.
#include "catalog/run_method.hpp"
#include "run/arms.hpp"

namespace vop::run {

namespace {

struct ArmEntry {
    std::string_view name;
    RunArm arm;
};

// By name length, then by the names in order; the GPU variants and noiseless noisy methods
// refuse at the head of their arm.
const ArmEntry arm_table[] = {
    {"mps", run_mps},
    {"exact", run_exact},
    {"pauli", run_pauli},
    {"cutrank", run_cutrank},
    {"stabilizer", run_stabilizer},
    {"statevector", run_statevector},
    {"trajectories", run_trajectories},
    {"cutrank_single", nullptr},
    {"tensor_network", run_tensor_network},
    {"density_matrix", run_density_matrix},
    {"stabilizer_rank", run_stabilizer_rank},
    {"statevector_single", nullptr},
};

}  // namespace

Status CircuitMethod::run(const RunInput& input, const Plan& plan, Json& result) const {
    auto chosen = circuit_job_of(input);
    if (!chosen) return std::move(chosen).take_error();
    const CircuitJob& job = **chosen;
    if (job.program.steps) return run_branching(input, job, plan, result);

    const std::string_view name = record_->name;
    const ArmEntry* entry = nullptr;
    for (const ArmEntry& candidate : arm_table) {
        if (candidate.name.size() == name.size() && candidate.name == name) {
            entry = &candidate;
            break;
        }
    }
    if (entry == nullptr) return fail("unknown method " + std::string(name));
    if (name == "statevector_single") return fail("this build has no GPU state vector");
    if (name == "cutrank_single") return fail("this build has no GPU cut-rank table");
    if ((name == "trajectories" || name == "density_matrix") && !job.noise) return fail("no noise model");
    return entry->arm(input, job, plan, result);
}

}  // namespace vop::run
