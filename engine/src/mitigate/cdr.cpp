// Clifford data regression: near-Clifford training circuits made from the program lowered to
// the compile basis (all but a few non-Clifford rotations rounded to multiples of π/2 at
// random, equal to the angle on average), a straight line fitted from their noisy to their
// ideal values, and the line applied to the program's own noisy value.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>

#include "mitigate/arms.hpp"
#include "mitigate/shots.hpp"
#include "qasm/parse/diagnostic.hpp"
#include "synth/lower.hpp"

namespace vop::mitigate {

namespace {

constexpr double half_pi = std::numbers::pi / 2;

// The program's gates in the compile basis, each program gate lowered in turn.
Result<std::vector<qasm::Op>> lowered_ops(const qasm::Program& program) {
    // lower_gate takes gates with their controls written out.
    std::optional<qasm::Program> standard;
    if (run::holds_gate_whole(program)) {
        auto lowered = program.lowered();
        if (!lowered) return fail(qasm::diagnostic_text(lowered.diagnostic()));
        standard.emplace(std::move(lowered).value());
    }
    std::vector<qasm::Op> out;
    for (const qasm::Op& op : (standard ? *standard : program).ops) {
        for (qasm::Op& lowered : synth::lower_gate(op)) out.push_back(std::move(lowered));
    }
    return out;
}

// An rz is Clifford when its angle is an even multiple of π/4 to within 1e-12 of a step.
bool clifford_rz(double theta) {
    if (std::isnan(theta)) return false;
    const double x = theta / (std::numbers::pi / 4);
    const double rounded = std::round(x);
    // Casting to an integer is undefined outside the 64-bit range, so huge and infinite values are
    // clamped first; an infinite angle then fails the distance test.
    const std::int64_t k = rounded >= 9223372036854775807.0    ? std::numeric_limits<std::int64_t>::max()
                           : rounded <= -9223372036854775808.0 ? std::numeric_limits<std::int64_t>::min()
                                                               : static_cast<std::int64_t>(rounded);
    // An angle of π/2 gives x = 2 and is Clifford; π/4 gives 1, which is odd, and is not.
    return std::fabs(x - static_cast<double>(k)) <= 1e-12 && k % 2 == 0;
}

std::vector<std::size_t> non_clifford_positions(const std::vector<qasm::Op>& ops) {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < ops.size(); ++i) {
        const qasm::Op& op = ops[i];
        // An rz with no parameter is taken as angle 0, as in angle_of, and so is not varied.
        const bool rotation = op.kind == qasm::GateKind::Rz && !clifford_rz(op.params.empty() ? 0.0 : op.params[0]);
        if (op.kind == qasm::GateKind::T || op.kind == qasm::GateKind::Tdg || rotation) out.push_back(i);
    }
    return out;
}

// The same program holding another op list, only to take its state-vector operations.
Result<std::vector<SvOp>> ops_of(const qasm::Program& program, std::vector<qasm::Op> ops) {
    qasm::Program copy;
    copy.num_qubits = program.num_qubits;
    copy.num_bits = program.num_bits;
    copy.measurements = program.measurements;
    // Sized before ops is moved from, so that there is one entry for each op.
    copy.op_lines.assign(ops.size(), 0);
    copy.ops = std::move(ops);
    return copy.sv_ops();
}

double angle_of(const qasm::Op& op) {
    if (op.kind == qasm::GateKind::T) return std::numbers::pi / 4;
    if (op.kind == qasm::GateKind::Tdg) return -std::numbers::pi / 4;
    return op.params.empty() ? 0.0 : op.params[0];
}

}  // namespace

// Each training circuit gives one point per observable: x is its noisy value with shot noise, y
// its exact ideal value. A least-squares line through the points then maps the program's own noisy
// value to the mitigated one. A failing step returns before mitigation is written to, so a failed
// run leaves it as it was.
Result<std::uint64_t> run_cdr(const ArmInput& in, Json& mitigation) {
    const MitigateOptions& options = *in.options;
    auto lowering = lowered_ops(*in.program);
    if (!lowering) return std::move(lowering).take_error();
    const std::vector<qasm::Op>& lowered = *lowering;
    const std::vector<std::size_t> positions = non_clifford_positions(lowered);
    const std::uint64_t m = positions.size();
    if (m == 0) {
        return fail(run::mitigate_message(
            "cdr trains on near-Clifford versions of the program, and this program has no non-Clifford gate to vary: its "
            "noisy value is already all a Clifford simulation can say"));
    }
    // At least one gate is rounded in each circuit: with 5 non-Clifford gates and keep = 10, 4 are
    // kept. Staying below m also lets the selection loop find enough distinct positions.
    const std::uint64_t kept_count = std::min<std::uint64_t>(m - 1, options.keep);
    // The program's own value is taken from the lowered gates too, so that it and the training
    // points see the noise of the same gate set.
    auto program_ops = ops_of(*in.program, lowered);
    if (!program_ops) return std::move(program_ops).take_error();

    const std::uint64_t mixed = mixed_seed(options.seed);
    const std::size_t count = in.observables.size();
    std::vector<std::vector<double>> xs(count), ys(count);
    for (std::uint64_t t = 0; t < options.training; ++t) {
        // Streams 1 to training belong to the circuits and the observables use those after them,
        // so no two share an index; with 20 circuits, observable 0 takes stream 21.
        ShotStream stream(mixed, t + 1);
        std::vector<bool> kept(m, false);
        for (std::uint64_t chosen = 0; chosen < kept_count;) {
            const std::uint64_t at = stream.draw() % m;
            // A position drawn twice is drawn again, so exactly kept_count distinct gates are
            // kept.
            if (kept[at]) continue;
            kept[at] = true;
            ++chosen;
        }
        std::vector<qasm::Op> training = lowered;
        for (std::uint64_t p = 0; p < m; ++p) {
            if (kept[p]) continue;
            qasm::Op& op = training[positions[p]];
            const double theta = angle_of(op);
            // lo is the multiple of π/2 at or below the angle and f the fraction of the way to the
            // next. For 0.3π, lo = 0 and f = 0.6, so π/2 is taken with chance 0.6 and the mean is
            // 0.3π; for -π/4, lo = -π/2 and f = 0.5.
            const double lo = std::floor(theta / half_pi) * half_pi;
            const double f = (theta - lo) / half_pi;
            const double angle = stream.uniform() < f ? lo + half_pi : lo;
            // T and Tdg carry no angle, so the kind must change along with the parameter.
            op.kind = qasm::GateKind::Rz;
            op.params = {angle};
        }
        auto ops = ops_of(*in.program, std::move(training));
        if (!ops) return std::move(ops).take_error();
        auto ideal = ideal_expectations(in.n, *ops, in.observables);
        if (!ideal) return std::move(ideal).take_error();
        auto noisy = noisy_expectations(in.n, noisy_steps(*ops, in.noise), in.observables);
        if (!noisy) return std::move(noisy).take_error();
        for (std::size_t k = 0; k < count; ++k) {
            // The selection, the roundings and these estimates draw from one stream in turn, so
            // changing their order changes the values a seed gives.
            xs[k].push_back(stream.estimate((*noisy)[k], options.shots));
            ys[k].push_back((*ideal)[k]);
        }
    }
    auto program_noisy = noisy_expectations(in.n, noisy_steps(*program_ops, in.noise), in.observables);
    if (!program_noisy) return std::move(program_noisy).take_error();

    Json records = Json::array();
    Json fits = Json::array();
    for (std::size_t k = 0; k < count; ++k) {
        ShotStream stream(mixed, options.training + 1 + k);
        const double x0 = stream.estimate((*program_noisy)[k], options.shots);
        const double s0 = shot_stderr(x0, options.shots);
        const std::vector<double>& x = xs[k];
        const std::vector<double>& y = ys[k];
        const double n = static_cast<double>(x.size());
        double sx = 0.0, sy = 0.0;
        for (std::size_t t = 0; t < x.size(); ++t) {
            sx = sx + x[t];
            sy = sy + y[t];
        }
        const double mx = sx / n, my = sy / n;
        double sxx = 0.0, syy = 0.0, sxy = 0.0;
        for (std::size_t t = 0; t < x.size(); ++t) {
            sxx = sxx + (x[t] - mx) * (x[t] - mx);
            syy = syy + (y[t] - my) * (y[t] - my);
            sxy = sxy + (x[t] - mx) * (y[t] - my);
        }
        // sxx divides the slope and the error bar below, so a spread near zero must stop here. One
        // observable that cannot be fitted ends the whole arm.
        if (y.empty() || sxx < 1e-12 || syy < 1e-12) {
            return fail(run::mitigate_message(in.observables[k].text +
                                              ": the training circuits' values do not vary, so no line can be fitted; "
                                              "give more training circuits or keep fewer non-Clifford gates"));
        }
        const double slope = sxy / sxx;
        const double intercept = my - slope * mx;
        double rss = 0.0;
        for (std::size_t t = 0; t < x.size(); ++t) {
            const double r = y[t] - slope * x[t] - intercept;
            rss = rss + r * r;
        }
        // Two parameters were fitted, so n - 2 degrees of freedom remain; the floor of 1 avoids
        // dividing by zero with two circuits.
        const double s2 = rss / std::max(n - 2.0, 1.0);
        const double mitigated = slope * x0 + intercept;
        // The variance of a prediction from the line: the scatter about it, the uncertainty of its
        // mean and a part that grows as x0 leaves the training mean, plus the shot error of x0
        // carried through the slope. With n = 10 and x0 = mx, the first part is 1.1 × s2.
        const double bar = std::sqrt(s2 * (1.0 + 1.0 / n + (x0 - mx) * (x0 - mx) / sxx) + slope * slope * s0 * s0);
        records.push_back(observable_record(in.observables[k], x0, s0, mitigated, bar, in.ideal[k]));
        fits.push_back(Json{{"observable", in.observables[k].text},
                            {"slope", number_or_null(slope)},
                            {"intercept", number_or_null(intercept)},
                            {"residual", number_or_null(std::sqrt(s2))}});
    }
    mitigation["observables"] = std::move(records);
    Json details = Json::object();
    details["training"] = options.training;
    details["non_clifford_gates"] = m;
    details["kept_per_circuit"] = kept_count;
    details["fits"] = std::move(fits);
    details["program"] = "lowered to the compile basis (h x y z s sdg t tdg cx cz swap rz)";
    mitigation["details"] = std::move(details);
    // The training circuits plus the program itself.
    return options.training + 1;
}

}  // namespace vop::mitigate
