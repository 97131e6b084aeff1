#include "equiv/ladder/rungs.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "core/double_text.hpp"
#include "core/portable_math.hpp"
#include "core/splitmix.hpp"
#include "sim/statevector/apply.hpp"
#include "sim/statevector/state.hpp"
#include "synth/mat.hpp"

namespace vop::equiv {

namespace {

constexpr double pi = std::numbers::pi;
constexpr const char* refused_gate = "a gate does not apply to the state vector";

double uniform(std::uint64_t& stream) { return static_cast<double>(splitmix64_next(stream) >> 11) * 0x1.0p-53; }

// Gates between two looks at the stop test: a look costs about what one gate on a few qubits does.
constexpr std::size_t rungs_stop_stride = 16;

Status apply_all(StateVector& state, std::span<const SvOp> ops, const StopAsked& stop_asked) {
    for (std::size_t k = 0; k < ops.size(); ++k) {
        const SvOp& op = ops[k];
        if (k % rungs_stop_stride == 0 && stop_now(stop_asked)) return fail(stopped_message);
        if (sv_check_op(state.n, op, 0)) return fail(refused_gate);
        if (auto applied = sv_apply_op(state, op); !applied) return applied;
    }
    return {};
}

// The overlap in fixed decimals, at least six and as many more as show it below the floor
// (six give "1.000000" for 0.9999999899).
std::string rungs_overlap_text(double magnitude) {
    std::string text = fixed_text(magnitude, 6);
    for (int decimals = 7; decimals <= 17 && !(std::strtod(text.c_str(), nullptr) < overlap_floor); ++decimals)
        text = fixed_text(magnitude, decimals);
    return text;
}

// Two phases in fixed decimals, at least four and as many more as tell them apart (four give
// "-0.0000" against "0.0000" for phases a few millionths of π apart).
std::pair<std::string, std::string> rungs_phase_texts(double phase, double reference) {
    std::pair<std::string, std::string> texts{fixed_text(phase, 4), fixed_text(reference, 4)};
    for (int decimals = 5;
         decimals <= 17 && std::strtod(texts.first.c_str(), nullptr) == std::strtod(texts.second.c_str(), nullptr);
         ++decimals)
        texts = {fixed_text(phase, decimals), fixed_text(reference, decimals)};
    return texts;
}

}  // namespace

Result<StateVector> run_on_state_vector(std::uint32_t n, std::span<const SvOp> preparation,
                                        std::span<const SvOp> gates, const StopAsked& stop_asked) {
    auto state = state_vector_new(n);
    if (!state) return std::move(state).take_error();
    if (auto s = apply_all(*state, preparation, stop_asked); !s) return std::move(s).take_error();
    if (auto s = apply_all(*state, gates, stop_asked); !s) return std::move(s).take_error();
    return state;
}

std::vector<SvOp> basis_preparation(std::uint32_t n, std::uint64_t index) {
    std::vector<SvOp> out;
    for (std::uint32_t q = 0; q < n; ++q) {
        if ((index >> (n - 1 - q)) & 1) out.push_back(SvOp{{q}, {{0, 0}, {1, 0}, {1, 0}, {0, 0}}});
    }
    return out;
}

std::string basis_label(std::uint32_t n, std::uint64_t index) {
    std::string out(n, '0');
    for (std::uint32_t q = 0; q < n; ++q) {
        if ((index >> (n - 1 - q)) & 1) out[q] = '1';
    }
    return out;
}

std::vector<std::vector<SvOp>> random_product_inputs(std::uint32_t n, std::uint64_t& stream, std::uint64_t first,
                                                     std::uint64_t end) {
    std::vector<std::vector<SvOp>> out;
    for (std::uint64_t i = first; i < end; ++i) {
        std::vector<SvOp> input;
        input.reserve(n);
        for (std::uint32_t q = 0; q < n; ++q) {
            const double u1 = uniform(stream), u2 = uniform(stream), u3 = uniform(stream);
            const double half_theta = (u1 * pi) / 2, phi = u2 * (2 * pi), lambda = u3 * (2 * pi);
            const auto [s, c] = portable_sincos(half_theta);
            const auto [sl, cl] = portable_sincos(lambda);
            const auto [sp, cp] = portable_sincos(phi);
            const auto [spl, cpl] = portable_sincos(phi + lambda);
            input.push_back(SvOp{{q}, {{c, 0}, {-(cl * s), -(sl * s)}, {cp * s, sp * s}, {cpl * c, spl * c}}});
        }
        out.push_back(std::move(input));
    }
    return out;
}

std::pair<double, double> state_overlap(const StateVector& a, const StateVector& b) {
    double re = 0, im = 0;
    const std::size_t size = std::min(a.re.size(), b.re.size());
    for (std::size_t k = 0; k < size; ++k) {
        re += b.re[k] * a.re[k] + b.im[k] * a.im[k];
        im += b.re[k] * a.im[k] - a.re[k] * b.im[k];
    }
    return {re, im};
}

std::string fill_count(std::string_view sentence, std::uint64_t count) {
    std::string out(sentence);
    if (const auto at = out.find("{}"); at != std::string::npos) out.replace(at, 2, std::to_string(count));
    return out;
}

double rounding_tolerance(std::uint64_t operations) {
    return std::min(most_rounding, rounding_per_operation * static_cast<double>(std::max<std::uint64_t>(operations, 1)));
}

double turned_distance(const StateVector& a, const StateVector& b, double phase) {
    const auto [s, c] = portable_sincos(phase);
    double sum = 0;
    const std::size_t size = std::min(a.re.size(), b.re.size());
    for (std::size_t k = 0; k < size; ++k) {
        const double dr = a.re[k] - (c * b.re[k] - s * b.im[k]);
        const double di = a.im[k] - (s * b.re[k] + c * b.im[k]);
        sum += dr * dr + di * di;
    }
    return std::sqrt(sum);
}

namespace {

// Input i's distance at the phase φ, from its distance at the reference phase r and its overlap
// c = |c|e^(ih): |a − e^(iφ)b|² = d(r)² − 4|c|·sin((r+φ)/2 − h)·sin((r−φ)/2), which keeps the
// digits that 2 − 2|c|cos(φ − h) would cancel away near equal outputs.
double rungs_distance_at(const InputComparison& compared, std::size_t i, double phi) {
    const auto [re, im] = compared.overlaps[i];
    const double r = compared.reference;
    const double d = compared.distances[i];
    const double square = d * d - 4 * std::hypot(re, im) * std::sin((r + phi) / 2 - std::atan2(im, re)) *
                                      std::sin((r - phi) / 2);
    return std::isnan(square) ? square : std::sqrt(std::max(square, 0.0));
}

// The largest of the inputs' distances at the phase φ, NaN when any is NaN.
double rungs_most_at(const InputComparison& compared, double phi) {
    double most = 0;
    for (std::size_t i = 0; i < compared.distances.size(); ++i) {
        const double d = rungs_distance_at(compared, i, phi);
        most = std::isnan(d) || d > most ? d : most;
    }
    return most;
}

double rungs_least_common_phase(const InputComparison& compared) {
    double best = compared.reference;
    double least = rungs_most_at(compared, best);
    if (std::isnan(least)) return best;
    // A coarse look round the circle and at each input's own phase, then a golden-section search
    // about the best found: the largest distance is one bowl near its least.
    constexpr int looks = 64;
    std::vector<double> candidates;
    for (int k = 1; k < looks; ++k) candidates.push_back(compared.reference + 2 * pi * k / looks);
    for (const auto& [re, im] : compared.overlaps) candidates.push_back(std::atan2(im, re));
    for (double phi : candidates) {
        const double d = rungs_most_at(compared, phi);
        if (d < least) least = d, best = phi;
    }
    const double ratio = (std::sqrt(5.0) - 1) / 2;
    double lo = best - 2 * pi / looks, hi = best + 2 * pi / looks;
    for (int step = 0; step < 200 && hi - lo > 1e-15; ++step) {
        const double left = hi - ratio * (hi - lo), right = lo + ratio * (hi - lo);
        if (rungs_most_at(compared, left) < rungs_most_at(compared, right)) hi = right;
        else lo = left;
    }
    const double middle = (lo + hi) / 2;
    return rungs_most_at(compared, middle) < least ? middle : best;
}

double rungs_least_common_distance(const InputComparison& compared) {
    return rungs_most_at(compared, rungs_least_common_phase(compared));
}

}  // namespace

InputComparison compare_on_inputs(std::uint32_t n, std::span<const SvOp> first, std::span<const SvOp> second,
                                  std::span<const RungInput> inputs, std::string_view how, bool keep_outputs,
                                  const StopAsked& stop_asked) {
    InputComparison out;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        if (stop_now(stop_asked)) {
            out.decided = unchecked_outcome(stopped_message);
            return out;
        }
        auto a = run_on_state_vector(n, inputs[i].preparation, first, stop_asked);
        auto b = a ? run_on_state_vector(n, inputs[i].preparation, second, stop_asked)
                   : Result<StateVector>(fail(refused_gate));
        if (stop_now(stop_asked)) {
            out.decided = unchecked_outcome(stopped_message);
            return out;
        }
        if (!a || !b) {
            out.decided = unchecked_outcome(refused_gate);
            return out;
        }
        const auto [re, im] = state_overlap(*a, *b);
        const double magnitude = std::hypot(re, im);
        const double phase = std::atan2(im, re);
        if (i == 0) out.reference = phase;
        out.overlaps.push_back({re, im});
        // Measured against the first input's phase, so a relative phase below the test counts.
        out.distances.push_back(turned_distance(*a, *b, out.reference));
        std::optional<Json> differs;
        if (!(magnitude >= overlap_floor)) {
            differs = equivalence_outcome("different", how,
                                          "on " + inputs[i].label +
                                              " the outputs differ: their overlap is " + rungs_overlap_text(magnitude));
        } else if (i > 0) {
            double d = std::fmod(phase - out.reference + pi, 2 * pi);
            if (d < 0) d += 2 * pi;
            if (std::fabs(d - pi) > phase_tolerance) {
                const auto [said, against] = rungs_phase_texts(phase / pi, out.reference / pi);
                differs = equivalence_outcome("different", how,
                                              "on " + inputs[i].label + " the outputs agree only up to a different phase (" +
                                                  said + "π against " + against +
                                                  "π): a relative phase the circuits do not share");
            }
        }
        if (keep_outputs) {
            out.firsts.push_back(std::move(a).value());
            out.seconds.push_back(std::move(b).value());
        }
        if (!differs) continue;
        // The inputs run so far, at the one phase that brings them closest: no more than the
        // operator-norm distance, and the distance itself when the difference is a phase on one
        // basis state or a column turned away whole.
        const double so_far = rungs_least_common_distance(out);
        // With the outputs kept, a pair that may yet lie within the distance the overlap floor
        // allows runs on, to be measured whole; one already farther is different, as before.
        if (keep_outputs && !(so_far > approximate_distance_limit())) {
            if (!out.witness) out.witness = std::move(differs);
            continue;
        }
        out.decided = with_distance(out.witness ? std::move(*out.witness) : std::move(*differs), so_far);
        return out;
    }
    return out;
}

namespace {

// Most qubits whose basis outputs are kept to measure the operator norm (2 × 4^8 amplitudes).
constexpr std::uint32_t kept_output_qubits = 8;


std::string distance_text(double value) { return double_exponent_text(value, 1); }

// The outputs of the basis states as the columns of a dense unitary.
qasm::DenseUnitary columns_of(const std::vector<StateVector>& outputs, std::uint32_t n) {
    const std::uint64_t dim = std::uint64_t{1} << n;
    qasm::DenseUnitary u;
    u.qubit_count = n;
    u.entries.assign(dim * dim, qasm::Complex{});
    for (std::uint64_t col = 0; col < dim && col < outputs.size(); ++col) {
        for (std::uint64_t row = 0; row < dim; ++row) {
            u.entries[row * dim + col] = qasm::Complex{outputs[col].re[row], outputs[col].im[row]};
        }
    }
    return u;
}

}  // namespace

double approximate_distance_limit() { return std::sqrt(2 * (1 - overlap_floor)); }

Json check_on_basis_states(std::uint32_t n, std::span<const SvOp> first, std::span<const SvOp> second,
                           const StopAsked& stop_asked) {
    if (n > 32) return unchecked_outcome(refused_gate);
    const std::uint64_t count = std::uint64_t{1} << n;
    std::vector<RungInput> inputs;
    inputs.reserve(count);
    for (std::uint64_t i = 0; i < count; ++i) {
        std::string label = "|";
        label += basis_label(n, i);
        label += "⟩";
        inputs.push_back({basis_preparation(n, i), std::move(label)});
    }
    const bool keep = n <= kept_output_qubits;
    InputComparison compared = compare_on_inputs(n, first, second, inputs, "exact", keep, stop_asked);
    if (compared.decided) return std::move(*compared.decided);
    // The operator-norm distance at the best global phase; wider, the columns' distances at
    // their best common phase bound it from above.
    double distance = rungs_least_common_distance(compared) * std::sqrt(static_cast<double>(count));
    if (keep) {
        distance = synth::least_distance_up_to_phase(columns_of(compared.firsts, n), columns_of(compared.seconds, n));
    }
    const double tolerance = rounding_tolerance(first.size() + second.size());
    const double allowed = approximate_distance_limit();
    const double phase = compared.reference / pi;
    // The verdict follows the distance alone, so that pairs as far apart are judged alike
    // whether a basis state shows them apart by its overlap or by its phase.
    if (distance <= tolerance) {
        return with_distance(
            equivalence_outcome("equivalent", "exact",
                                fill_count("every one of the {} basis states gives the same output up to one "
                                           "global phase",
                                           count),
                                phase),
            distance);
    }
    const std::string apart = distance_text(distance) + " apart in the operator norm";
    if (distance <= allowed) {
        const std::string why =
            compared.witness
                ? (*compared.witness)["why"].get<std::string>() + "; yet the two are " + apart + " at the best global phase, within the " +
                      distance_text(allowed) + " the overlap floor 0.99999999 allows and more than the " +
                      distance_text(tolerance) + " rounding allows"
                : fill_count("every one of the {} basis states gives the same output up to one global "
                             "phase to within the overlap floor 0.99999999, but not to the rounding of "
                             "doubles: the two are ",
                             count) +
                      apart + ", more than the " + distance_text(tolerance) + " rounding allows";
        return with_distance(equivalence_outcome("approximately equivalent", "exact", why, phase), distance);
    }
    const std::string why =
        compared.witness ? (*compared.witness)["why"].get<std::string>()
                         : fill_count("every one of the {} basis states gives the same output up to one global phase "
                                      "to within the overlap floor 0.99999999, but the two are ",
                                      count) +
                               apart + " at the best global phase, more than the " + distance_text(allowed) +
                               " that floor allows";
    return with_distance(equivalence_outcome("different", "exact", why), distance);
}

Json check_on_random_inputs(std::uint32_t n, std::span<const SvOp> first, std::span<const SvOp> second,
                            std::span<const std::vector<SvOp>> inputs, const StopAsked& stop_asked) {
    const std::uint64_t operations = first.size() + second.size();
    const double tolerance = rounding_tolerance(operations);
    const double resolution = std::ldexp(random_resolution_share, -static_cast<int>(n));
    if (!(tolerance < resolution)) {
        return unchecked_outcome(
            "on " + std::to_string(n) + " qubits a change to one basis state moves a random product state by about "
            "2^-" + std::to_string(n) + ", and the rounding of " + std::to_string(operations) + " operations (" +
            distance_text(tolerance) + ") is not a thousandth of that: random inputs cannot tell such programs apart");
    }
    std::vector<RungInput> labelled;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        labelled.push_back({inputs[i], "random product state " + std::to_string(i + 1)});
    }
    InputComparison compared = compare_on_inputs(n, first, second, labelled, "random", false, stop_asked);
    if (compared.decided) return std::move(*compared.decided);
    // Every input at the one phase that brings them closest; the farthest names the difference.
    const double best = rungs_least_common_phase(compared);
    const double measured = rungs_most_at(compared, best);
    if (!(measured <= tolerance)) {
        std::size_t farthest = 0;
        for (std::size_t i = 1; i < compared.distances.size(); ++i) {
            if (!(rungs_distance_at(compared, farthest, best) >= rungs_distance_at(compared, i, best))) farthest = i;
        }
        return with_distance(equivalence_outcome("different", "random",
                                                 "on " + labelled[farthest].label + " the outputs differ: they are " +
                                                     distance_text(measured) + " apart, more than the " +
                                                     distance_text(tolerance) + " rounding allows"),
                             measured);
    }
    return with_distance(
        equivalence_outcome("equivalent", "random",
                            fill_count("{} random product states give the same output up to one global phase, at "
                                       "most ",
                                       inputs.size()) +
                                distance_text(measured) + " apart, within the " + distance_text(tolerance) +
                                " rounding allows: a check, not a proof, that cannot tell apart circuits closer "
                                "than that",
                            compared.reference / pi),
        measured);
}

}  // namespace vop::equiv
