// One operation on the whole state: the diagonal fast path, or the dense kernels on chunks of
// whole blocks, on quarters or on halves of a block when the gate's bits are so high that the
// state holds fewer blocks than workers. Also one-qubit gates under any number of controls.
#include <algorithm>
#include <exception>

#include "sim/statevector/drivers.hpp"
#include "sim/statevector/kernels.hpp"
#include "sim/statevector/apply.hpp"

namespace vop {

// Applies one gate to a state by the cheapest pass its matrix allows. sv_apply_op first looks for
// a controlled one-qubit form, then for a diagonal matrix, and otherwise runs a dense kernel,
// dividing the state by whole blocks, by quarters of a block or by halves of one. Controlled
// gates, found that way or given directly, meet in apply_controlled, which works on index pairs.
// Throughout, qubit q sits at bit n - 1 - q of an amplitude's index, and the first qubit of an
// operation is the highest bit of its matrix index.
bool sv_matrix_is_diagonal(std::span<const SvComplex> matrix, std::uint64_t dim) {
    for (std::uint64_t r = 0; r < dim; ++r) {
        for (std::uint64_t c = 0; c < dim; ++c) {
            if (r == c) continue;
            const SvComplex& e = matrix[r * dim + c];
            if (!(e.re == 0.0 && e.im == 0.0)) return false;
        }
    }
    return true;
}

namespace {

// Turns a standard exception from work done on the calling thread into a failed Status, so the
// serial paths report failure as the threaded ones do.
Status run_serially(const std::function<void()>& work) {
    try {
        work();
    } catch (const std::exception& e) {
        return fail(e.what());
    }
    return {};
}

Status apply_apply_diagonal(StateVector& state, const SvOp& op, const std::vector<std::uint32_t>& pos) {
    const std::uint64_t dim = std::uint64_t{1} << op.qubits.size();
    std::vector<SvComplex> diagonal(dim);
    for (std::uint64_t j = 0; j < dim; ++j) diagonal[j] = op.matrix[j * dim + j];
    // A diagonal gate mixes no two amplitudes, so a chunk may end anywhere and the unit is 1.
    return sv_par_chunks(state.re, state.im, 1, [&](std::span<double> re, std::span<double> im, std::uint64_t start) {
        const std::uint64_t len = std::min(re.size(), im.size());
        for (std::uint64_t p = 0; p < len; ++p) {
            const std::uint64_t g = start + p;
            std::uint64_t e = 0;
            // Gathers the gate's bits of the whole-state index g into a matrix index, first qubit
            // highest. With pos = {3, 0}, g = 8 gives binary 10, so e = 2.
            for (std::uint32_t b : pos) e = (e << 1) | ((g >> b) & 1);
            const SvComplex d = diagonal[e];
            // A factor of exactly 1 leaves the amplitude untouched, which saves the work and also
            // keeps the sign of a zero.
            if (d.re == 1.0 && d.im == 0.0) continue;
            // Both old parts are read before either is written, since each new part needs both.
            const double ar = re[p], ai = im[p];
            re[p] = d.re * ar - d.im * ai;
            im[p] = d.im * ar + d.re * ai;
        }
    });
}

// Block after block, positions [0, extent) cut into pieces of `piece`, one thread a piece; each
// block's threads are joined before the next block starts.
using PieceFn = std::function<void(double* re, double* im, std::uint64_t start, std::uint64_t len)>;
Status each_block_in_pieces(StateVector& state, std::uint64_t block, std::uint64_t extent, std::uint64_t piece,
                            const PieceFn& body) {
    // Rounded up, so the last piece may be short: an extent of 10 in pieces of 4 gives lengths 4,
    // 4 and 2.
    const std::uint64_t pieces = (extent + piece - 1) / piece;
    for (std::uint64_t at = 0; at < state.re.size(); at += block) {
        double* re = state.re.data() + at;
        double* im = state.im.data() + at;
        Status ran = sv_scoped_threads(pieces, [&](std::uint64_t p) {
            const std::uint64_t start = p * piece;
            body(re, im, start, std::min(piece, extent - start));
        });
        // Blocks before the failing one have already been changed, so the state is then part old
        // and part new.
        if (!ran) return ran;
    }
    return {};
}

Status apply_controlled(StateVector& state, const SvControlledGate& gate, bool dense_order);

}  // namespace

// Tries each qubit in turn as the target, with all the others as controls. For cx on {control,
// target}, t = 0 fails because row 2 is not an identity row; t = 1 fits and yields the entries 0,
// 1, 1, 0 from rows and columns 2 and 3. The comparison is exact, so a matrix that is off by
// rounding stays on the other paths.
std::optional<SvControlledGate> sv_controlled_form(const SvOp& op) {
    const std::size_t k = op.qubits.size();
    if (k < 2 || k > sv_controlled_form_max_qubits) return std::nullopt;
    const std::uint64_t dim = std::uint64_t{1} << k;
    if (op.matrix.size() != dim * dim) return std::nullopt;
    auto zero = [](const SvComplex& e) { return e.re == 0.0 && e.im == 0.0; };
    auto one = [](const SvComplex& e) { return e.re == 1.0 && e.im == 0.0; };
    for (std::size_t t = 0; t < k; ++t) {
        const std::uint64_t target_bit = std::uint64_t{1} << (k - 1 - t);
        const std::uint64_t controls = (dim - 1) & ~target_bit;
        bool fits = true;
        for (std::uint64_t r = 0; r < dim && fits; ++r) {
            const bool r_block = (r & controls) == controls;
            for (std::uint64_t c = 0; c < dim && fits; ++c) {
                const SvComplex& e = op.matrix[r * dim + c];
                // Only the four entries whose row and column both have every control set are free.
                // All others must match the identity, including those that link this block to the
                // rest.
                if (r_block && (c & controls) == controls) continue;
                fits = r == c ? one(e) : zero(e);
            }
        }
        if (!fits) continue;
        SvControlledGate gate;
        for (std::size_t j = 0; j < k; ++j) {
            if (j != t) gate.controls.push_back(op.qubits[j]);
        }
        gate.target = op.qubits[t];
        gate.matrix[0] = op.matrix[controls * dim + controls];
        gate.matrix[1] = op.matrix[controls * dim + (controls | target_bit)];
        gate.matrix[2] = op.matrix[(controls | target_bit) * dim + controls];
        gate.matrix[3] = op.matrix[(controls | target_bit) * dim + (controls | target_bit)];
        return gate;
    }
    return std::nullopt;
}

Status sv_apply_op(StateVector& state, const SvOp& op) {
    // A matrix that only acts where its other qubits are all 1 needs one pass over those pairs.
    if (auto gate = sv_controlled_form(op)) return apply_controlled(state, *gate, true);
    const std::uint32_t n = state.n;
    const std::size_t k = op.qubits.size();
    std::vector<std::uint32_t> pos(k);
    for (std::size_t t = 0; t < k; ++t) pos[t] = n - 1 - op.qubits[t];
    const std::uint64_t dim = std::uint64_t{1} << k;
    if (sv_matrix_is_diagonal(op.matrix, dim)) return apply_apply_diagonal(state, op, pos);

    std::vector<std::uint32_t> sorted = pos;
    std::sort(sorted.begin(), sorted.end());
    const std::uint32_t top = sorted[k - 1];
    // offsets[j] is the distance from a group's base index to its member j. With pos = {3, 1} the
    // offsets are 0, 2, 8 and 10.
    std::vector<std::uint64_t> offsets(dim, 0);
    for (std::uint64_t j = 0; j < dim; ++j) {
        for (std::size_t t = 0; t < k; ++t) {
            if ((j >> (k - 1 - t)) & 1) offsets[j] |= std::uint64_t{1} << pos[t];
        }
    }
    const std::uint64_t total = state.re.size();
    // A block is the smallest aligned run that holds every partner of its amplitudes, 2^(top + 1)
    // long. Threads given whole blocks therefore never touch the same group.
    const std::uint64_t block = std::uint64_t{2} << top;
    const std::uint64_t w = total < sv_divide_from ? 1 : sv_worker_count(total, sv_processor_count());
    const std::span<const SvComplex> matrix(op.matrix);

    // With 2^20 amplitudes and 4 workers, top = 17 gives 4 blocks and divides here; top = 19 gives
    // a single block, which has to be cut inside.
    if (total / block >= w || total < sv_divide_from || w == 1) {
        return sv_par_chunks(state.re, state.im, block, [&](std::span<double> re, std::span<double> im, std::uint64_t) {
            sv_dense_kernel(re, im, matrix, offsets, sorted);
        });
    }

    // When the two bits are neighbours at the top of the block, each of their four values owns one
    // contiguous quarter. A thread takes the same range from all four quarters, so its groups are
    // complete.
    if (k == 2 && sorted[1] == sorted[0] + 1 && block / 4 >= w) {
        const std::uint64_t q = block / 4;
        const std::uint64_t piece = (q + w - 1) / w;
        std::uint64_t ids[4];
        for (int j = 0; j < 4; ++j) {
            const std::uint64_t o = offsets[j];
            // Maps a matrix index to its quarter, since the operation may list its qubits in
            // either order. With pos = {18, 19}, j = 1 is quarter 2 and j = 2 is quarter 1.
            ids[j] = ((o >> sorted[0]) & 1) | (((o >> sorted[1]) & 1) << 1);
        }
        return each_block_in_pieces(state, block, q, piece, [&](double* re, double* im, std::uint64_t start, std::uint64_t len) {
            SvQuarters quarters;
            for (int j = 0; j < 4; ++j) {
                quarters.re[j] = std::span<double>(re + j * q + start, len);
                quarters.im[j] = std::span<double>(im + j * q + start, len);
            }
            sv_quarter_kernel(quarters, ids, matrix);
        });
    }

    // The bits below top pair amplitudes within runs of span_low, so a half may be cut only at
    // multiples of it. One qubit has no lower bits, and any cut will do.
    const std::uint64_t span_low = k >= 2 ? std::uint64_t{2} << sorted[k - 2] : 1;
    const std::uint64_t half = block / 2;
    const std::uint64_t r = half / span_low;
    // Too few runs to give each worker one: with bits 19 and 17, a half holds 2^19 / 2^18 = 2
    // runs, so 4 workers give way to one serial pass.
    if (r < w) {
        return run_serially([&] { sv_dense_kernel(state.re, state.im, matrix, offsets, sorted); });
    }
    std::vector<HalfEntry> entries(dim);
    for (std::uint64_t j = 0; j < dim; ++j) {
        // Splits each offset into the half it falls in and its place there, because the kernel
        // receives the two halves as separate spans.
        entries[j].half = static_cast<std::uint8_t>((offsets[j] >> top) & 1);
        entries[j].offset = offsets[j] & ~(std::uint64_t{1} << top);
    }
    const std::span<const std::uint32_t> lower(sorted.data(), k - 1);
    // Rounded up in whole runs: 8 runs for 3 workers become pieces of 3, 3 and 2.
    const std::uint64_t piece = (r + w - 1) / w * span_low;
    return each_block_in_pieces(state, block, half, piece, [&](double* re, double* im, std::uint64_t start, std::uint64_t len) {
        sv_halves_kernel(std::span<double>(re + start, len), std::span<double>(im + start, len),
                         std::span<double>(re + half + start, len), std::span<double>(im + half + start, len), matrix,
                         entries, lower);
    });
}

// After sorting, equal qubits are neighbours and the largest is last, so two checks cover all of
// them. The target is always in the list, so back() has an element to read.
std::optional<BadGate> check_controlled_gate(std::uint32_t n, const SvControlledGate& gate, std::uint64_t index) {
    std::vector<std::uint32_t> all = gate.controls;
    all.push_back(gate.target);
    std::sort(all.begin(), all.end());
    if (std::adjacent_find(all.begin(), all.end()) != all.end() || all.back() >= n) return BadGate{index};
    return std::nullopt;
}

Status sv_apply_controlled(StateVector& state, const SvControlledGate& gate) {
    return apply_controlled(state, gate, false);
}

namespace {

// Each pair has all control bits set and differs only in the target bit. With n = 3, control 0 and
// target 2, lo_mask is 4 and hi_mask is 5, and the one free bit gives the pairs (4, 5) and (6, 7).
Status apply_controlled(StateVector& state, const SvControlledGate& gate, bool dense_order) {
    const std::uint32_t n = state.n;
    SvControlledContext ctx;
    for (std::uint32_t c : gate.controls) {
        ctx.lo_mask |= std::uint64_t{1} << (n - 1 - c);
        ctx.positions.push_back(n - 1 - c);
    }
    ctx.hi_mask = ctx.lo_mask | (std::uint64_t{1} << (n - 1 - gate.target));
    ctx.positions.push_back(n - 1 - gate.target);
    std::sort(ctx.positions.begin(), ctx.positions.end());
    for (int j = 0; j < 4; ++j) ctx.matrix[j] = gate.matrix[j];
    auto zero = [](const SvComplex& e) { return e.re == 0.0 && e.im == 0.0; };
    auto one = [](const SvComplex& e) { return e.re == 1.0 && e.im == 0.0; };
    const SvComplex* m = gate.matrix;
    // Diagonal here also asks that m[0] be 1, so only the amplitude with the target set can
    // change.
    ctx.diagonal = zero(m[1]) && zero(m[2]) && one(m[0]);
    ctx.swap = !ctx.diagonal && zero(m[0]) && zero(m[3]) && one(m[1]) && one(m[2]);
    ctx.dense_order = dense_order;
    ctx.re = state.re.data();
    ctx.im = state.im.data();

    const std::uint64_t pairs = std::uint64_t{1} << (n - ctx.positions.size());
    // One worker per 2^18 amplitudes touched, not per 2^18 in the state: 20 qubits with one
    // control have 2^18 pairs, so two are wanted.
    const std::uint64_t wanted = std::min(pairs, std::max<std::uint64_t>(1, (2 * pairs) >> 18));
    const std::uint64_t w = wanted == 1 ? 1 : std::min(wanted, sv_processor_count());
    if (w == 1) return run_serially([&] { sv_controlled_kernel(ctx, 0, pairs); });
    const std::uint64_t share = (pairs + w - 1) / w;
    return sv_scoped_threads(w, [&](std::uint64_t i) { sv_controlled_share(ctx, i, share, pairs); });
}

}  // namespace

}  // namespace vop
