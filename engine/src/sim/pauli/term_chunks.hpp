// The terms of a Pauli sum visited in chunks by the worker pool: every live term once, with its
// coefficient, cut as pool_par_chunks_plan cuts them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "core/pool.hpp"
#include "core/result.hpp"
#include "sim/pauli/spd.hpp"

namespace vop {

// Called with one term (its words) and its coefficient, both writable.
using TermFn = std::function<void(std::span<std::uint64_t> term, double& coefficient)>;

// Drops the marked zero terms first, then calls the closure for every term and its coefficient,
// the terms cut into chunks by pool_par_chunks_plan.
Status pool_par_chunks(std::size_t participants, Pool* pool, PauliSum& sum, const TermFn& closure);

}  // namespace vop
