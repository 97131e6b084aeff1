// The cut-rank global phase: the graph form fixes the Clifford part's state only up to a global
// factor. Tracking one basis string x of the Clifford part exactly and summing the same amplitude
// from the cut order (final layer left out) gives that factor, and checks the construction: a
// modulus that differs from the tracked one stops the run instead of reporting wrong amplitudes.
#pragma once

#include <cstdint>
#include <optional>

#include "core/result.hpp"
#include "qasm/elab/program.hpp"
#include "sim/cutrank/cut_order.hpp"

namespace vop {

// Tracking is given up (no factor) past this many weighted word operations: h counts 1, sx and
// sxdg 2, times n^2 ceil(n / 64).
inline constexpr std::uint64_t cutrank_tracking_budget = 50000000000ull;

// The factor of modulus 1 that the cut order's amplitudes miss, or none when tracking would cost
// more than the budget; `limit` and `single` go to the amplitude sum. Fails with the split's
// refusal, a tableau error's text, "{n} final gates for {qubits} qubits" for an order of another
// qubit count, the sum's refusals, or "internal: the tracked and summed amplitudes differ in
// modulus by {d}" past 1e-9 (1e-5 single).
Result<std::optional<Complex>> cutrank_global_phase(const qasm::Program& program, const CutOrder& cut,
                                                    std::uint64_t limit, bool single);

// Shortest digits with one digit before the point and a decimal exponent: "3.2e-6", "1e-4".
std::string exponent_text(double value);

}  // namespace vop
