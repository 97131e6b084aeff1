#include "equiv/ladder/rungs.hpp"

#include <cmath>
#include <numbers>

#include "core/portable_math.hpp"
#include "core/splitmix.hpp"
#include "sim/statevector/apply.hpp"
#include "sim/statevector/state.hpp"

namespace vop::equiv {

namespace {

constexpr double pi = std::numbers::pi;
constexpr const char* refused_gate = "a gate does not apply to the state vector";

double uniform(std::uint64_t& stream) { return static_cast<double>(splitmix64_next(stream) >> 11) * 0x1.0p-53; }

Status apply_all(StateVector& state, std::span<const SvOp> ops) {
    for (const SvOp& op : ops) {
        if (sv_check_op(state.n, op, 0)) return fail(refused_gate);
        if (auto applied = sv_apply_op(state, op); !applied) return applied;
    }
    return {};
}

}  // namespace

Result<StateVector> run_on_state_vector(std::uint32_t n, std::span<const SvOp> preparation,
                                        std::span<const SvOp> gates) {
    auto state = state_vector_new(n);
    if (!state) return std::move(state).take_error();
    if (auto s = apply_all(*state, preparation); !s) return std::move(s).take_error();
    if (auto s = apply_all(*state, gates); !s) return std::move(s).take_error();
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

Json compare_on_inputs(std::uint32_t n, std::span<const SvOp> first, std::span<const SvOp> second,
                       std::span<const RungInput> inputs, std::string_view how, std::string_view success) {
    double reference = 0;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        auto a = run_on_state_vector(n, inputs[i].preparation, first);
        if (!a) return unchecked_outcome(refused_gate);
        auto b = run_on_state_vector(n, inputs[i].preparation, second);
        if (!b) return unchecked_outcome(refused_gate);
        const auto [re, im] = state_overlap(*a, *b);
        const double magnitude = std::hypot(re, im);
        if (!(magnitude >= overlap_floor)) {
            return equivalence_outcome("different", how,
                                       "on " + inputs[i].label + " the outputs differ: their overlap is " +
                                           fixed_text(magnitude, 6));
        }
        const double phase = std::atan2(im, re);
        if (i == 0) {
            reference = phase;
            continue;
        }
        double d = std::fmod(phase - reference + pi, 2 * pi);
        if (d < 0) d += 2 * pi;
        if (std::fabs(d - pi) > phase_tolerance) {
            return equivalence_outcome("different", how,
                                       "on " + inputs[i].label + " the outputs agree only up to a different phase (" +
                                           fixed_text(phase / pi, 4) + "π against " + fixed_text(reference / pi, 4) +
                                           "π): a relative phase the circuits do not share");
        }
    }
    return equivalence_outcome("equivalent", how, fill_count(success, inputs.size()), reference / pi);
}

Json check_on_basis_states(std::uint32_t n, std::span<const SvOp> first, std::span<const SvOp> second) {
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
    return compare_on_inputs(n, first, second, inputs, "exact",
                             "every one of the {} basis states gives the same output up to one global phase");
}

Json check_on_random_inputs(std::uint32_t n, std::span<const SvOp> first, std::span<const SvOp> second,
                            std::span<const std::vector<SvOp>> inputs) {
    std::vector<RungInput> labelled;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        labelled.push_back({inputs[i], "random product state " + std::to_string(i + 1)});
    }
    return compare_on_inputs(n, first, second, labelled, "random",
                             "{} random product states give the same output up to one global phase: a check, not a "
                             "proof; two different circuits pass it with probability zero");
}

}  // namespace vop::equiv
