// Zero-noise extrapolation by global folding: each factor's folded program run exactly under
// the twirled noise, shot noise drawn on its value, the values taken back to noise zero.
#include <cmath>

#include "core/double_text.hpp"
#include "mitigate/arms.hpp"
#include "mitigate/shots.hpp"

namespace vop::mitigate {

namespace {

SvOp adjoint(const SvOp& op) {
    SvOp out;
    out.qubits = op.qubits;
    const std::size_t dim = std::size_t{1} << op.qubits.size();
    out.matrix.resize(op.matrix.size());
    for (std::size_t r = 0; r < dim; ++r) {
        for (std::size_t c = 0; c < dim; ++c) {
            // Row and column are swapped and the imaginary part negated. This inverts the gate
            // only because gates are unitary; the qubit order stays as it was, so the matrix keeps
            // its meaning.
            const SvComplex a = op.matrix[c * dim + r];
            out.matrix[r * dim + c] = {a.re, -a.im};
        }
    }
    return out;
}

}  // namespace

std::vector<SvOp> fold_program(std::span<const SvOp> ops, double factor) {
    // The factor has to be an odd whole number of at least 1, since a folded program is 2m + 1
    // copies long: 1 gives m = 0, 3 gives m = 1, 5 gives m = 2. The subtraction is unsigned and
    // would wrap for a factor below 1.
    const std::uint64_t m = (static_cast<std::uint64_t>(factor) - 1) / 2;
    std::vector<SvOp> inverse;
    inverse.reserve(ops.size());
    // The inverse of a sequence runs the inverted gates from last to first.
    for (auto it = ops.rbegin(); it != ops.rend(); ++it) inverse.push_back(adjoint(*it));
    std::vector<SvOp> out(ops.begin(), ops.end());
    out.reserve(ops.size() * (2 * m + 1));
    // Each round appends the inverse and then the program, which cancel without noise but add two
    // more programs' worth of noisy gates. Ten gates at factor 3 become thirty.
    for (std::uint64_t i = 0; i < m; ++i) {
        out.insert(out.end(), inverse.begin(), inverse.end());
        out.insert(out.end(), ops.begin(), ops.end());
    }
    return out;
}

Result<Json> extrapolated_records(const ArmInput& in, std::span<const std::vector<ScalePoint>> points) {
    Json records = Json::array();
    for (std::size_t i = 0; i < in.observables.size(); ++i) {
        // The raw point is factor 1's, else the first factor's.
        const ScalePoint* raw = &points[i].front();
        for (const ScalePoint& p : points[i]) {
            if (p.factor == 1.0) {
                raw = &p;
                break;
            }
        }
        auto fit = extrapolate_to_zero(in.options->extrapolation, points[i]);
        if (!fit) return std::move(fit).take_error();
        records.push_back(observable_record(in.observables[i], raw->value, raw->stderr_, fit->first, fit->second,
                                            in.ideal[i]));
    }
    return records;
}

Result<std::uint64_t> run_zne(const ArmInput& in, Json& mitigation) {
    const MitigateOptions& options = *in.options;
    const std::uint64_t mixed = mixed_seed(options.seed);
    // Indexed by observable first, then by factor, as the fit wants them; the JSON scales are
    // grouped the other way round.
    std::vector<std::vector<ScalePoint>> points(in.observables.size());
    double largest = 0.0;
    std::uint64_t j = 0;
    std::uint64_t circuits = 0;
    Json scales = Json::array();
    for (const double factor : options.factors) {
        const std::vector<SvOp> folded = fold_program(in.ops, factor);
        auto ideal = ideal_expectations(in.n, folded, in.observables);
        if (!ideal) return std::move(ideal).take_error();
        // Folding must not change the noiseless values, so the largest deviation over the factors
        // and observables is kept for the test after the loop.
        for (std::size_t i = 0; i < ideal->size() && i < in.ideal.size(); ++i) {
            const double difference = std::fabs((*ideal)[i] - in.ideal[i]);
            if (difference > largest) largest = difference;
        }
        auto noisy = noisy_expectations(in.n, noisy_steps(folded, in.noise), in.observables);
        if (!noisy) return std::move(noisy).take_error();
        ++circuits;
        Json values = Json::array();
        for (std::size_t i = 0; i < in.observables.size(); ++i) {
            // The stream number runs on across factors and starts at 1. With two observables the
            // first factor uses streams 1 and 2, the second 3 and 4, so reordering the factors
            // changes which draws each one gets.
            const auto [value, stderr_] = shot_estimate((*noisy)[i], options.shots, mixed, ++j);
            points[i].push_back({factor, value, stderr_});
            values.push_back(Json{{"value", number_or_null(value)}, {"stderr", number_or_null(stderr_)}});
        }
        Json scale = Json::object();
        scale["factor"] = number_or_null(factor);
        scale["gates"] = static_cast<std::uint64_t>(folded.size());
        scale["values"] = std::move(values);
        scales.push_back(std::move(scale));
    }
    // Rounding grows with the longer folded programs, hence a tolerance rather than equality. The
    // test comes before the fit, so no extrapolated value is reported from a program that folding
    // has altered.
    if (largest > 1e-9) {
        return fail(run::mitigate_message("a folded program differs from the program by " + double_plain_text(largest) +
                                          " without noise"));
    }
    auto records = extrapolated_records(in, points);
    if (!records) return std::move(records).take_error();
    mitigation["observables"] = std::move(*records);
    Json details = Json::object();
    details["scales"] = std::move(scales);
    details["folding_check"] = Json{{"how", "each folded program's ideal values against the program's, on the state vector"},
                                    {"largest_difference", number_or_null(largest)}};
    mitigation["details"] = std::move(details);
    return circuits;
}

}  // namespace vop::mitigate
