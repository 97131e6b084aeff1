// Virtual distillation: Tr(ρ² O) / Tr(ρ²) of the exact noisy state under the twirled noise,
// numerator, purity and the plain noisy value each drawn as a shot estimate, as two copies
// measured on a device would give them.
#include <cmath>

#include "mitigate/arms.hpp"
#include "mitigate/shots.hpp"

namespace vop::mitigate {

namespace {

// ρ·ρ in the same layout, entry (r, c) at r·2^n + c; rows of ρ skip their zero entries.
DensityMatrix squared(const DensityMatrix& rho) {
    const std::uint64_t dim = std::uint64_t{1} << rho.n;
    DensityMatrix out;
    out.n = rho.n;
    // The matrix is held as a state of 2n qubits, so re and im have 4^n entries each, 1024 for
    // five qubits.
    out.state.n = 2 * rho.n;
    out.state.re.assign(dim * dim, 0.0);
    out.state.im.assign(dim * dim, 0.0);
    const double* re = rho.state.re.data();
    const double* im = rho.state.im.data();
    for (std::uint64_t i = 0; i < dim; ++i) {
        double* out_re = out.state.re.data() + i * dim;
        double* out_im = out.state.im.data() + i * dim;
        // Row i of the product is built up as the sum over k of ρ(i, k) times row k of ρ. This
        // loop order keeps the inner loop on consecutive entries of both rows, and the sums rely
        // on the zero fill above.
        for (std::uint64_t k = 0; k < dim; ++k) {
            const double ar = re[i * dim + k];
            const double ai = im[i * dim + k];
            if (ar == 0.0 && ai == 0.0) continue;
            const double* br = re + k * dim;
            const double* bi = im + k * dim;
            for (std::uint64_t j = 0; j < dim; ++j) {
                out_re[j] = out_re[j] + (ar * br[j] - ai * bi[j]);
                out_im[j] = out_im[j] + (ar * bi[j] + ai * br[j]);
            }
        }
    }
    return out;
}

}  // namespace

Result<std::uint64_t> run_vd(const ArmInput& in, Json& mitigation) {
    const MitigateOptions& options = *in.options;
    auto rho = noisy::density_from_noisy_ops(in.n, noisy_steps(in.ops, in.noise));
    if (!rho) return fail(rho.error().text());
    const DensityMatrix rho2 = squared(*rho);
    const std::uint64_t dim = std::uint64_t{1} << in.n;
    double purity = 0.0;
    // ρ is Hermitian, so the trace of its square is real and the imaginary parts can be left out.
    for (std::uint64_t i = 0; i < dim; ++i) purity = purity + rho2.state.re[i * dim + i];

    const std::uint64_t mixed = mixed_seed(options.seed);
    Json records = Json::array();
    for (std::size_t j = 0; j < in.observables.size(); ++j) {
        const double numerator = density_expectation(rho2, in.observables[j]);
        const double noisy = density_expectation(*rho, in.observables[j]);
        // Three streams per observable: the first uses 1, 2 and 3, the second 4, 5 and 6. The
        // purity is drawn afresh for each observable, so the draws behind one ratio are not reused
        // in another.
        const double v = shot_estimate(noisy, options.shots, mixed, 3 * j + 1).first;
        const double a = shot_estimate(numerator, options.shots, mixed, 3 * j + 2).first;
        const double d = shot_estimate(purity, options.shots, mixed, 3 * j + 3).first;
        // Few shots can put the estimate at or below zero although the purity itself is positive:
        // with 4 shots, 2 of them hits, it is 2·2/4 − 1 = 0, and the ratio below would be
        // meaningless.
        if (d <= 0.0) return fail(run::mitigate_message("the estimated purity is not positive with these shots: give more shots"));
        const double m = a / d;
        const double sd = shot_stderr(d, options.shots);
        const double sa = shot_stderr(a, options.shots);
        // First-order error of a quotient with independent errors. For a = 0.6, d = 0.8 and 10000
        // shots, m = 0.75, sd = 0.006 and sa = 0.008, which gives a bar of about 0.0115.
        const double bar = std::sqrt(m * m * sd * sd + sa * sa) / d;
        records.push_back(observable_record(in.observables[j], v, shot_stderr(v, options.shots), m, bar, in.ideal[j]));
    }
    mitigation["observables"] = std::move(records);
    Json details = Json::object();
    details["copies"] = 2;
    details["purity"] = number_or_null(purity);
    details["estimated"] = "Tr(ρ² O) and Tr(ρ²), each with the shots given";
    mitigation["details"] = std::move(details);
    return 2;
}

}  // namespace vop::mitigate
