/*
 * Builds a fresh chain and applies the operations in order, stopping at the first malformed one or
 * as soon as the work meter passes the budget. Two-qubit operations go through mps_apply_two_site,
 * with swaps around them when the qubits are not neighbours; one-qubit operations change a site
 * tensor directly. An operation is checked only when its turn comes, so an earlier budget stop
 * hides a later malformed one.
 */
#include "sim/mps/simulate.hpp"

#include <algorithm>
#include <array>

namespace vop::mps {

namespace {

Cd cd(const SvComplex& c) { return Cd(c.re, c.im); }

std::array<Cd, 16> swap_matrix() {
    std::array<Cd, 16> m{};
    m[0 * 4 + 0] = m[1 * 4 + 2] = m[2 * 4 + 1] = m[3 * 4 + 3] = Cd(1.0, 0.0);
    return m;
}

}  // namespace

ValueOr<Mps, MpsRunError> mps_simulate(std::uint32_t qubits, std::span<const SvOp> operations, std::uint64_t max_bond,
                                       double cutoff, std::uint64_t budget) {
    if (qubits == 0 || qubits > chain_max_sites) return MpsRunError{ChainError{TooManySites{qubits}}};
    Mps mps = mps_new(qubits, max_bond, cutoff);
    const std::array<Cd, 16> swap = swap_matrix();
    const std::uint64_t gates = operations.size();
    for (std::uint64_t k = 0; k < gates; ++k) {
        const SvOp& op = operations[k];
        // Tested after the work is done, so the reported work can exceed the budget by as much as
        // one site update, centre moves included.
        const auto over = [&]() { return budget < mps.work; };
        const auto stopped = [&]() {
            // Counts the gate from 1, while NotOnChain carries the index from 0.
            return MpsRunError{MpsBudgetStop{k + 1, gates, mps.work, mps.max_bond_used}};
        };
        if (op.qubits.size() == 2) {
            const std::uint32_t a = op.qubits[0], b = op.qubits[1];
            if (a == b || a >= qubits || b >= qubits || op.matrix.size() != 16) {
                return MpsRunError{ChainError{NotOnChain{k}}};
            }
            std::array<Cd, 16> g{};
            for (std::size_t row = 0; row < 4; ++row)
                for (std::size_t col = 0; col < 4; ++col) {
                    // With a > b the lower site must be the high bit: exchange the two bits.
                    const std::size_t r = a > b ? ((row & 1) << 1) | (row >> 1) : row;
                    // Exchanging the bits maps 0, 1, 2, 3 to 0, 2, 1, 3, so for a > b the entry at
                    // row 1, column 2 moves to row 2, column 1.
                    const std::size_t c = a > b ? ((col & 1) << 1) | (col >> 1) : col;
                    g[r * 4 + c] = cd(op.matrix[row * 4 + col]);
                }
            const std::uint64_t lo = std::min(a, b), hi = std::max(a, b);
            // Brings the higher qubit down beside the lower one, and the loop after the gate
            // undoes it in reverse, so site q holds qubit q again. For qubits 1 and 4 the updates
            // are swaps at 3 and 2, the gate at 1, then swaps at 2 and 3.
            for (std::uint64_t j = hi - 1; j > lo; --j) {
                mps_apply_two_site(mps, j, swap);
                if (over()) return stopped();
            }
            mps_apply_two_site(mps, lo, g);
            if (over()) return stopped();
            for (std::uint64_t j = lo + 1; j < hi; ++j) {
                mps_apply_two_site(mps, j, swap);
                if (over()) return stopped();
            }
        } else if (op.qubits.size() == 1) {
            const std::uint32_t q = op.qubits[0];
            if (q >= qubits || op.matrix.size() != 4) return MpsRunError{ChainError{NotOnChain{k}}};
            const std::uint64_t dl = mps.left_dims[q], dr = mps.right_dims[q];
            mps.work = sat_add(mps.work, sat_mul(4 * dl, dr));
            const Cd m00 = cd(op.matrix[0]), m01 = cd(op.matrix[1]), m10 = cd(op.matrix[2]), m11 = cd(op.matrix[3]);
            // A unitary on the physical index keeps a site orthonormal on either side, so the
            // centre need not move and no bond changes.
            std::vector<Cd>& t = mps.tensors[q];
            for (std::uint64_t l = 0; l < dl; ++l)
                for (std::uint64_t r = 0; r < dr; ++r) {
                    // Both old values are read before either is overwritten, because the update is
                    // in place.
                    const Cd x0 = t[(l * 2) * dr + r], x1 = t[(l * 2 + 1) * dr + r];
                    t[(l * 2) * dr + r] = m00 * x0 + m01 * x1;
                    t[(l * 2 + 1) * dr + r] = m10 * x0 + m11 * x1;
                }
            if (over()) return stopped();
        } else {
            return MpsRunError{ChainError{NotOnChain{k}}};
        }
    }
    return mps;
}

MpsBondSummary mps_bond_summary(const Mps& mps) {
    MpsBondSummary summary;
    // The last right dimension is the chain's outer edge, not a bond, so one qubit gives an empty
    // list.
    if (mps.qubits > 1) summary.bonds.assign(mps.right_dims.begin(), mps.right_dims.end() - 1);
    summary.max_bond_used = mps.max_bond_used;
    summary.discarded_weight = mps.discarded_weight;
    summary.fidelity_estimate = mps.fidelity_estimate;
    summary.truncations = mps.truncations;
    summary.splits = mps.splits;
    return summary;
}

}  // namespace vop::mps
