// Whether a job's mitigation request can be done, before anything runs.
#include <cmath>

#include "core/double_text.hpp"
#include "catalog/catalog.hpp"

namespace vop::run {

namespace {

// Counts the circuits for the work estimate. For zne each circuit weighs as much as its factor,
// cut to a whole number, so factors 1, 3 and 5 count as 9, while pea counts the same three as 3.
// With 10 training circuits cdr counts 44. Readout, and a method not named here, count 2.
double circuits_of(const MitigateOptions& options) {
    if (options.method == "zne") {
        double sum = 0;
        for (const double f : options.factors) sum += std::trunc(f);
        return sum;
    }
    if (options.method == "pea") return static_cast<double>(options.factors.size());
    if (options.method == "pec") return static_cast<double>(options.samples) + 1;
    if (options.method == "cdr") return 4.0 * static_cast<double>(options.training) + 4;
    return 2;
}

}  // namespace

std::string mitigate_message(std::string_view message) { return "mitigate: " + std::string(message); }

Status check_mitigation_request(const MitigateOptions& options, const qasm::Program& program, bool has_noise,
                                std::uint64_t observables, std::uint64_t shots) {
    if (!has_noise) return fail(mitigate_message("mitigation is of noise: give the job's \"noise\""));
    if (program.steps) {
        return fail(mitigate_message("the program measures in the middle, resets after a gate or acts on what it "
                                     "measured; mitigation takes programs whose measurements all come at the end"));
    }
    const std::uint32_t n = program.num_qubits;
    // This has to come before the work estimate, which grows as 4^n; past this point n is at most
    // 8.
    if (n > 8) {
        return fail(mitigate_message(std::to_string(n) +
                                     " qubits; mitigation runs each circuit's exact density matrix, up to 8 qubits"));
    }
    // Readout mitigation needs shots and asks for no observables; the other methods need
    // observables and are not refused for lack of shots.
    if (options.method == "readout") {
        if (shots == 0) return fail(mitigate_message("readout mitigation corrects counts: give \"shots\""));
    } else if (observables == 0) {
        return fail(mitigate_message(options.method + " mitigates expectation values: give \"observables\""));
    }
    // A program without gates counts as one gate, so the estimate does not fall to zero.
    const double gates = program.ops.empty() ? 1.0 : static_cast<double>(program.ops.size());
    const double circuits = circuits_of(options);
    const double work = std::ldexp(1.0, 2 * static_cast<int>(n)) * gates * circuits;
    if (work > 3e10) {
        return fail(mitigate_message("about " + double_exponent_text(work, 1) + " units of work (" + double_plain_text(circuits) +
                                     " circuits of " + double_plain_text(gates) + " gates on " + std::to_string(n) +
                                     " qubits), more than the 3e10 mitigation takes"));
    }
    return {};
}

}  // namespace vop::run
