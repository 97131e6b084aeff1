// The tracked Clifford part against the cut order's own sum of the same amplitude.
#include "sim/cutrank/global_phase.hpp"

#include <cmath>

#include "core/double_text.hpp"
#include "forms/cutrank_split.hpp"
#include "sim/cutrank/pass.hpp"
#include "sim/stabrank/tracked.hpp"

namespace vop {
namespace {

// Gates other than these weigh nothing, so a circuit without them costs 0 against the budget.
std::uint64_t tracking_weight(std::span<const CliffordGate> gates) {
    std::uint64_t weight = 0;
    for (const CliffordGate& g : gates) {
        weight += g.op == CliffordOp::H ? 1 : (g.op == CliffordOp::Sx || g.op == CliffordOp::Sxdg) ? 2 : 0;
    }
    return weight;
}

}  // namespace

// The decimal point moves to just after the first digit, hence point - 1: digits "32" with point
// -5 give "3.2e-6". Zero is written "0e0".
std::string exponent_text(double value) {
    const ShortestDigits d = shortest_digits(value);
    std::string out = d.negative ? "-" : "";
    out.push_back(d.digits[0]);
    if (d.digits.size() > 1) {
        out.push_back('.');
        out.append(d.digits, 1, std::string::npos);
    }
    const int exponent = d.digits == "0" ? 0 : d.point - 1;
    return out + "e" + std::to_string(exponent);
}

Result<std::optional<Complex>> cutrank_global_phase(const qasm::Program& program, const CutOrder& cut,
                                                    std::uint64_t limit, bool single) {
    const std::uint64_t n = program.num_qubits;
    auto split = qasm::cutrank_split(program);
    if (!split) return std::move(split).take_error();
    const std::uint64_t w = (n + 63) / 64;
    std::uint64_t per;
    std::uint64_t cost;
    // An overflowing product counts as over budget. For n = 1000, w is 16 and per is 16000000, so
    // a weight of 3125 still fits and 3126 does not.
    if (__builtin_mul_overflow(n * n, w, &per) || __builtin_mul_overflow(tracking_weight(split->clifford), per, &cost) ||
        cost > cutrank_tracking_budget) {
        return std::optional<Complex>{};
    }
    auto tracked = new_tracked_tableau(static_cast<std::uint32_t>(n));
    if (!tracked) return fail(fmt_tableau_error(tracked.error()));
    for (const CliffordGate& gate : split->clifford) {
        if (auto refused = tableau_apply_tracked(tracked.value(), gate)) return fail(fmt_tableau_error(*refused));
    }
    const TrackedTableau& t = tracked.value();
    std::vector<std::uint8_t> x(n, 0);
    // The tracked amplitude belongs to this basis string, so the cut order must be summed at the
    // same one.
    for (std::uint64_t q = 0; q < n; ++q) x[q] = (t.reference[q / 64] >> (q % 64)) & 1;
    constexpr double c2 = 0.7071067811865476;
    // Phases are eighths of a turn; the table keeps the zeros exact. With inv_sqrt2_power = 3 and
    // phase = 1 the amplitude is about 0.25 + 0.25i.
    static constexpr double cosines[8] = {1, c2, 0, -c2, -1, -c2, 0, c2};
    static constexpr double sines[8] = {0, c2, 1, c2, 0, -c2, -1, -c2};
    const double magnitude = std::exp2(-0.5 * static_cast<double>(t.inv_sqrt2_power));
    const Complex tracked_amp{magnitude * cosines[t.phase % 8], magnitude * sines[t.phase % 8]};
    if (cut.qubits != n) return fail(fmt_cutrank_error(cutrank_final_gate_count(cut.qubits, n)));
    CutOrder clifford = cut;
    // Identity final gates leave local / sqrt(2) as the factors, which removes the final layer.
    // The order, ranks and steps depend on the graph alone and carry over.
    const std::vector<Matrix2> identities(n, Matrix2{Complex{1, 0}, Complex{0, 0}, Complex{0, 0}, Complex{1, 0}});
    clifford.factors = qubit_factors(cut.local, identities);
    auto summed = cutrank_amplitude(clifford, x, limit, single);
    if (!summed) return std::move(summed).take_error();
    const Complex s = *summed;
    const Complex g = split->phase;
    const Complex gt{g.re * tracked_amp.re - g.im * tracked_amp.im, g.re * tracked_amp.im + g.im * tracked_amp.re};
    const double s2 = s.re * s.re + s.im * s.im;
    // This is gt / s, written as gt * conj(s) / |s|^2.
    const Complex phi{(gt.re * s.re + gt.im * s.im) / s2, (gt.im * s.re - gt.re * s.im) / s2};
    const double d = std::fabs(std::hypot(phi.re, phi.im) - 1.0);
    // The negated test also catches NaN, which a summed amplitude of zero produces.
    if (!(d <= (single ? 1e-5 : 1e-9))) {
        return fail("internal: the tracked and summed amplitudes differ in modulus by " + exponent_text(d));
    }
    return std::optional<Complex>{phi};
}

}  // namespace vop
