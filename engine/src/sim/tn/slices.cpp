/*
 * Contracts a range of slices one after another, each on its own copy of the network, so the
 * shared network and plan are only read. A slice number becomes one digit per sliced index, the
 * copies are cut to those digits, and the plan's steps consume tensors and append results. A plan
 * that does not fit becomes an error inside the slot, while a failed contraction ends the whole
 * call.
 */
#include "sim/tn/slices.hpp"

#include <algorithm>
#include <stdexcept>

#include "sim/tn/contract.hpp"

namespace vop::tn {

namespace {

// Keeps value `digit` of the leg at position p and drops the leg.
void cut(Tensor& t, std::size_t p, std::uint64_t digit, std::span<const std::uint64_t> dims) {
    // g is the length of a run behind the leg and f the number of runs. With dimensions (2, 3, 4),
    // p = 1 and digit 2, g is 4, f is 2, and the runs start at 8 and 20.
    std::uint64_t g = 1, f = 1;
    for (std::size_t k = p + 1; k < t.indices.size(); ++k) g *= dims[t.indices[k]];
    for (std::size_t k = 0; k < p; ++k) f *= dims[t.indices[k]];
    const std::uint64_t d = dims[t.indices[p]];
    std::vector<Cd> kept;
    kept.reserve(f * g);
    for (std::uint64_t m = 0; m < f; ++m) {
        const std::uint64_t start = g * (digit + d * m);
        if (start + g > t.data.size()) throw std::logic_error("a cut inside the tensor");
        kept.insert(kept.end(), t.data.begin() + static_cast<std::ptrdiff_t>(start),
                    t.data.begin() + static_cast<std::ptrdiff_t>(start + g));
    }
    t.data = std::move(kept);
    t.indices.erase(t.indices.begin() + static_cast<std::ptrdiff_t>(p));
}

Result<SliceSlot> run_slice(const SliceContext& c, std::uint64_t s) {
    const TensorNetwork& net = *c.network;
    const ContractionPlan& plan = *c.plan;
    std::vector<std::uint64_t> digits(c.sliced_dims.size());
    // Takes the digits from the last index backwards: for dimensions (2, 3), slice 5 gives digits
    // (1, 2).
    for (std::size_t i = c.sliced_dims.size(); i-- > 0;) {
        if (c.sliced_dims[i] == 0) throw std::logic_error("a sliced dimension above 0");
        digits[i] = s % c.sliced_dims[i];
        s /= c.sliced_dims[i];
    }
    std::vector<std::optional<Tensor>> live;
    live.reserve(net.tensors.size() + plan.steps.size());
    for (const Tensor& t : net.tensors) {
        Tensor copy = t;
        for (std::size_t i = 0; i < plan.sliced.size(); ++i) {
            const auto at = std::find(copy.indices.begin(), copy.indices.end(), plan.sliced[i]);
            if (at != copy.indices.end()) cut(copy, static_cast<std::size_t>(at - copy.indices.begin()), digits[i], net.dims);
        }
        live.emplace_back(std::move(copy));
    }
    // n tensors need n - 1 steps. An empty network without steps passes here and ends as a
    // mismatch at the bottom.
    if (plan.steps.size() + 1 != std::max<std::size_t>(live.size(), 1)) return SliceSlot{TnError{PlanMismatch{}}};
    for (const Step& step : plan.steps) {
        if (step.first >= live.size() || !live[step.first]) return SliceSlot{TnError{PlanMismatch{}}};
        Tensor x = std::move(*live[step.first]);
        // Emptied before the second operand is looked up, so a step naming one tensor twice, or a
        // tensor already used, is a mismatch.
        live[step.first].reset();
        if (step.second >= live.size() || !live[step.second]) return SliceSlot{TnError{PlanMismatch{}}};
        Tensor y = std::move(*live[step.second]);
        live[step.second].reset();
        auto joined = tn_contract_pair(x, y, net.dims, net.open);
        if (!joined) return std::move(joined).take_error();
        // The result of step k gets number n + k, which later steps refer to.
        live.emplace_back(std::move(joined).value());
    }
    // Each step takes two tensors and adds one, so one is left after n - 1 steps.
    for (std::size_t p = live.size(); p-- > 0;) {
        if (!live[p]) continue;
        Tensor value;
        value.indices = net.open;
        // The leg order left by the plan need not be that of the open list, so the entries are
        // rearranged to it.
        value.data = tn_permute(*live[p], net.open, net.dims);
        return SliceSlot{std::move(value)};
    }
    return SliceSlot{TnError{PlanMismatch{}}};
}

}  // namespace

Status tn_run_slices(std::span<SliceSlot> slots, const SliceContext& context, std::uint64_t first, bool serial) {
    if (serial) set_serial_contraction();
    for (std::uint64_t k = 0; k < slots.size(); ++k) {
        auto slot = run_slice(context, first + k);
        if (!slot) return std::move(slot).take_error();
        slots[k] = std::move(slot).value();
    }
    return {};
}

}  // namespace vop::tn
