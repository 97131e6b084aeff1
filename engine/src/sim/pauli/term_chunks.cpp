/*
 * Compacts the sum if it holds dead terms, then hands the pool raw pointers into its two buffers,
 * so the closure must not grow or shrink either list while chunks run.
 */
#include "sim/pauli/term_chunks.hpp"

#include <algorithm>

namespace vop {

Status pool_par_chunks(std::size_t participants, Pool* pool, PauliSum& sum, const TermFn& closure) {
    if (sum.dead != 0) spd_drop_zero_terms(sum);
    const std::uint64_t n_items = sum.term_count();
    const ChunkPlan plan = pool_par_chunks_plan(n_items, participants);
    // Items and coefficients are cut side by side; the shorter list bounds its part.
    const std::uint64_t n = std::min<std::uint64_t>(n_items, sum.coefficients.size());
    const std::size_t w = sum.term_words;
    std::uint64_t* strings = sum.strings.data();
    double* coefficients = sum.coefficients.data();
    // Neither dead nor stale is updated afterwards; a caller whose closure zeroes coefficients or
    // rewrites strings has to account for that itself.
    return pool_detail::each_chunk(
        plan.parallel ? participants : 1, pool, n, plan.chunk,
        [&](std::uint64_t, std::uint64_t start, std::uint64_t end) {
            for (std::uint64_t p = start; p < end; ++p) {
                closure(std::span<std::uint64_t>(strings + p * w, w), coefficients[p]);
            }
        });
}

}  // namespace vop
