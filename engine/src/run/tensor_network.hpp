// One amplitude by tensor-network contraction, as the tensor_network arm and its tests run it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/result.hpp"
#include "catalog/run_method.hpp"
#include "sim/tn/plan.hpp"
#include "sim/tn/network.hpp"

namespace vop::run {

struct TnAmplitude {
    tn::Cd value;
    double flops = 0.0;  // multiply_adds (at least 1) x slices
    tn::ContractionPlan plan;
};

// The option as the run applies it: 0 gives 1, above 64 gives 64, anything else 8.
std::uint64_t path_restarts_option(const Json& options);

// max(1, min(floor(2^33 / (96 x largest)) saturated and at least 1, slices, processors)).
std::uint64_t slice_thread_count(double largest_tensor, std::uint64_t slices, std::uint64_t processors);

// A contraction order searched for one network, kept for the next network of the same shape
// (the same index lists, dimensions and open indices), which takes it without a search.
struct TnOrder {
    std::vector<tn::IndexList> lists;
    std::vector<std::uint64_t> dims;
    std::vector<std::uint32_t> open;
    tn::ContractionPlan plan;
    std::uint64_t searches = 0;  // how many searches the job has run
};

// <bits|C|0...0>, bits[q] the value of qubit q. A plan whose largest tensor at 16 bytes an
// entry passes `memory_bytes` is refused with J011 before any contraction. With `order`, the
// order kept there serves when its shape matches, and the order used is kept there.
Result<TnAmplitude> tn_amplitude(std::uint32_t n, std::span<const SvOp> ops, std::span<const std::uint8_t> bits,
                                 std::uint64_t restarts, const tn::SearchSettings& settings, std::uint64_t memory_bytes,
                                 std::optional<TnOrder>* order = nullptr);

}  // namespace vop::run
