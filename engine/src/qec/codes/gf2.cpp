/*
 * Turns supports into bit rows and reduces them over GF(2), which yields a code's ranks, its k and
 * the basis for membership tests. echelon_of feeds row_of's output to gf2_reduce one support at a
 * time, and in_row_space reduces a candidate against the finished basis. Both rely on that basis
 * staying fully reduced.
 */
#include "qec/codes/gf2.hpp"

#include <algorithm>
#include <bit>
#include <stdexcept>

namespace vop::qec {

std::uint64_t words_for(std::uint64_t bits) { return bits == 0 ? 1 : (bits + 63) / 64; }

BitRow row_of(std::span<const std::uint64_t> support, std::uint64_t words) {
    BitRow row(words, 0);
    for (std::uint64_t q : support) {
        if (q / 64 >= words) throw std::logic_error("a qubit index beyond its bit row");
        row[q / 64] ^= std::uint64_t{1} << (q % 64);
    }
    return row;
}

Support support_of(const BitRow& row, std::uint64_t bits) {
    Support out;
    for (std::uint64_t w = 0; w < row.size(); ++w) {
        std::uint64_t word = row[w];
        while (word != 0) {
            const std::uint64_t q = w * 64 + static_cast<std::uint64_t>(std::countr_zero(word));
            if (q < bits) out.push_back(q);
            // Clears the lowest set bit, so the loop runs once per set bit: 1100 & 1011 = 1000.
            word &= word - 1;
        }
    }
    return out;
}

namespace {

bool has_bit(const BitRow& row, std::uint64_t bit) {
    return bit / 64 < row.size() && ((row[bit / 64] >> (bit % 64)) & 1) != 0;
}

void xor_into(BitRow& into, const BitRow& from) {
    const std::size_t w = std::min(into.size(), from.size());
    for (std::size_t i = 0; i < w; ++i) into[i] ^= from[i];
}

}  // namespace

// Clears the existing pivots from a copy; nothing is left exactly when the row depends on the
// basis. One pass is enough, as no basis row holds another's pivot. With {0, 1} at pivot 0,
// inserting {0, 2} leaves {1, 2} at pivot 1, and the old row becomes {0, 2}.
bool gf2_reduce(Echelon& basis, std::span<const std::uint64_t> row) {
    BitRow copy(row.begin(), row.end());
    for (std::size_t i = 0; i < basis.rows.size(); ++i) {
        if (basis.pivots[i] / 64 >= copy.size()) throw std::logic_error("a basis row wider than the row inserted");
        if (has_bit(copy, basis.pivots[i])) xor_into(copy, basis.rows[i]);
    }
    std::size_t w = 0;
    while (w < copy.size() && copy[w] == 0) ++w;
    if (w == copy.size()) return false;
    const std::uint64_t pivot = w * 64 + static_cast<std::uint64_t>(std::countr_zero(copy[w]));
    // The copy holds no older pivot, so this removes the new one from the older rows without
    // disturbing theirs.
    for (BitRow& r : basis.rows) {
        if (has_bit(r, pivot)) xor_into(r, copy);
    }
    basis.rows.push_back(std::move(copy));
    basis.pivots.push_back(pivot);
    return true;
}

Echelon echelon_of(const Supports& supports, std::uint64_t n) {
    Echelon e;
    e.words = words_for(n);
    for (const Support& s : supports) gf2_reduce(e, row_of(s, e.words));
    return e;
}

// An empty list gives a zero row, which counts as inside.
bool in_row_space(const Echelon& echelon, std::span<const std::uint64_t> qubits) {
    BitRow row = row_of(qubits, echelon.words);
    for (std::size_t i = 0; i < echelon.rows.size(); ++i) {
        if (has_bit(row, echelon.pivots[i])) xor_into(row, echelon.rows[i]);
    }
    return std::all_of(row.begin(), row.end(), [](std::uint64_t w) { return w == 0; });
}

Bits syndrome_of(const Supports& supports, const Bits& error) {
    Bits out;
    out.reserve(supports.size());
    for (const Support& s : supports) {
        std::uint8_t parity = 0;
        for (std::uint64_t q : s) {
            if (q >= error.size()) throw std::logic_error("a qubit index beyond the error");
            parity ^= error[q];
        }
        out.push_back(parity & 1);
    }
    return out;
}

Code make_code(std::string label, std::uint64_t n, Supports checks, Supports stabs) {
    Code code;
    // Both ranks must be taken before the lists are moved into the code.
    code.stab_echelon = echelon_of(stabs, n);
    const std::uint64_t check_rank = echelon_of(checks, n).rows.size();
    const std::uint64_t stab_rank = code.stab_echelon.rows.size();
    code.name = std::move(label);
    code.checks = std::move(checks);
    code.stabs = std::move(stabs);
    code.n = n;
    // Ranks, not list lengths, so dependent checks do not lower k: toric size 2 has rank 3 from
    // each list of four, and 8 - 3 - 3 = 2. The comparison keeps the unsigned subtraction from
    // wrapping.
    code.k = n >= check_rank + stab_rank ? n - check_rank - stab_rank : 0;
    return code;
}

// A repeated index counts once here, where make_code alone would cancel it: {4, 1, 4} becomes {1,
// 4}.
Code code_from_supports(std::string label, std::uint64_t n, Supports checks, Supports stabs) {
    for (Supports* list : {&checks, &stabs}) {
        for (Support& s : *list) {
            std::sort(s.begin(), s.end());
            s.erase(std::unique(s.begin(), s.end()), s.end());
        }
    }
    return make_code(std::move(label), n, std::move(checks), std::move(stabs));
}

}  // namespace vop::qec
