// Pair contraction: two tensors over the indices they share, as one complex matrix product
// whose rows may be split over scoped threads; the sum order never depends on the split.
#pragma once

#include <span>

#include "core/result.hpp"
#include "sim/tn/network.hpp"

namespace vop::tn {

// Set on a slice worker's thread when several run side by side: its products stay on it.
bool serial_contraction();
void set_serial_contraction();

// The data of t re-laid row-major for `order`, a permutation of its legs.
std::vector<Cd> tn_permute(const Tensor& t, std::span<const std::uint32_t> order, std::span<const std::uint64_t> dims);

// Legs: a's free legs, then b's. A thread that cannot start or that fails fails the call.
Result<Tensor> tn_contract_pair(const Tensor& a, const Tensor& b, std::span<const std::uint64_t> dims,
                                std::span<const std::uint32_t> open);

}  // namespace vop::tn
