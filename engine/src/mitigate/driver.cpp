/*
 * Builds the mitigation object of a job result by dispatching on the method name. run_mitigation
 * first records the method, the options that apply to it and its row of the assumptions table,
 * then splits in two. Readout works on the job's counts and returns early, while the other methods
 * get the program's operations and ideal values packed into an ArmInput, which one arm takes along
 * with the same JSON object. The circuit count the arm returns then goes into the cost. The first
 * failure returns its error in place of the half-filled object.
 */
#include "mitigate/driver.hpp"

#include "mitigate/arms.hpp"

namespace vop::mitigate {

namespace {

// One row of text per method. Rows are found by comparing method with the option value, so the
// spelling must match exactly.
struct Assumptions {
    std::string_view method;
    const char* bias;
    const char* variance;
};

// These sentences go into the result as they stand, so a change to how an arm forms its estimate
// or error bar needs the matching text changed here too.
constexpr Assumptions assumptions[] = {
    {"zne",
     "Assumes the expectation varies smoothly with the noise scale and that folding the program (U U† U) multiplies "
     "its noise by the factor. Richardson is exact for a polynomial of one degree less than the number of factors; "
     "linear and exponential are exact for their own shapes. A curve of another shape leaves a bias the error bar "
     "does not include.",
     "Each factor's value carries the shot noise of its shots; the error bar is that noise carried through the "
     "extrapolation's coefficients, (Σ c_i² σ_i²)^½, which grows with the number and spread of the factors. An "
     "extrapolated value can fall outside [−1, 1]; it is reported as computed, not clipped."},
    {"pea",
     "Assumes the noise is the learned sparse Pauli–Lindblad model (the circuit runs Pauli-twirled), so "
     "amplification multiplies each generator's rate. An error in the learned rates, and the extrapolation's model "
     "error, remain as bias; learned against true rates is in details.",
     "As zne: each factor's shot noise carried through the extrapolation's coefficients, and the value reported as "
     "computed, not clipped to [−1, 1]. The learning's own shot noise enters as the model error above, not in the "
     "error bar."},
    {"pec",
     "Unbiased when the learned model is the noise: each gate's learned channel is inverted as a quasi-probability "
     "and sampled. An error in the learned rates leaves a bias: converges_to is where the estimate goes as samples "
     "grow, for this learned model.",
     "The estimator's variance grows as γ² (γ the product over gates of each inverse's Σ|q|); the error bar is the "
     "standard deviation of the sampled circuits' signed, γ-scaled values over √samples, which includes their shot "
     "noise."},
    {"cdr",
     "Assumes one line relates noisy to ideal values for the program and for near-Clifford circuits made from it. "
     "How far the program departs from that line is a bias the error bar does not include.",
     "The error bar combines the program's shot noise scaled by the fitted slope and the fit's residual spread over "
     "the training circuits, as a prediction from a straight-line fit."},
    {"vd",
     "Assumes the error-free state is the noisy state's dominant eigenvector. What remains is that eigenvector's own "
     "distance from the ideal state (the noise floor), which two copies do not remove.",
     "Numerator and denominator are each estimated with the shots given, on two copies of the circuit; the error "
     "bar is their ratio's, to first order."},
    {"readout",
     "Assumes each qubit misreads on its own, at the job's readout probability, the same either way; correlated "
     "misreads are not inverted.",
     "Inverting k bits amplifies the counts' sampling noise by (1 − 2p)^−k; the quasi-distribution may hold small "
     "negative entries, which are kept as they are."},
};

constexpr const char* noise_text =
    "each gate's noise is its Pauli twirl (depolarizing noise and dephasing unchanged, amplitude damping the Pauli "
    "channel with its fidelities), as averaging over twirled instances gives; readout acts on counts, not on these "
    "values";
constexpr const char* note_text = "ideal is known here because the engine simulates the program; a device does not know it";

// Writes three common options, then those tied to the method: pea gets factors, extrapolation and
// learn_shots, pec gets samples and learn_shots, and vd and readout add nothing.
Json options_json(const MitigateOptions& options) {
    Json out = Json::object();
    out["method"] = options.method;
    out["shots"] = options.shots;
    out["seed"] = options.seed;
    const std::string& m = options.method;
    if (m == "zne" || m == "pea") {
        Json factors = Json::array();
        for (const double f : options.factors) factors.push_back(number_or_null(f));
        out["factors"] = std::move(factors);
        out["extrapolation"] = extrapolation_word(options.extrapolation);
    }
    if (m == "pea" || m == "pec") {
        if (m == "pec") out["samples"] = options.samples;
        out["learn_shots"] = options.learn_shots;
    }
    if (m == "cdr") {
        out["training"] = options.training;
        out["keep"] = options.keep;
    }
    return out;
}

}  // namespace

// The method name is tested in several places: the table lookup, the readout branch, the arm
// choice and the shot formula, besides options_json. A new method has to be considered in each of
// them. counts is read by the readout branch alone, so it may be null for the others.
Result<Json> run_mitigation(const qasm::Program& program, const noisy::NoiseStrengths& noise,
                            std::span<const run::Observable> observables, const MitigateOptions& options,
                            const Json* counts) {
    Json mitigation = Json::object();
    mitigation["method"] = options.method;
    mitigation["options"] = options_json(options);
    // Starting at the first row keeps the pointer valid throughout; a matching row replaces it.
    const Assumptions* chosen = &assumptions[0];
    for (const Assumptions& a : assumptions) {
        if (a.method == options.method) chosen = &a;
    }
    mitigation["assumptions"] = Json{{"bias", chosen->bias}, {"variance", chosen->variance}};

    // Readout corrects classical counts, so no state is simulated for it. Its object therefore
    // gets no noise text, note or cost from this function.
    if (options.method == "readout") {
        // The null test must come first, because the second operand dereferences counts. A JSON
        // value of another kind, such as an array, gets the same message as null.
        if (counts == nullptr || !counts->is_object()) {
            return fail(run::mitigate_message("readout mitigation needs the job's counts"));
        }
        // Sixteen bits pass and seventeen fail. The number of possible outcomes doubles with each
        // bit and is 65536 at the limit.
        if (program.num_bits > 16) {
            return fail(run::mitigate_message(std::to_string(program.num_bits) +
                                              " classical bits; readout inversion takes up to 16"));
        }
        if (auto inverted = invert_readout(*counts, program.num_bits, noise.readout, mitigation); !inverted) {
            return std::move(inverted).take_error();
        }
        return mitigation;
    }

    mitigation["noise"] = noise_text;
    mitigation["note"] = note_text;
    // Operations and ideal values are prepared before an arm is chosen, so a program that cannot
    // be turned into state-vector operations or simulated fails here, with no arm started.
    auto ops = program.sv_ops();
    if (!ops) return std::move(ops).take_error();
    auto ideal = ideal_expectations(program.num_qubits, *ops, observables);
    if (!ideal) return std::move(ideal).take_error();

    ArmInput in;
    // The program and the options go in by address, so the caller's objects must stay alive until
    // the arm returns.
    in.program = &program;
    in.n = program.num_qubits;
    in.ops = *ops;
    in.noise = noise;
    in.observables = observables;
    in.options = &options;
    in.ideal = *ideal;
    // The chain runs exactly one arm. vd has no test of its own and takes whatever the earlier
    // comparisons leave.
    Result<std::uint64_t> circuits = options.method == "zne"   ? run_zne(in, mitigation)
                                     : options.method == "pea" ? run_pea(in, mitigation)
                                     : options.method == "pec" ? run_pec(in, mitigation)
                                     : options.method == "cdr" ? run_cdr(in, mitigation)
                                                               : run_vd(in, mitigation);
    if (!circuits) return std::move(circuits).take_error();
    // For pec and vd the total does not come from the circuit count. With 1000 shots, pec over 200
    // samples costs 200000, vd costs 2000 because numerator and denominator each take the full
    // shots, and a zne run that returns 3 circuits costs 3000.
    const std::uint64_t shots = options.method == "pec" ? options.shots * options.samples
                                : options.method == "vd" ? 2 * options.shots
                                                         : options.shots * *circuits;
    mitigation["cost"] = Json{{"circuits", *circuits}, {"shots", shots}};
    return mitigation;
}

}  // namespace vop::mitigate
