// The equivalence ladder: whether two programs make the same unitary up to one global phase and
// write the same qubits to the same bits. Rungs from cheap to costly, the first that decides
// answers: dynamic programs (unchecked), qubit counts and measurement maps ("shape"), equal
// Clifford tableaus ("tableau", any size), every basis state ("exact", at most 8 qubits and
// 2×10^8 work), the rewrite proof ("rewrites", any size), and three random product states
// ("random", at most 22 qubits, while the rounding can resolve 2^-n). "equivalent" holds to the
// rounding of doubles; the exact rung calls a pair that is measurably apart "approximately
// equivalent" with its distance. The answer depends on nothing but the two programs.
#pragma once

#include <cstdint>

#include "core/stop.hpp"
#include "equiv/ladder/outcome.hpp"
#include "qasm/elab/program.hpp"

namespace vop::equiv {

inline constexpr std::uint32_t exact_rung_max_qubits = 8;
inline constexpr std::uint64_t exact_rung_max_work = 200000000;
inline constexpr std::uint32_t random_rung_max_qubits = 22;

// Whether the exact rung takes n qubits and these numbers of state-vector operations.
bool exact_rung_admits(std::uint32_t n, std::uint64_t first_ops, std::uint64_t second_ops);

// `stop_asked` is read inside every rung's loops (each gate applied, each input, each rewrite
// scanned): once it holds, the check ends at once with an "unchecked" outcome whose reason is
// "cancelled", and the caller that asked reports the cancel.
Json check_equivalence(const qasm::Program& first, const qasm::Program& second, const StopAsked& stop_asked = {});

}  // namespace vop::equiv
