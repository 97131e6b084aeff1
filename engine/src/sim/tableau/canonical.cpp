// The outcome space of measuring every qubit: the stabilisers' X parts eliminated (their Z-type
// products kept, signs exact), then those Z rows brought to reduced row-echelon form.
//
// The space does not depend on the order of elimination: the Z rows left by any elimination of
// the X parts generate the one subgroup of stabilisers without X or Y, and the reduced
// row-echelon form of a subgroup, signs included, is unique. So the work can follow the
// tableau's sparsity: rows are bucketed by their lowest set bit and a pivot meets only the rows
// that share it, each product and sum runs over the pivot's non-zero words alone, and the back
// substitution visits a row's pivot bits only. A sparse state such as a GHZ state costs about
// its number of words; a dense one no more than a plain elimination.
#include <bit>
#include <utility>

#include "sim/tableau/tableau.hpp"

namespace vop {
namespace {

using Word = std::uint64_t;
constexpr std::size_t none = static_cast<std::size_t>(-1);

// The lowest set bit of words[from .. d), or none; counts the words it reads.
std::size_t lowest_bit(const Word* words, std::size_t from, std::size_t d, std::uint64_t& work) {
    for (std::size_t k = from; k < d; ++k) {
        ++work;
        if (words[k] != 0) return k * 64 + static_cast<std::size_t>(std::countr_zero(words[k]));
    }
    return none;
}

// The last non-zero word of words[0 .. d), at or after `from`, or `from` when none.
std::size_t last_word(const Word* words, std::size_t from, std::size_t d, std::uint64_t& work) {
    for (std::size_t k = d; k-- > from;) {
        ++work;
        if (words[k] != 0) return k;
    }
    return from;
}

// Rows waiting in buckets by their lowest set bit (a column), newest first.
class Buckets {
public:
    Buckets(std::size_t columns, std::size_t rows) : head_(columns, none), next_(rows, none) {}
    void add(std::size_t column, std::size_t row) {
        next_[row] = head_[column];
        head_[column] = row;
    }
    std::size_t take(std::size_t column) {
        const std::size_t row = head_[column];
        if (row != none) head_[column] = next_[row];
        return row;
    }

private:
    std::vector<std::size_t> head_;
    std::vector<std::size_t> next_;
};

// The rows whose X parts vanish once the others are eliminated: a basis of the stabilisers
// without X or Y, with their signs.
std::vector<std::size_t> z_type_rows(PauliRows& rows, std::size_t n, std::uint64_t& work) {
    const std::size_t d = rows.words;
    const std::size_t r = rows.signs.size();
    Buckets buckets(d * 64, r);
    std::vector<std::size_t> z_type;
    for (std::size_t i = 0; i < r; ++i) {
        const std::size_t lead = lowest_bit(rows.x_bits.data() + i * d, 0, d, work);
        if (lead == none) {
            z_type.push_back(i);
        } else {
            buckets.add(lead, i);
        }
    }
    for (std::size_t c = 0; c < n; ++c) {
        const std::size_t p = buckets.take(c);
        if (p == none) continue;
        // The pivot's words: X has none below its lead's word, Z may lie anywhere.
        const Word* px = rows.x_bits.data() + p * d;
        const Word* pz = rows.z_bits.data() + p * d;
        const std::size_t first_z = lowest_bit(pz, 0, d, work);
        const std::size_t lo = first_z == none ? c / 64 : std::min(c / 64, first_z / 64);
        const std::size_t hi = std::max(last_word(px, c / 64, d, work), last_word(pz, lo, d, work));
        for (std::size_t u = buckets.take(c); u != none; u = buckets.take(c)) {
            // Every term of the product's sign holds a bit of the pivot, none outside lo .. hi.
            pauli_rows_multiply_words(rows, u, p, lo, hi + 1);
            work += hi - lo + 1;
            const std::size_t lead = lowest_bit(rows.x_bits.data() + u * d, c / 64, d, work);
            if (lead == none) {
                z_type.push_back(u);
            } else {
                buckets.add(lead, u);
            }
        }
    }
    return z_type;
}

struct ZRow {
    std::vector<Word> z;
    std::uint8_t sign = 0;
    std::size_t hi = 0;  // no bit past this word
};

// u ^= p over p's words lo .. p.hi.
void add_row(ZRow& u, const ZRow& p, std::size_t lo, std::uint64_t& work) {
    for (std::size_t k = lo; k <= p.hi; ++k) u.z[k] ^= p.z[k];
    u.sign ^= p.sign;
    u.hi = std::max(u.hi, p.hi);
    work += p.hi - lo + 1;
}

}  // namespace

OutcomeSpace tableau_canonicalize(const Tableau& t) {
    std::uint64_t work = 0;
    return tableau_canonicalize(t, &work);
}

OutcomeSpace tableau_canonicalize(const Tableau& t, std::uint64_t* word_work) {
    std::uint64_t& work = *word_work;
    const std::size_t n = t.qubits;
    PauliRows rows = tableau_generator_rows(t, n, 2 * n);
    const std::size_t d = rows.words;
    work += 2 * n * d;  // the rows as made

    // The Z rows, each with the last word it has a bit in.
    std::vector<ZRow> z;
    for (std::size_t i : z_type_rows(rows, n, work)) {
        ZRow row;
        row.z.assign(rows.z_bits.begin() + static_cast<std::ptrdiff_t>(i * d),
                     rows.z_bits.begin() + static_cast<std::ptrdiff_t>((i + 1) * d));
        row.sign = rows.signs[i];
        work += d;  // the copy
        row.hi = last_word(row.z.data(), 0, d, work);
        z.push_back(std::move(row));
    }
    rows = PauliRows{};

    // Forward: a pivot per column, met only by the rows whose lowest bit it is.
    Buckets buckets(d * 64, z.size());
    std::vector<std::size_t> zero_rows;
    for (std::size_t i = 0; i < z.size(); ++i) {
        const std::size_t lead = lowest_bit(z[i].z.data(), 0, d, work);
        if (lead == none) {
            zero_rows.push_back(i);
        } else {
            buckets.add(lead, i);
        }
    }
    std::vector<std::size_t> pivot_row_of(n, none);  // by column
    std::vector<std::uint32_t> pivots;               // columns, increasing
    for (std::size_t c = 0; c < n; ++c) {
        const std::size_t p = buckets.take(c);
        if (p == none) continue;
        for (std::size_t u = buckets.take(c); u != none; u = buckets.take(c)) {
            add_row(z[u], z[p], c / 64, work);
            const std::size_t lead = lowest_bit(z[u].z.data(), c / 64, d, work);
            if (lead == none) {
                zero_rows.push_back(u);
            } else {
                buckets.add(lead, u);
            }
        }
        pivot_row_of[c] = p;
        pivots.push_back(static_cast<std::uint32_t>(c));
    }
    std::vector<Word> pivot_mask(d, 0);
    for (std::uint32_t c : pivots) pivot_mask[c / 64] |= Word{1} << (c % 64);

    // Back: from the last pivot up, every other pivot bit of a row cleared by that pivot's row,
    // already reduced, which has no pivot bit but its own.
    for (std::size_t j = pivots.size(); j-- > 0;) {
        const std::size_t c = pivots[j];
        ZRow& row = z[pivot_row_of[c]];
        for (std::size_t k = c / 64; k <= row.hi; ++k) {
            ++work;
            Word bits = row.z[k] & pivot_mask[k];
            if (k == c / 64) bits &= ~((Word{2} << (c % 64)) - 1);
            while (bits != 0) {
                const std::size_t b = k * 64 + static_cast<std::size_t>(std::countr_zero(bits));
                bits &= bits - 1;
                add_row(row, z[pivot_row_of[b]], b / 64, work);
            }
        }
    }

    OutcomeSpace space;
    space.qubits = n;
    space.offset.assign(d, 0);
    space.z_rows.reserve(z.size());
    for (std::uint32_t c : pivots) {
        ZRow& row = z[pivot_row_of[c]];
        if (row.sign) space.offset[c / 64] |= Word{1} << (c % 64);
        space.z_rows.push_back(OutcomeZRow{std::move(row.z), row.sign});
    }
    // The basis: a vector per free qubit u, with bit u and the pivot bit of every row holding u.
    std::vector<std::size_t> basis_of(n, none);
    for (std::size_t u = 0; u < n; ++u) {
        if ((pivot_mask[u / 64] >> (u % 64)) & 1) continue;
        basis_of[u] = space.basis.size();
        std::vector<Word> v(d, 0);
        work += d;
        v[u / 64] |= Word{1} << (u % 64);
        space.basis.push_back(std::move(v));
    }
    for (std::size_t i = 0; i < pivots.size(); ++i) {
        const std::vector<Word>& zr = space.z_rows[i].z;
        const std::uint32_t c = pivots[i];
        for (std::size_t k = c / 64; k < d; ++k) {
            ++work;
            Word free_bits = zr[k] & ~pivot_mask[k];
            while (free_bits != 0) {
                const std::size_t u = k * 64 + static_cast<std::size_t>(std::countr_zero(free_bits));
                free_bits &= free_bits - 1;
                if (u < n) space.basis[basis_of[u]][c / 64] |= Word{1} << (c % 64);
            }
        }
    }
    for (std::size_t i : zero_rows) space.z_rows.push_back(OutcomeZRow{std::move(z[i].z), z[i].sign});
    return space;
}

}  // namespace vop
