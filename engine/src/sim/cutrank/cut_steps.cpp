// Ranks by a sweep that keeps the left rows restricted to the right part in reduced row-echelon
// form, so each crossing costs O(rank) row operations instead of a new elimination; the step
// records follow the basis the amplitude pass replays, member by member.
#include "sim/cutrank/cut_steps.hpp"

#include <algorithm>
#include <bit>
#include <stdexcept>

namespace vop {
namespace {

using Word = std::uint64_t;
using Bits = std::vector<Word>;

bool test_bit(const Word* v, std::size_t q) { return (v[q / 64] >> (q % 64)) & 1; }

// Takes the lowest set bit, scanning the words upward. Callers test for zero first, because a zero
// vector has no pivot and ends in the exception.
std::size_t pivot_of(const Word* v, std::size_t words) {
    for (std::size_t k = 0; k < words; ++k) {
        if (v[k] != 0) return k * 64 + static_cast<std::size_t>(std::countr_zero(v[k]));
    }
    throw std::logic_error("a nonzero vector");
}

bool is_zero(const Bits& v) {
    return std::all_of(v.begin(), v.end(), [](Word w) { return w == 0; });
}

// A reduced copy of a basis: entries with their pivots and the member combinations they hold.
struct Reduced {
    std::vector<Bits> rows;
    std::vector<std::size_t> pivots;
    // Bit k of masks[e] is set when basis member k is part of the XOR that gives rows[e].
    std::vector<Word> masks;

    // Reduces v in place; answers the combination mask of the entries used.
    Word reduce(Bits& v) const {
        // One pass in insertion order is enough: entry e was itself reduced by the entries before
        // it, so its XOR cannot set their pivot bits in v again.
        Word used = 0;
        for (std::size_t e = 0; e < rows.size(); ++e) {
            if (!test_bit(v.data(), pivots[e])) continue;
            for (std::size_t k = 0; k < v.size(); ++k) v[k] ^= rows[e][k];
            used ^= masks[e];
        }
        return used;
    }
};

void swap_mask_bits(Word& mask, std::size_t a, std::size_t b) {
    const Word ba = (mask >> a) & 1;
    const Word bb = (mask >> b) & 1;
    if (ba != bb) mask ^= (Word{1} << a) | (Word{1} << b);
}

}  // namespace

// `rows` is kept by reference, so it has to outlive the sweep.
CutRankSweep::CutRankSweep(const CutRows& rows, std::size_t n)
    : rows_(rows), n_(n), words_((n + 63) / 64), right_(words_, 0), row_(words_, 0), member_of_(n, none) {
    reset();
}

void CutRankSweep::reset() {
    // Clears just the live pivots' entries, which is why it runs before pivots_ is emptied.
    for (const std::size_t c : pivots_) member_of_[c] = none;
    pivots_.clear();
    members_.clear();
    std::fill(right_.begin(), right_.end(), 0);
    for (std::size_t q = 0; q < n_; ++q) right_[q / 64] |= Word{1} << (q % 64);
}

// Takes column q out of the right part, then adds row q to the left, so the rank moves by at most
// one. On the path 0-1-2 crossed in order the ranks are 1, 1, 0: crossing 1 removes the member {1}
// and then adds row 1 as {2}.
void CutRankSweep::cross(std::size_t q) {
    right_[q / 64] &= ~(Word{1} << (q % 64));
    const std::size_t holder = member_of_[q];
    if (holder != none) {
        Word* m = member(holder);
        // In reduced form no other member has bit q, so clearing it here is enough.
        m[q / 64] &= ~(Word{1} << (q % 64));
        member_of_[q] = none;
        if (std::all_of(m, m + words_, [](Word w) { return w == 0; })) {
            remove(holder);
        } else {
            // The holder is zero in the other pivot columns, so c is not yet a pivot, but other
            // members may still have bit c set.
            const std::size_t c = pivot_of(m, words_);
            pivots_[holder] = c;
            member_of_[c] = holder;
            eliminate(holder, c);
        }
    } else {
        // Outside a pivot column the members keep their pivots, so the rank stays.
        for (std::size_t i = 0; i < pivots_.size(); ++i) member(i)[q / 64] &= ~(Word{1} << (q % 64));
    }
    add_row(q);
}

// Restores the reduced form after `holder` takes pivot c. The holder is zero at the other pivots,
// so the XOR leaves them in place.
void CutRankSweep::eliminate(std::size_t holder, std::size_t c) {
    const Word* m = member(holder);
    for (std::size_t i = 0; i < pivots_.size(); ++i) {
        if (i == holder) continue;
        Word* o = member(i);
        if (!test_bit(o, c)) continue;
        for (std::size_t k = 0; k < words_; ++k) o[k] ^= m[k];
    }
}

// The last member fills the gap to keep the storage contiguous. The caller has already cleared
// member_of_ for the removed pivot.
void CutRankSweep::remove(std::size_t holder) {
    const std::size_t last = pivots_.size() - 1;
    if (holder != last) {
        std::copy(member(last), member(last) + words_, member(holder));
        pivots_[holder] = pivots_[last];
        member_of_[pivots_[holder]] = holder;
    }
    pivots_.pop_back();
    members_.resize(pivots_.size() * words_);
}

void CutRankSweep::add_row(std::size_t q) {
    const Bits& row = rows_[q];
    for (std::size_t k = 0; k < words_; ++k) row_[k] = k < row.size() ? row[k] & right_[k] : 0;
    // The members can be taken in any order, since each pivot bit is set in its own member alone.
    for (std::size_t i = 0; i < pivots_.size(); ++i) {
        if (!test_bit(row_.data(), pivots_[i])) continue;
        const Word* m = member(i);
        for (std::size_t k = 0; k < words_; ++k) row_[k] ^= m[k];
    }
    if (is_zero(row_)) return;
    const std::size_t c = pivot_of(row_.data(), words_);
    members_.insert(members_.end(), row_.begin(), row_.end());
    pivots_.push_back(c);
    member_of_[c] = pivots_.size() - 1;
    eliminate(pivots_.size() - 1, c);
}

std::vector<std::size_t> order_cut_ranks(const CutOrder& cut, std::span<const std::size_t> order) {
    std::vector<std::size_t> ranks(order.size(), 0);
    CutRankSweep sweep(cut.rows, cut.qubits);
    order_cut_ranks_between(sweep, order, 0, order.size(), ranks);
    return ranks;
}

void order_cut_ranks_between(CutRankSweep& sweep, std::span<const std::size_t> order, std::size_t first,
                             std::size_t end, std::span<std::size_t> ranks) {
    if (first >= end) return;
    const std::size_t n = order.size();
    sweep.reset();
    // Going forward takes `end` crossings, going backward n - 1 - first. With n = 10, first = 6
    // and end = 8 the backward sweep crosses three qubits instead of eight. Both give the same
    // ranks because the adjacency is symmetric and a matrix has the rank of its transpose.
    if (end <= n - first) {
        for (std::size_t j = 0; j < end; ++j) {
            sweep.cross(order[j]);
            if (j >= first) ranks[j - first] = sweep.rank();
        }
    } else {
        // The cut after position j has positions j + 1 .. n - 1 on its other side.
        for (std::size_t j = n; j-- > first;) {
            // Read before crossing: at this point exactly the positions after j have crossed.
            if (j < end) ranks[j - first] = sweep.rank();
            if (j > first) sweep.cross(order[j]);
        }
    }
}

std::vector<CutStep> order_cut_bases(const CutRows& rows, std::size_t n, std::span<const std::size_t> order) {
    const std::size_t words = (n + 63) / 64;
    Bits right(words, 0);
    for (std::size_t q = 0; q < n; ++q) right[q / 64] |= Word{1} << (q % 64);
    std::vector<Bits> basis;
    std::vector<CutStep> steps;
    steps.reserve(order.size());
    for (const std::size_t g : order) {
        CutStep step;
        step.qubit = g;
        Word t = 0;
        // Column g is read before it is cleared below; bit k tells whether member k touches g.
        for (std::size_t k = 0; k < basis.size(); ++k) {
            if (test_bit(basis[k].data(), g)) t |= Word{1} << k;
        }
        right[g / 64] &= ~(Word{1} << (g % 64));
        for (Bits& m : basis) m[g / 64] &= ~(Word{1} << (g % 64));
        if (!basis.empty()) {
            Reduced r;
            // Losing one column lowers the rank by at most one, so the search can stop at the
            // first member that depends on the earlier ones.
            for (std::size_t k = 0; k < basis.size(); ++k) {
                Bits f = basis[k];
                Word c = (Word{1} << k) ^ r.reduce(f);
                if (!is_zero(f)) {
                    r.pivots.push_back(pivot_of(f.data(), words));
                    r.rows.push_back(std::move(f));
                    r.masks.push_back(c);
                    continue;
                }
                const std::size_t last = basis.size() - 1;
                // The dropped member has to own the top index bit, so it trades places with the
                // last one. If clearing g leaves {1}, {1}, {2}, member 1 is dependent with c =
                // 0b011; the swap makes c 0b101 and the next step leaves 0b001, member 0 alone.
                // Bits of t move the same way.
                if (k != last) {
                    std::swap(basis[k], basis[last]);
                    swap_mask_bits(t, k, last);
                    swap_mask_bits(c, k, last);
                    step.swapped = 1;
                    step.swap_index = k;
                    step.last_index = last;
                }
                c &= ~(Word{1} << last);
                step.dropped_combination = c;
                basis.pop_back();
                step.dropped = 1;
                break;
            }
        }
        Bits v(words, 0);
        for (std::size_t k = 0; k < words && k < rows[g].size(); ++k) v[k] = rows[g][k] & right[k];
        // Built anew because the drop may have renumbered the members. What remains is
        // independent, so pivot_of finds a bit in each f.
        Reduced r;
        for (std::size_t k = 0; k < basis.size(); ++k) {
            Bits f = basis[k];
            const Word c = (Word{1} << k) ^ r.reduce(f);
            r.pivots.push_back(pivot_of(f.data(), words));
            r.rows.push_back(std::move(f));
            r.masks.push_back(c);
        }
        Bits rest = v;
        const Word w = r.reduce(rest);
        if (is_zero(rest)) {
            step.row_dependent = 1;
        } else {
            // A 65th member would need mask bits the records do not have.
            if (basis.size() == 64) return {};
            // The unreduced row goes in, so the members stay actual adjacency rows and the masks
            // refer to them directly.
            basis.push_back(std::move(v));
        }
        // The pass uses this mask only when row_dependent is set, where the XOR of its members
        // equals the new row.
        step.row_combination = w;
        step.column_bits = t;
        steps.push_back(step);
    }
    return steps;
}

}  // namespace vop
