/*
 * Shrinks a tensor network in place by three passes in a fixed order: projections until none
 * applies, one fold of the scalars, then pairwise merges until none applies. The first and last
 * pass make a single change per call and report whether they made one, since each change
 * invalidates the positions and leg lists being walked. Entries are laid out with the last leg
 * varying fastest, and all position arithmetic rests on that.
 */
#include "sim/tn/simplify.hpp"

#include <algorithm>
#include <map>

#include "sim/tn/contract.hpp"
#include "sim/tn/index_lists.hpp"

namespace vop::tn {

namespace {

bool tn_simplify_is_open(const TensorNetwork& net, std::uint32_t id) {
    return std::find(net.open.begin(), net.open.end(), id) != net.open.end();
}

// The distance in the data between neighbouring values of leg j, the product of the later legs'
// dimensions. With dimensions 2, 3, 4 the strides are 12, 4 and 1.
std::uint64_t stride_after(const TensorNetwork& net, const Tensor& t, std::size_t j) {
    std::uint64_t s = 1;
    for (std::size_t k = j + 1; k < t.indices.size(); ++k) s *= net.dims[t.indices[k]];
    return s;
}

// Keeps the entries whose value of leg j is v and drops the leg.
void project(const TensorNetwork& net, Tensor& t, std::size_t j, std::uint64_t v) {
    // Stride and dimension are taken while the leg is still listed. With dimensions (2, 3), j = 0
    // and v = 1, s is 3 and positions 3, 4 and 5 are kept.
    const std::uint64_t s = stride_after(net, t, j), d = net.dims[t.indices[j]];
    std::vector<Cd> kept;
    for (std::uint64_t pos = 0; pos < t.data.size(); ++pos)
        if ((pos / s) % d == v) kept.push_back(t.data[pos]);
    t.data = std::move(kept);
    t.indices.erase(t.indices.begin() + static_cast<std::ptrdiff_t>(j));
}

bool project_once(TensorNetwork& net) {
    for (Tensor& t : net.tensors) {
        for (std::size_t j = 0; j < t.indices.size(); ++j) {
            const std::uint32_t id = t.indices[j];
            // An open leg belongs to the result's legs, so it has to survive.
            if (tn_simplify_is_open(net, id)) continue;
            const std::uint64_t d = net.dims[id];
            if (d == 0 || t.data.empty()) continue;
            const std::uint64_t s = stride_after(net, t, j);
            // lowest = d stands for "no non-zero entry seen", as a real value is below d.
            std::uint64_t lowest = d, highest = 0;
            for (std::uint64_t pos = 0; pos < t.data.size(); ++pos) {
                if (tn_is_zero(t.data[pos])) continue;
                const std::uint64_t v = (pos / s) % d;
                lowest = std::min(lowest, v);
                highest = std::max(highest, v);
            }
            // A tensor of zeros leaves lowest at d and is passed over. Non-zero entries at values
            // 0 and 2 keep the leg; entries at value 1 alone project it onto 1.
            if (lowest == d || highest != lowest) continue;
            // Terms with another value of this leg have a zero factor from t, so each tensor
            // carrying the leg, t included, can be cut to the same value.
            for (Tensor& other : net.tensors) {
                const auto at = std::find(other.indices.begin(), other.indices.end(), id);
                if (at != other.indices.end()) project(net, other, static_cast<std::size_t>(at - other.indices.begin()), lowest);
            }
            // The loops must not go on, because t.indices has just lost an element.
            return true;
        }
    }
    return false;
}

void fold_scalars(TensorNetwork& net) {
    auto& ts = net.tensors;
    if (ts.size() < 2 || std::none_of(ts.begin(), ts.end(), [](const Tensor& t) { return t.indices.empty(); })) return;
    std::size_t keeper = 0;
    while (keeper < ts.size() && ts[keeper].indices.empty()) ++keeper;
    // With scalars only, the first one takes the product. It is left out of f below, so its own
    // value is not multiplied in twice.
    if (keeper == ts.size()) keeper = 0;
    Cd f(1, 0);
    for (std::size_t i = 0; i < ts.size(); ++i)
        if (i != keeper && ts[i].indices.empty()) f *= ts[i].data.at(0);
    // Scalars 2 and 3 beside a tensor (1, 4) leave the single tensor (6, 24).
    for (Cd& x : ts[keeper].data) x *= f;
    std::vector<Tensor> kept;
    for (std::size_t i = 0; i < ts.size(); ++i)
        if (i == keeper || !ts[i].indices.empty()) kept.push_back(std::move(ts[i]));
    ts = std::move(kept);
}

Result<bool> absorb_once(TensorNetwork& net) {
    auto& ts = net.tensors;
    // Positions of the tensors by leg, in ascending order. They hold only until a tensor is
    // erased, so the map is built anew for each merge.
    std::map<std::uint32_t, std::vector<std::size_t>> where;
    for (std::size_t p = 0; p < ts.size(); ++p)
        for (std::uint32_t id : ts[p].indices) where[id].push_back(p);
    for (std::size_t j = 0; j < ts.size() && ts.size() > 1; ++j) {
        if (ts[j].indices.size() > 2) continue;
        // A tensor without legs never enters this loop and stays where it is.
        for (std::uint32_t id : ts[j].indices) {
            std::size_t other = ts.size();
            for (std::size_t p : where[id])
                if (p != j) {
                    other = p;
                    break;
                }
            if (other == ts.size()) continue;
            const IndexList r = tn_pair_indices(ts[j].indices, ts[other].indices, net.open);
            // A result of three legs may replace a three-leg neighbour, one of four may not, so no
            // merge raises the leg count of the tensor it replaces.
            if (r.size() > ts[other].indices.size()) continue;
            // The higher position is erased first, which leaves the lower one valid for the merged
            // tensor.
            const std::size_t lo = std::min(j, other), hi = std::max(j, other);
            Tensor high = std::move(ts[hi]);
            ts.erase(ts.begin() + static_cast<std::ptrdiff_t>(hi));
            Tensor low = std::move(ts[lo]);
            // The operand with more legs goes first; on a tie it is the one from the lower
            // position.
            const bool low_first = low.indices.size() >= high.indices.size();
            auto merged = low_first ? tn_contract_pair(low, high, net.dims, net.open)
                                    : tn_contract_pair(high, low, net.dims, net.open);
            if (!merged) return std::move(merged).take_error();
            ts[lo] = std::move(merged).value();
            return true;
        }
    }
    return false;
}

}  // namespace

void tn_project_single_values(TensorNetwork& network) {
    // Ends because each successful call removes at least one leg.
    while (project_once(network)) {
    }
}

Status tn_simplify(TensorNetwork& network) {
    tn_project_single_values(network);
    fold_scalars(network);
    // Each merge leaves one tensor fewer, so the loop ends.
    for (;;) {
        auto merged = absorb_once(network);
        if (!merged) return std::move(merged).take_error();
        if (!*merged) return {};
    }
}

}  // namespace vop::tn
