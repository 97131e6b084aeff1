// The floor the state-vector figures are held to: one in-place pass over a state, every
// amplitude read, negated and written back, one range per thread, each array streamed on its
// own. No gate can do less.
#pragma once

#include <algorithm>
#include <cstdint>

#include "sim/statevector/drivers.hpp"
#include "sim/statevector/state.hpp"

namespace vop_bench {

inline void negate_pass(vop::StateVector& s, std::uint64_t threads) {
    const std::uint64_t len = s.re.size();
    const std::uint64_t piece = (len + threads - 1) / threads;
    (void)vop::sv_scoped_threads(threads, [&](std::uint64_t t) {
        const std::uint64_t from = std::min(len, t * piece), end = std::min(len, (t + 1) * piece);
        for (double* a : {s.re.data(), s.im.data()}) {
            for (std::uint64_t i = from; i < end; ++i) a[i] = -a[i];
        }
    });
}

}  // namespace vop_bench
