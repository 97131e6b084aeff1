/*
 * Derives logical operators by elimination over bits, then finds lightest supports by depth-first
 * branching on the qubits of the first violated check. lightest_logical needs the operators first,
 * because their bits in the syndrome tell a real logical from a support that merely violates
 * nothing. It runs one LogicalSearch over the orbits in turn, so each root starts from the best
 * weight found so far. lightest_error grows from the empty support against a given syndrome. Both
 * searches undo every step on return and share TriedQubits, whose marks must be released in
 * reverse order.
 */
#include "qec/search/logicals.hpp"

#include <algorithm>
#include <bit>
#include <stdexcept>

namespace vop::qec {

// Each column of G's echelon form without a pivot yields one vector of even overlap with G; it is
// kept only if it is independent of F's rows and of the vectors kept before it.
Supports logical_operators(const Supports& F, const Supports& G, std::uint64_t n) {
    Echelon f = echelon_of(F, n);
    const Echelon g = echelon_of(G, n);
    std::vector<std::uint8_t> pivot(n, 0);
    for (std::uint64_t p : g.pivots) {
        if (p < n) pivot[p] = 1;
    }
    Supports out;
    for (std::uint64_t c = 0; c < n; ++c) {
        if (pivot[c]) continue;
        BitRow row(f.words, 0);
        row[c / 64] |= std::uint64_t{1} << (c % 64);
        // Adds the pivot qubits that make the overlap with each row even, which needs each pivot
        // column to be clear in the other rows. With the single row {0, 1, 2} and pivot 0, column
        // 1 gives {0, 1} and column 2 gives {0, 2}.
        for (std::size_t i = 0; i < g.rows.size(); ++i) {
            if ((g.rows[i][c / 64] >> (c % 64)) & 1) row[g.pivots[i] / 64] |= std::uint64_t{1} << (g.pivots[i] % 64);
        }
        if (gf2_reduce(f, row)) out.push_back(support_of(row, n));
    }
    return out;
}

namespace {

// The qubits a branch has already tried: each set of qubits is reached by one order of growth
// only, since a node's later children and all their descendants leave its tried qubits out.
class TriedQubits {
public:
    explicit TriedQubits(std::uint64_t n) : blocked_(n, 0) {}
    bool blocked(std::uint64_t q) const { return blocked_[q] != 0; }
    std::size_t mark() const { return noted_.size(); }
    void note(std::uint64_t q) {
        ++blocked_[q];
        noted_.push_back(q);
    }
    // Frees the qubits noted since `mark`.
    void release(std::size_t from) {
        for (std::size_t i = from; i < noted_.size(); ++i) --blocked_[noted_[i]];
        noted_.resize(from);
    }

private:
    std::vector<std::uint32_t> blocked_;
    std::vector<std::uint64_t> noted_;
};

// The working state of one `lightest_logical` run. Syndromes are bit rows of m + k bits: the
// members of F a support violates, then the logical operators it anticommutes with.
class LogicalSearch {
public:
    LogicalSearch(const Supports& members, const Supports& logicals, std::uint64_t n, std::uint64_t bound)
        : members_(members), m_(members.size()), W_(words_for(members.size() + logicals.size())),
          columns_(n * W_, 0), low_(W_, 0), allowed_(n, 1), in_support_(n, 0), tried_(n),
          stack_((std::min(bound, n) + 2) * W_, 0), best_(bound + 1) {
        std::vector<std::uint64_t> degree(n, 0);
        for (std::uint64_t c = 0; c < m_; ++c) {
            for (std::uint64_t q : members[c]) {
                // XOR makes a qubit listed twice in a member cancel; the degree still counts both,
                // which only loosens the pruning.
                columns_[q * W_ + c / 64] ^= std::uint64_t{1} << (c % 64);
                ++degree[q];
            }
        }
        for (std::uint64_t j = 0; j < logicals.size(); ++j) {
            const std::uint64_t bit = m_ + j;
            for (std::uint64_t q : logicals[j]) columns_[q * W_ + bit / 64] ^= std::uint64_t{1} << (bit % 64);
        }
        // The most violated members that one added qubit can clear.
        cap_ = std::max<std::uint64_t>(1, degree.empty() ? 0 : *std::max_element(degree.begin(), degree.end()));
        for (std::uint64_t b = 0; b < m_; ++b) low_[b / 64] |= std::uint64_t{1} << (b % 64);
    }

    // Searches the supports containing the orbit's first qubit; level 1 of the stack starts as
    // that qubit's own column.
    void search_orbit(const Support& orbit) {
        const std::uint64_t r = orbit.front();
        in_support_[r] = 1;
        support_.assign(1, r);
        std::copy_n(columns_.begin() + static_cast<std::ptrdiff_t>(r * W_), W_, stack_.begin() + static_cast<std::ptrdiff_t>(W_));
        grow(1);
        in_support_[r] = 0;
        // A symmetry carries any logical touching this orbit to one of equal weight through the
        // root, so later roots can leave the whole orbit out. This holds only if the orbits come
        // from symmetries of the code.
        for (std::uint64_t q : orbit) allowed_[q] = 0;
    }

    std::uint64_t best() const { return best_; }
    const Support& witness() const { return witness_; }
    std::uint64_t nodes() const { return nodes_; }

private:
    // The node whose syndrome is at stack level len.
    void grow(std::uint64_t len) {
        ++nodes_;
        const std::uint64_t* syn = &stack_[len * W_];
        std::uint64_t violated = 0;
        std::uint64_t first = UINT64_MAX;
        bool logical = false;
        for (std::uint64_t w = 0; w < W_; ++w) {
            const std::uint64_t lo = syn[w] & low_[w];
            if (lo != 0 && first == UINT64_MAX) first = w * 64 + static_cast<std::uint64_t>(std::countr_zero(lo));
            violated += static_cast<std::uint64_t>(std::popcount(lo));
            // A sum of members of G overlaps each logical operator evenly, so one odd overlap
            // proves the support is not such a sum.
            logical = logical || (syn[w] & ~low_[w]) != 0;
        }
        // A support that violates nothing is not grown: if a larger one were a logical, either
        // this part or the remainder would be a lighter one.
        if (violated == 0) {
            if (logical && len < best_) {
                best_ = len;
                witness_ = support_;
            }
            return;
        }
        if (len + 1 >= best_) return;
        // At most best_ - len - 1 more qubits can still improve the result, at least one after the
        // test above. With best_ = 5, len = 2 and cap_ = 3, two qubits clear at most 6 members, so
        // 7 violated ones end the branch.
        if (violated > (best_ - len - 1) * cap_) return;
        if (first == UINT64_MAX) throw std::logic_error("a violated check");
        const std::size_t noted_from = tried_.mark();
        std::uint64_t* child = &stack_[(len + 1) * W_];
        // Any completion must contain another qubit of this violated member, so branching over its
        // qubits alone misses nothing.
        for (std::uint64_t q : members_[first]) {
            if (!allowed_[q] || in_support_[q] || tried_.blocked(q)) continue;
            const std::uint64_t* col = &columns_[q * W_];
            for (std::uint64_t w = 0; w < W_; ++w) child[w] = syn[w] ^ col[w];
            in_support_[q] = 1;
            support_.push_back(q);
            grow(len + 1);
            support_.pop_back();
            in_support_[q] = 0;
            // Noted only after its own branch is done, so that later siblings leave q out but q's
            // descendants were not affected.
            tried_.note(q);
            // The branch just left may have lowered best_, and the remaining siblings have the
            // same weight len + 1.
            if (len + 1 >= best_) break;
        }
        tried_.release(noted_from);
    }

    const Supports& members_;
    std::uint64_t m_;
    std::uint64_t W_;
    std::vector<std::uint64_t> columns_;
    std::vector<std::uint64_t> low_;
    std::vector<std::uint8_t> allowed_;
    std::vector<std::uint8_t> in_support_;
    TriedQubits tried_;
    // One syndrome of W_ words per support size; never resized, so the pointers held across the
    // recursion stay valid.
    std::vector<std::uint64_t> stack_;
    Support support_;
    Support witness_;
    std::uint64_t cap_ = 1;
    std::uint64_t best_;
    std::uint64_t nodes_ = 0;
};

}  // namespace

LightestLogical lightest_logical(const Supports& F, const Supports& G, std::uint64_t n, std::uint64_t bound,
                                 const std::vector<Support>& orbits) {
    const Supports logicals = logical_operators(F, G, n);
    LightestLogical out;
    if (logicals.empty()) return out;
    LogicalSearch search(F, logicals, n, bound);
    for (const Support& orbit : orbits) {
        if (!orbit.empty()) search.search_orbit(orbit);
    }
    out.nodes = search.nodes();
    if (search.best() <= bound) {
        out.distance = search.best();
        out.no_logical_below = search.best();
        out.witness = search.witness();
        std::sort(out.witness.begin(), out.witness.end());
    } else {
        out.no_logical_below = bound + 1;
    }
    return out;
}

namespace {

// Keeps one syndrome and its count of violated checks, changed in place by flip, instead of a
// syndrome per level.
class ErrorSearch {
public:
    ErrorSearch(const Supports& checks, std::uint64_t n, const Bits& syndrome, std::uint64_t max_weight)
        : checks_(checks), checks_of_(n), syndrome_(checks.size(), 0), in_support_(n, 0), tried_(n),
          best_(max_weight + 1) {
        for (std::uint64_t c = 0; c < checks.size(); ++c) {
            for (std::uint64_t q : checks[c]) checks_of_[q].push_back(c);
        }
        for (const auto& list : checks_of_) cap_ = std::max<std::uint64_t>(cap_, list.size());
        for (std::uint64_t c = 0; c < checks.size() && c < syndrome.size(); ++c) {
            // Stored as 0 or 1 whatever the input byte, since flip toggles the lowest bit and the
            // count adds these values.
            syndrome_[c] = syndrome[c] != 0;
            violated_ += syndrome_[c];
        }
    }

    // With an all-zero syndrome the first call records the empty support at weight 0.
    void grow(std::uint64_t len) {
        if (violated_ == 0) {
            if (len < best_) {
                best_ = len;
                best_support_ = support_;
            }
            return;
        }
        if (len + 1 >= best_ || violated_ > (best_ - len - 1) * cap_) return;
        // violated_ is not zero here, so the scan stops at a check, and any solution must flip
        // another of its qubits.
        std::uint64_t c = 0;
        while (syndrome_[c] == 0) ++c;
        const std::size_t noted_from = tried_.mark();
        for (std::uint64_t q : checks_[c]) {
            if (in_support_[q] || tried_.blocked(q)) continue;
            in_support_[q] = 1;
            flip(q);
            support_.push_back(q);
            grow(len + 1);
            support_.pop_back();
            // A second flip of the same qubit restores both the syndrome and the count.
            flip(q);
            in_support_[q] = 0;
            tried_.note(q);
        }
        tried_.release(noted_from);
    }

    std::optional<Support> result(std::uint64_t max_weight) const {
        // best_ still at its starting value means no support was recorded.
        if (best_ == max_weight + 1) return std::nullopt;
        Support out = best_support_;
        std::sort(out.begin(), out.end());
        return out;
    }

private:
    void flip(std::uint64_t q) {
        for (std::uint64_t c : checks_of_[q]) {
            syndrome_[c] ^= 1;
            violated_ = syndrome_[c] ? violated_ + 1 : violated_ - 1;
        }
    }

    const Supports& checks_;
    std::vector<std::vector<std::uint64_t>> checks_of_;
    std::vector<std::uint8_t> syndrome_;
    std::vector<std::uint8_t> in_support_;
    TriedQubits tried_;
    Support support_;
    Support best_support_;
    std::uint64_t cap_ = 1;
    std::uint64_t violated_ = 0;
    std::uint64_t best_;
};

}  // namespace

std::optional<Support> lightest_error(const Supports& checks, std::uint64_t n, const Bits& syndrome,
                                      std::uint64_t max_weight) {
    ErrorSearch search(checks, n, syndrome, max_weight);
    search.grow(0);
    return search.result(max_weight);
}

}  // namespace vop::qec
