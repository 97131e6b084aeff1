/*
 * Plans a run that simulates a device target under its noise. plan_target_run turns away an
 * unsuitable fabric, prepares the job on its target and tries the candidate methods in order. Each
 * candidate function weighs the touched qubits against the job's memory and returns a plan or a
 * sentence saying why not. The first plan is taken and the target's details are added to it; if
 * there is none, the sentences are joined into the error. dispatch_roads supplies the function
 * that carries out such a run.
 */
#include "planner/target_routes.hpp"

#include <cmath>
#include <cstdio>

#include "core/portable_math.hpp"
#include "forms/outcome_text.hpp"
#include "qasm/unroll/coded_message.hpp"
#include "sim/fabric/option_reading.hpp"
#include "targets/native_basis.hpp"
#include "targets/target_run.hpp"

namespace vop::planner {

namespace {

// The reserve, 268435456 bytes, is added once to the estimate of either method. The work limit
// below it applies to the density matrix alone.
constexpr std::uint64_t kReserve = std::uint64_t{1} << 28;
constexpr std::uint64_t kMostDensityWork = 1000000000000ull;

std::uint64_t with_overhead(std::uint64_t bytes) { return bytes + bytes / 32; }
// Counts 16 bytes for each of 4^n entries, hence the shift by 2n. For 10 qubits that is 16777216
// bytes, 17301504 with the overhead and 285736960 with the reserve.
std::uint64_t density_bytes(std::uint32_t n) { return with_overhead(std::uint64_t{16} << (2 * n)) + kReserve; }
// One state of 2^n entries, without the reserve: callers add that once, however many states they
// hold.
std::uint64_t target_routes_state_bytes(std::uint32_t n) { return with_overhead(std::uint64_t{16} << n); }

std::string list_text(const std::vector<std::uint16_t>& places) {
    std::string text = "[";
    for (std::size_t i = 0; i < places.size(); ++i) text += (i ? ", " : "") + std::to_string(places[i]);
    return text + "]";
}

// Converting a NaN, negative or too large double to an unsigned integer is undefined or wrong, so
// these are settled first. The negated test catches NaN as well, and the literal rounds to 2^64,
// the first value that no longer fits.
std::uint64_t saturated(double value) {
    if (!(value > 0.0)) return 0;
    if (value >= 18446744073709551615.0) return ~std::uint64_t{0};
    return static_cast<std::uint64_t>(value);
}

// Holds either a plan or a reason; the reason is read when the plan is empty.
struct Candidate {
    std::optional<run::Plan> plan;
    std::string reason;
};

Candidate density_candidate(std::uint32_t q, std::uint64_t operations, std::uint64_t job_bytes) {
    std::uint32_t most = 0;
    // Finds the largest matrix that fits, up to 16 qubits. The result stays 0 if not even one
    // qubit fits, and it bounds q before the shifts below.
    for (std::uint32_t n = 1; n <= 16; ++n) {
        if (density_bytes(n) <= job_bytes) most = n;
    }
    if (q > most) {
        return {std::nullopt, "density_matrix: the program touches " + std::to_string(q) +
                                  " physical qubits; the density matrix holds at most " + std::to_string(most) +
                                  " in a job's memory"};
    }
    // The product can pass 64 bits, so it is formed in 128; q is at most 16 here, which makes the
    // shift at most 32. At 16 qubits 232 operations give 996432412672 and pass, while 233 give
    // 1000727379968 and are refused.
    const unsigned __int128 work = static_cast<unsigned __int128>(operations) << (2 * q);
    if (work > kMostDensityWork) {
        return {std::nullopt, "density_matrix: " + std::to_string(operations) + " gates and channels over 4^" +
                                  std::to_string(q) + " entries is more than one job may take"};
    }
    return {run::new_plan("density_matrix",
                          "density matrix of the " + std::to_string(q) +
                              " physical qubits the program touches, each gate and channel one superoperator pass",
                          density_bytes(q), static_cast<std::uint64_t>(work), q),
            ""};
}

Candidate trajectories_candidate(const targets::TargetJob& job, std::uint32_t q, std::uint64_t job_bytes) {
    // The test on q must come first, as it keeps a large q out of the shift that computes the
    // state's bytes.
    if (q > 32 || target_routes_state_bytes(q) + kReserve > job_bytes) {
        std::uint32_t most = 0;
        for (std::uint32_t n = 0; n <= 32; ++n) {
            if (target_routes_state_bytes(n) + kReserve <= job_bytes) most = n;
        }
        return {std::nullopt, "trajectories: the program touches " + std::to_string(q) +
                                  " physical qubits; trajectories hold at most " + std::to_string(most) + " here"};
    }
    const std::uint64_t trajectories = qasm::trajectory_count(job.checked_job.shots, job.checked_job.options);
    const std::uint64_t s = target_routes_state_bytes(q);
    const std::uint64_t unit = q < 16 ? s * 8 : s;
    // The check above showed that job_bytes covers the reserve, so the subtraction cannot wrap.
    // With 1073741824 bytes and 20 qubits, half is 402653184 and a unit 17301504; 23 units would
    // fit, and the cap makes it 16.
    const std::uint64_t half = (job_bytes - kReserve) / 2;
    const std::uint64_t parallel = unit > half ? 1 : std::min<std::uint64_t>(half / unit, 16);
    double weight = 0.0;
    for (const auto& list : job.noise->channels) {
        for (const targets::DeviceChannel& c : list) weight += c.p;
    }
    // The cap keeps the estimate at no more than one pass per trajectory, plus the one added
    // below.
    weight = std::min(weight, 1.0);
    const double gates = static_cast<double>(job.noise->ops.size());
    // The added 1 keeps one pass in the estimate when the weight is 0. With 100 gates, 10 qubits,
    // 1000 trajectories and a weight of 0.02 the work is 100 * 1024 * 21 = 2150400.
    const double work = gates * std::ldexp(1.0, static_cast<int>(q)) * (static_cast<double>(trajectories) * weight + 1.0);
    return {run::new_plan("trajectories",
                          std::to_string(trajectories) + " noisy trajectories of the " + std::to_string(q) +
                              " physical qubits the program touches, shots that share their errors sharing a state",
                          parallel * unit + kReserve, saturated(work), q),
            ""};
}

std::string four_digits(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.4f", value);
    return text;
}

}  // namespace

// The fabric is judged before the target is prepared, so a wrong fabric is reported first.
// `checked` is written just before the return and stays untouched on failure.
Result<run::Plan> plan_target_run(const Json& request, std::uint64_t job_bytes, run::CircuitJob* checked) {
    auto fabric = read_fabric_option(request);
    if (!fabric) return fail(fabric.error());
    if (fabric->kind != FabricOption::Kind::Auto && fabric->kind != FabricOption::Kind::Cpu) {
        return fail(qasm::with_code("J013", "fabric: a job on a device target runs on the CPU, as the device's simulation; "
                                            "give fabric cpu, or leave it out"));
    }
    auto job = targets::prepare_target_run(request);
    if (!job) return fail(job.error());
    const std::string& method = job->checked_job.named_method;
    std::vector<std::string> candidates;
    // A method named by the job is the sole candidate: if it does not fit, the run is refused and
    // the other is not tried.
    if (method == "density_matrix" || method == "trajectories") {
        candidates = {method};
    } else if (method == "auto") {
        // The order is the preference: trajectories are considered after the density matrix has
        // been refused.
        candidates = {"density_matrix", "trajectories"};
    } else {
        return fail("a run on a target simulates the device's noise: method auto, density_matrix or trajectories, not " +
                    method);
    }
    // Counts the qubits that are simulated, not those of the device, so a small program on a large
    // target can still fit.
    const auto q = static_cast<std::uint32_t>(job->noise->simulated_qubits.size());
    const std::uint64_t operations = job->noise->ops.size() + job->noise->channel_count;
    std::optional<run::Plan> taken;
    std::string reasons;
    for (const std::string& name : candidates) {
        Candidate c = name == "density_matrix" ? density_candidate(q, operations, job_bytes)
                                               : trajectories_candidate(*job, q, job_bytes);
        if (c.plan) {
            taken = std::move(c.plan);
            break;
        }
        // Kept for the error, where every candidate's reason is given, separated by "; ".
        reasons += (reasons.empty() ? "" : "; ") + c.reason;
    }
    if (!taken) return fail("no method takes this run on the target: " + reasons);

    const targets::Placement& placement = *job->placement;
    // The success estimate is kept as a logarithm and turned back into a probability for the text:
    // -0.1053605 reads as 0.9000.
    taken->why += ", under the noise of the target " + job->target->name + " (calibration " +
                  job->target->calibration.id.value_or("unnamed") + "): the program compiled to " +
                  std::string(targets::native_basis_name(placement.gate_set.basis)) + " on physical qubits " +
                  list_text(placement.circuit.layout) + ", " + std::to_string(placement.circuit.swaps) +
                  " swaps, expected success " + four_digits(portable_exp(placement.log_success));
    if (!placement.gate_set.exact) taken->why += "; each gate costed as the target's own, equal up to one-qubit gates";
    taken->target = targets::write_target_member(*job);
    taken->metered = false;
    if (checked != nullptr) *checked = job->checked_job;
    return std::move(*taken);
}

const registry::DispatchRoads& dispatch_roads() {
    // Built on the first call and kept for the life of the program, so callers may hold on to the
    // reference.
    static const registry::DispatchRoads roads{targets::run_target_job};
    return roads;
}

}  // namespace vop::planner
