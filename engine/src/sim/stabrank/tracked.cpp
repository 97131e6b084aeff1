// The phase-tracked tableau: the monomial gates move x and k directly; h reads the X-reduced
// stabilisers to decide whether the amplitude at x doubles, halves or turns.
#include "sim/stabrank/tracked.hpp"

#include <bit>

namespace vop {
namespace {

using Word = std::uint64_t;

bool bit_of(const std::vector<Word>& v, std::uint32_t q) { return (v[q / 64] >> (q % 64)) & 1; }
void tracked_flip(std::vector<Word>& v, std::uint32_t q) { v[q / 64] ^= Word{1} << (q % 64); }
void add_phase(TrackedTableau& t, unsigned eighths) { t.phase = static_cast<std::uint8_t>((t.phase + eighths) % 8); }

// The row's X part is exactly the one bit a.
bool x_is_single(const PauliRows& rows, std::size_t p, std::uint32_t a) {
    const std::size_t d = rows.words;
    for (std::size_t k = 0; k < d; ++k) {
        const Word want = k == a / 64 ? Word{1} << (a % 64) : 0;
        if (rows.x_bits[p * d + k] != want) return false;
    }
    return true;
}

// H mixes the amplitude A at x with that of its partner, x with bit a flipped. The partner is
// non-zero exactly when some product of stabilisers has X part a alone, and in reduced form that
// product is the row with pivot a. The rows must describe the state before the gate, so the
// tableau is changed last. The caller has to check a against the qubit count.
void tracked_hadamard(TrackedTableau& t, std::uint32_t a) {
    const std::size_t n = t.tableau.qubits;
    PauliRows rows = tableau_generator_rows(t.tableau, n, 2 * n);
    const XReduction red = pauli_rows_reduce_x(rows);
    std::size_t p = red.rank;
    for (std::size_t m = 0; m < red.rank; ++m) {
        if (red.pivots[m] == a) p = m;
    }
    const bool xa = bit_of(t.reference, a);
    if (p < red.rank && x_is_single(rows, p, a)) {
        const std::size_t d = rows.words;
        unsigned both = 0;
        for (std::size_t k = 0; k < d; ++k) both += std::popcount(rows.z_bits[p * d + k] & t.reference[k]);
        // b is the sign the row gives when it acts on basis state x, leaving out the factor i of a
        // Y.
        const bool b = (rows.signs[p] ^ (both & 1)) != 0;
        const bool za = (rows.z_bits[p * d + a / 64] >> (a % 64)) & 1;
        if (!za) {
            // The amplitude at x halves in power, or vanishes and its partner takes over.
            t.inv_sqrt2_power -= 1;
            // In all four cases bit a ends equal to b and the magnitude grows by sqrt 2. For x_a =
            // 1 and b = 1 the partner is -A, and (-A - A) / sqrt 2 is negative, hence the half
            // turn of 4 eighths.
            if (!xa && b) tracked_flip(t.reference, a);
            if (xa && !b) tracked_flip(t.reference, a);
            if (xa && b) add_phase(t, 4);
        } else {
            // With a Y on a the partner is i or -i times A, so the magnitude stays. For x_a = 0
            // and b = 0 the factor is (1 + i) / sqrt 2, one eighth of a turn.
            static constexpr unsigned turn[2][2] = {{1, 7}, {3, 5}};  // by x_a, then b
            add_phase(t, turn[xa][b]);
        }
    } else {
        // The partner is zero, so A is only divided by sqrt 2, with a minus sign when bit a is 1.
        t.inv_sqrt2_power += 1;
        if (xa) add_phase(t, 4);
    }
    CliffordGate h{CliffordOp::H, a, 0};
    (void)tableau_apply(t.tableau, h);
}

}  // namespace

TableauResult<TrackedTableau> new_tracked_tableau(std::uint32_t n) {
    auto tableau = new_tableau(n);
    if (!tableau) return std::move(tableau).take_error();
    TrackedTableau t;
    t.tableau = std::move(tableau.value());
    t.reference.assign((std::size_t{n} + 63) / 64, 0);
    return t;
}

// Adds one term of size 2^(-m/2) at s sixteenths of a turn. Half a turn is a minus sign, so 8
// signed counters cover 16 directions: s = 11 subtracts 1 from counter 3.
void amplitude_sum_add(AmplitudeSum& sum, std::uint32_t m, std::uint32_t s) {
    s %= 16;
    if (sum.blocks.size() <= m) sum.blocks.resize(std::size_t{m} + 1, std::array<std::int64_t, 8>{});
    std::int64_t& counter = sum.blocks[m][s % 8];
    // Counters wrap: add in unsigned arithmetic.
    const std::uint64_t step = s < 8 ? 1 : ~std::uint64_t{0};
    counter = static_cast<std::int64_t>(static_cast<std::uint64_t>(counter) + step);
}

void amplitude_sum_merge(AmplitudeSum& total, const AmplitudeSum& part) {
    if (total.blocks.size() < part.blocks.size()) total.blocks.resize(part.blocks.size(), std::array<std::int64_t, 8>{});
    for (std::size_t m = 0; m < part.blocks.size(); ++m) {
        for (std::size_t j = 0; j < 8; ++j) {
            total.blocks[m][j] = static_cast<std::int64_t>(static_cast<std::uint64_t>(total.blocks[m][j]) +
                                                           static_cast<std::uint64_t>(part.blocks[m][j]));
        }
    }
}

// H, Sx and Sxdg need the stabilisers from before the gate and update the tableau on their own
// path. The other gates change the tableau first, so a refusal leaves reference and phase as they
// were.
TableauStatus tableau_apply_tracked(TrackedTableau& t, const CliffordGate& gate) {
    const std::uint32_t n = static_cast<std::uint32_t>(t.tableau.qubits);
    const std::uint32_t a = gate.qubit;
    const std::uint32_t b = gate.second;
    switch (gate.op) {
    case CliffordOp::H:
    case CliffordOp::Sx:
    case CliffordOp::Sxdg:
        if (a >= n) return tableau_qubit_out_of_range(a, n);
        if (gate.op == CliffordOp::H) {
            tracked_hadamard(t, a);
        } else {
            // Sx is H S H and Sxdg is H Sdg H, with no phase left over.
            tracked_hadamard(t, a);
            const CliffordGate quarter{gate.op == CliffordOp::Sx ? CliffordOp::S : CliffordOp::Sdg, a, 0};
            (void)tableau_apply_tracked(t, quarter);
            tracked_hadamard(t, a);
        }
        return std::nullopt;
    default: break;
    }
    if (auto refused = tableau_apply(t.tableau, gate)) return refused;
    const bool xa = bit_of(t.reference, a);
    switch (gate.op) {
    case CliffordOp::X: tracked_flip(t.reference, a); break;
    case CliffordOp::Y:
        // Y sends 0 to i times 1 and 1 to -i times 0: 2 eighths, or 2 + 4 = 6.
        add_phase(t, 2 + 4 * xa);
        tracked_flip(t.reference, a);
        break;
    case CliffordOp::Z: add_phase(t, 4 * xa); break;
    case CliffordOp::S: add_phase(t, 2 * xa); break;
    case CliffordOp::Sdg: add_phase(t, 6 * xa); break;
    case CliffordOp::Cx:
        if (xa) tracked_flip(t.reference, b);
        break;
    case CliffordOp::Cy:
        if (xa) {
            add_phase(t, 2 + 4 * bit_of(t.reference, b));
            tracked_flip(t.reference, b);
        }
        break;
    case CliffordOp::Cz: add_phase(t, 4 * (xa && bit_of(t.reference, b))); break;
    case CliffordOp::Swap:
        if (xa != bit_of(t.reference, b)) {
            tracked_flip(t.reference, a);
            tracked_flip(t.reference, b);
        }
        break;
    default: break;
    }
    return std::nullopt;
}

// Multiplies the stabilisers that lead from x to y into one product P. P leaves the state
// unchanged, so the amplitude at y is the one at x times the phase P gives. Lengths are checked
// before any sum is touched, and surplus targets or sums are ignored.
TableauStatus tracked_accumulate_amplitudes(const TrackedTableau& t, std::uint32_t offset,
                                            std::span<const std::vector<std::uint8_t>> targets,
                                            std::span<AmplitudeSum> sums) {
    const std::size_t n = t.tableau.qubits;
    for (const auto& y : targets) {
        if (y.size() != n) return tableau_qubit_out_of_range(static_cast<std::uint32_t>(y.size()), static_cast<std::uint32_t>(n));
    }
    PauliRows rows = tableau_generator_rows(t.tableau, n, 2 * n);
    const XReduction red = pauli_rows_reduce_x(rows);
    const std::size_t d = rows.words;
    const std::size_t pairs = std::min(targets.size(), sums.size());
    // Row 0 of the scratch holds P, row 1 the stabiliser multiplied in.
    PauliRows scratch = pauli_rows_new(2, n);
    std::vector<Word> diff(d, 0);
    for (std::size_t i = 0; i < pairs; ++i) {
        const auto& y = targets[i];
        for (std::size_t k = 0; k < d; ++k) diff[k] = t.reference[k];
        for (std::size_t q = 0; q < n; ++q) {
            if (y[q] & 1) diff[q / 64] ^= Word{1} << (q % 64);
        }
        std::fill(scratch.x_bits.begin(), scratch.x_bits.begin() + static_cast<std::ptrdiff_t>(d), 0);
        std::fill(scratch.z_bits.begin(), scratch.z_bits.begin() + static_cast<std::ptrdiff_t>(d), 0);
        scratch.signs[0] = 0;
        for (std::size_t m = 0; m < red.rank; ++m) {
            const std::uint32_t pivot = red.pivots[m];
            // Testing the unchanged diff relies on fully reduced rows: a pivot column is set in
            // its own row alone, so the pivot bits of diff fix which rows enter P.
            if (!((diff[pivot / 64] >> (pivot % 64)) & 1)) continue;
            for (std::size_t k = 0; k < d; ++k) {
                scratch.x_bits[d + k] = rows.x_bits[m * d + k];
                scratch.z_bits[d + k] = rows.z_bits[m * d + k];
            }
            scratch.signs[1] = rows.signs[m];
            pauli_rows_multiply(scratch, 0, 1);
        }
        bool support = true;
        unsigned a_count = 0;
        unsigned b_count = 0;
        for (std::size_t k = 0; k < d; ++k) {
            // A mismatch away from the pivots means no product leads from x to y, so the amplitude
            // is zero and nothing is added.
            if (scratch.x_bits[k] != diff[k]) support = false;
            a_count += std::popcount(diff[k] & scratch.z_bits[k]);
            b_count += std::popcount(t.reference[k] & scratch.z_bits[k]);
        }
        if (!support) continue;
        // Each Y in P gives i, or 2 eighths; the sign of P and its Zs on set bits of x give 4 when
        // their parity is odd. From x = 0 to y = 1 under +Y with phase 0 this is 2, the factor i.
        const unsigned k8 = (2 * a_count + t.phase + 4 * ((b_count & 1) ^ scratch.signs[0])) % 8;
        // Doubling turns eighths into sixteenths, the unit of offset.
        amplitude_sum_add(sums[i], static_cast<std::uint32_t>(t.inv_sqrt2_power), (2 * k8 + offset) % 16);
    }
    return std::nullopt;
}

}  // namespace vop
