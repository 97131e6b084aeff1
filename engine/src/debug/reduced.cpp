/*
 * Reduces a pure or mixed state to chosen qubits and reports Bloch vectors, purity, entropy and
 * entanglement as JSON. Both reductions build index groups with trace_index_groups and sum over
 * them in reduce_with, differing only in how one matrix element is read. Matrices are flat and
 * row-major, and the first listed qubit is the most significant bit of a row or column index.
 * check_cut settles the cut before the entanglement functions, which rely on its qubits being
 * distinct and in range.
 */
#include "debug/reduced.hpp"

#include <algorithm>
#include <cmath>

#include "core/linalg.hpp"
#include "core/portable_math.hpp"
#include "catalog/run_method.hpp"

namespace vop::debug {

namespace {

// Caps the eigenproblems at 2^6 = 64 rows. check_cut applies it to the smaller side of a cut,
// mixed_entanglement to the whole state.
constexpr std::uint32_t side_limit = 6;
constexpr double ln2 = 0.6931471805599453;

// The result is in ascending order whatever the order of kept, and kept qubits outside the program
// are ignored.
std::vector<std::uint32_t> complement_of(std::uint32_t n, std::span<const std::uint32_t> kept) {
    std::vector<bool> in(n, false);
    for (std::uint32_t q : kept) {
        if (q < n) in[q] = true;
    }
    std::vector<std::uint32_t> out;
    for (std::uint32_t q = 0; q < n; ++q) {
        if (!in[q]) out.push_back(q);
    }
    return out;
}

void normalise(Matrix& m, std::size_t d) {
    double t = 0.0;
    for (std::size_t r = 0; r < d; ++r) t += m[r * d + r].real();
    // A zero or NaN trace leaves the matrix as it is instead of dividing by it.
    if (!(t > 0.0)) return;
    for (auto& entry : m) entry = {entry.real() / t, entry.imag() / t};
}

// For a Hermitian matrix the sum of squared magnitudes equals the trace of its square: 1 for a
// pure state, 0.5 for a single qubit with 0.5 twice on the diagonal.
double matrix_purity(const Matrix& m) {
    double sum = 0.0;
    for (const auto& entry : m) sum += entry.imag() * entry.imag() + entry.real() * entry.real();
    return sum;
}

// M[r][s] = the sum over l of term(g_r[l], g_s[l]), from zero in ascending l, then normalised.
template <class Term>
Matrix reduce_with(const std::vector<std::vector<std::uint64_t>>& groups, const Term& term) {
    const std::size_t d = groups.size();
    Matrix m(d * d);
    for (std::size_t r = 0; r < d; ++r) {
        for (std::size_t s = 0; s < d; ++s) {
            double re = 0.0;
            double im = 0.0;
            for (std::size_t l = 0; l < groups[r].size(); ++l) {
                // Position l in both groups stands for the same setting of the traced-out qubits,
                // which is what makes this sum a partial trace.
                const std::complex<double> t = term(groups[r][l], groups[s][l]);
                re += t.real();
                im += t.imag();
            }
            m[r * d + s] = {re, im};
        }
    }
    normalise(m, d);
    return m;
}

std::vector<double> eigenvalues(const Matrix& m, std::size_t d) { return hermitian_eigensystem(m, d).values; }

Json cut_json(const std::vector<std::uint32_t>& cut) {
    Json out = Json::array();
    for (std::uint32_t q : cut) out.push_back(q);
    return out;
}

}  // namespace

// Group r lists the full indices whose kept qubits spell r, one for each setting of the others.
// With n = 3 and kept = {2, 0}, qubit 1 is traced out and contributes 0 or 2; r = 1 sets qubit 0,
// so its group is {4, 6}, and r = 2 sets qubit 2, giving {1, 3}. The kept qubits must be distinct
// and below n.
std::vector<std::vector<std::uint64_t>> trace_index_groups(std::uint32_t n, std::span<const std::uint32_t> kept) {
    const std::vector<std::uint32_t> other = complement_of(n, kept);
    const std::size_t k = kept.size();
    const std::size_t j = other.size();
    std::vector<std::uint64_t> other_part(std::size_t{1} << j, 0);
    // These offsets are computed once and shared by all groups, so every group runs through the
    // other qubits in the same order.
    for (std::uint64_t l = 0; l < other_part.size(); ++l) {
        std::uint64_t full = 0;
        for (std::size_t e = 0; e < j; ++e) {
            if ((l >> (j - 1 - e)) & 1) full |= std::uint64_t{1} << (n - 1 - other[e]);
        }
        other_part[l] = full;
    }
    std::vector<std::vector<std::uint64_t>> groups(std::size_t{1} << k);
    for (std::uint64_t r = 0; r < groups.size(); ++r) {
        std::uint64_t base = 0;
        for (std::size_t e = 0; e < k; ++e) {
            if ((r >> (k - 1 - e)) & 1) base |= std::uint64_t{1} << (n - 1 - kept[e]);
        }
        groups[r].reserve(other_part.size());
        // The two parts set disjoint bits, so the or acts as a sum.
        for (std::uint64_t part : other_part) groups[r].push_back(base | part);
    }
    return groups;
}

Matrix reduce_pure(PureView state, std::uint32_t n, std::span<const std::uint32_t> kept) {
    return reduce_with(trace_index_groups(n, kept), [&](std::uint64_t a, std::uint64_t b) {
        // The element is amplitude a times the conjugate of amplitude b, written out in real and
        // imaginary parts.
        return std::complex<double>(state.re[a] * state.re[b] + state.im[a] * state.im[b],
                                    state.im[a] * state.re[b] - state.re[a] * state.im[b]);
    });
}

Matrix reduce_density(const DensityState& rho, std::span<const std::uint32_t> kept) {
    const std::uint64_t dim = std::uint64_t{1} << rho.n;
    return reduce_with(trace_index_groups(rho.n, kept), [&](std::uint64_t a, std::uint64_t b) {
        return std::complex<double>(rho.vec.re[a * dim + b], rho.vec.im[a * dim + b]);
    });
}

Json bloch_entry(std::uint32_t qubit, const Matrix& m) {
    // The upper right entry of a one-qubit matrix is (x - iy) / 2, which gives x and y; z is the
    // difference of the diagonal. Four entries of 0.5 give (1, 0, 0) with length 1. Adding 0.0, or
    // subtracting from it, turns a negative zero into a plain one.
    const double x = 2.0 * m[1].real() + 0.0;
    const double y = 0.0 - 2.0 * m[1].imag();
    const double z = (m[0].real() - m[3].real()) + 0.0;
    Json out = Json::object();
    out["qubit"] = qubit;
    out["x"] = run::json_number(x);
    out["y"] = run::json_number(y);
    out["z"] = run::json_number(z);
    out["length"] = run::json_number(std::sqrt(z * z + (y * y + x * x)));
    out["purity"] = run::json_number(matrix_purity(m));
    out["p1"] = run::json_number(m[3].real());
    return out;
}

Json reduced_entry(std::span<const std::uint32_t> kept, const Matrix& m) {
    const std::size_t d = std::size_t{1} << kept.size();
    Json out = Json::object();
    out["qubits"] = cut_json({kept.begin(), kept.end()});
    Json rows = Json::array();
    for (std::size_t r = 0; r < d; ++r) {
        Json row = Json::array();
        for (std::size_t s = 0; s < d; ++s) {
            // Each entry is written as a pair [real, imaginary].
            row.push_back(Json::array({run::json_number(m[r * d + s].real()), run::json_number(m[r * d + s].imag())}));
        }
        rows.push_back(std::move(row));
    }
    out["matrix"] = std::move(rows);
    out["purity"] = run::json_number(matrix_purity(m));
    const std::vector<double> values = eigenvalues(m, d);
    out["entropy_bits"] = run::json_number(von_neumann_bits(values));
    out["note"] = "row and column indices are the qubits' bits, the first listed qubit the most significant";
    return out;
}

double von_neumann_bits(std::span<const double> values) {
    double sum = 0.0;
    for (double v : values) {
        // Eigenvalues that should be 0 can come out tiny or slightly negative, where the logarithm
        // is useless or undefined. Their terms tend to 0, so they are left out.
        if (v > 1e-12) sum -= v * portable_log(v);
    }
    const double bits = sum / ln2;
    // Rounding residue, and a negative zero, are reported as 0. Two eigenvalues of 0.5 give 1 bit.
    return std::fabs(bits) < 1e-12 ? 0.0 : bits;
}

CutCheck check_cut(const std::optional<std::vector<std::uint32_t>>& cut, std::uint32_t n) {
    std::vector<std::uint32_t> chosen;
    if (!cut) {
        // With fewer than two qubits there is nothing to divide, so the result is neither a cut
        // nor a message.
        if (n < 2) return std::monostate{};
        // The default cut is the first half, rounded down: n = 5 gives {0, 1}.
        for (std::uint32_t q = 0; q < n / 2; ++q) chosen.push_back(q);
    } else {
        chosen = *cut;
        const bool in_range = std::all_of(chosen.begin(), chosen.end(), [n](std::uint32_t q) { return q < n; });
        if (chosen.empty() || chosen.size() >= n || !in_range) {
            return "a cut is some of the program's " + std::to_string(n) + " qubits, not none and not all";
        }
        // Sorting a copy brings repeats together for the test while chosen keeps the caller's
        // order.
        std::vector<std::uint32_t> sorted = chosen;
        std::sort(sorted.begin(), sorted.end());
        if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) return std::string("a cut names each qubit once");
    }
    const std::size_t k = chosen.size();
    // Only the smaller side counts, so a cut of 2 qubits out of 20 passes, while the default cut
    // of 14 qubits, 7 against 7, is refused.
    if (std::min<std::size_t>(k, n - k) > side_limit) {
        return "the entanglement across a cut is computed here when one side has at most " + std::to_string(side_limit) +
               " qubits";
    }
    return chosen;
}

Json pure_entanglement(PureView state, std::uint32_t n, const std::vector<std::uint32_t>& cut) {
    const std::size_t k = cut.size();
    // Both sides of a pure state have the same nonzero eigenvalues, so the smaller one gives the
    // same answer from a smaller matrix. The reply still names the cut as it was asked for.
    const std::vector<std::uint32_t> side = k <= n - k ? cut : complement_of(n, cut);
    const Matrix m = reduce_pure(state, n, side);
    const std::vector<double> values = eigenvalues(m, std::size_t{1} << side.size());
    std::uint64_t rank = 0;
    // The rank counts eigenvalues above the same threshold the entropy uses. A Bell pair cut in
    // two has 0.5 twice: rank 2, entropy 1.
    for (double v : values) rank += v > 1e-12 ? 1 : 0;
    Json out = Json::object();
    out["cut"] = cut_json(cut);
    out["entropy_bits"] = run::json_number(von_neumann_bits(values));
    out["schmidt_rank"] = rank;
    out["note"] =
        "the von Neumann entropy of either side of a pure state, in bits: 0 for a product across the cut, the number "
        "of qubits on the smaller side at most";
    return out;
}

Json mixed_entanglement(const DensityState& rho, const std::vector<std::uint32_t>& cut) {
    Json out = Json::object();
    out["cut"] = cut_json(cut);
    const std::uint32_t n = rho.n;
    // Beyond the limit the reply has the cut and a note but no "log_negativity" key.
    if (n > side_limit) {
        out["note"] = "the negativity of a mixed state takes its whole eigenproblem, computed here to " +
                      std::to_string(side_limit) + " qubits";
        return out;
    }
    std::uint64_t mask = 0;
    // The bits are added, not or-ed, so a repeated qubit would carry into another bit; the cut
    // must name each qubit once.
    for (std::uint32_t c : cut) mask += std::uint64_t{1} << (n - 1 - c);
    const std::uint64_t dim = std::uint64_t{1} << n;
    double t = 0.0;
    for (std::uint64_t i = 0; i < dim; ++i) t += rho.vec.re[i * dim + i];
    Matrix transposed(dim * dim);
    for (std::uint64_t a = 0; a < dim; ++a) {
        for (std::uint64_t b = 0; b < dim; ++b) {
            // The partial transpose swaps the cut's bits between row and column and leaves the
            // rest. With n = 2 and cut {0}, mask is 2, and entry (0, 3) is read from (2, 1). The
            // result is still Hermitian, as the eigenvalue routine needs.
            const std::uint64_t row = (a & ~mask) | (b & mask);
            const std::uint64_t col = (b & ~mask) | (a & mask);
            const std::uint64_t i = row * dim + col;
            transposed[a * dim + b] = {rho.vec.re[i] / t, rho.vec.im[i] / t};
        }
    }
    // The eigenvalues sum to 1 after the division by the trace, so their magnitudes sum to more
    // than 1 only when some are negative. A Bell pair gives 0.5 three times and -0.5 once: s = 2,
    // and the result is 1 bit.
    double s = 0.0;
    for (double v : eigenvalues(transposed, dim)) s += std::fabs(v);
    double l = portable_log(s) / ln2;
    if (std::fabs(l) < 1e-12) l = 0.0;
    out["log_negativity"] = run::json_number(l);
    out["note"] =
        "the logarithmic negativity across the cut, in bits: 0 for a state with a positive partial transpose, which "
        "may still be entangled";
    return out;
}

}  // namespace vop::debug
