/*
 * Turns a circuit on the all-zero input and a wanted output bit string into tensors joined by
 * shared index ids. tn_build keeps the current index of each qubit in `wire`: input vectors start
 * the wires, each gate takes the current index and leaves a new one, and output vectors close
 * them. A multi-qubit gate first passes through a loop where diagonal_at finds a qubit to split
 * off and shrink takes it out of the matrix. Gates are checked as they are reached, so a bad one
 * discards the network built so far.
 */
#include "sim/tn/network.hpp"

#include <algorithm>

namespace vop::tn {

std::string tn_error_text(const TnError& error) {
    if (const auto* bad = std::get_if<BadGate>(&error)) return "BadGate(" + std::to_string(bad->position) + ")";
    if (std::holds_alternative<BadOutput>(error)) return "BadOutput";
    return "PlanMismatch";
}

namespace {

struct Builder {
    TensorNetwork net;

    // dims and coords must grow together, because the returned id indexes both.
    std::uint32_t new_index(double x, double y) {
        net.dims.push_back(2);
        net.coords.emplace_back(x, y);
        return static_cast<std::uint32_t>(net.dims.size() - 1);
    }
};

bool gate_ok(std::uint32_t qubits, const SvOp& gate) {
    const std::size_t k = gate.qubits.size();
    if (k == 0 || k >= 32) return false;
    for (std::size_t i = 0; i < k; ++i) {
        if (gate.qubits[i] >= qubits) return false;
        for (std::size_t j = 0; j < i; ++j)
            if (gate.qubits[j] == gate.qubits[i]) return false;
    }
    // 4^k entries, k below 32, so the shift stays inside 64 bits.
    return gate.matrix.size() == (std::uint64_t{1} << (2 * k));
}

// M laid out as [links, row bits of R, column bits of R]: is it diagonal in position j?
bool diagonal_at(const std::vector<Cd>& m, std::size_t r, std::size_t j) {
    // Position 0 is the most significant bit. For r = 2 and j = 0 the column bit is 2 and the row
    // bit is 8.
    const std::uint64_t col_bit = std::uint64_t{1} << (r - 1 - j);
    const std::uint64_t row_bit = col_bit << r;
    for (std::uint64_t t = 0; t < m.size(); ++t) {
        // Link bits lie above both bits and are not looked at, so the test must hold for every
        // link value. It is exact: a tiny rounding residue keeps the qubit in the core.
        if (((t & row_bit) != 0) != ((t & col_bit) != 0) && !tn_is_zero(m[t])) return false;
    }
    return true;
}

// Splits off position j: per link combination the block of bit 0, then of bit 1.
std::vector<Cd> shrink(const std::vector<Cd>& m, std::size_t r, std::size_t j) {
    const std::uint64_t square = std::uint64_t{1} << (2 * r);
    const std::uint64_t links = m.size() / square;
    std::vector<Cd> out;
    // A split doubles the link combinations and quarters each block, so the data halves.
    out.reserve(m.size() / 2);
    const std::size_t rest = r - 1;
    for (std::uint64_t link = 0; link < links; ++link)
        for (std::uint64_t v = 0; v < 2; ++v)
            for (std::uint64_t row = 0; row < (std::uint64_t{1} << rest); ++row)
                for (std::uint64_t col = 0; col < (std::uint64_t{1} << rest); ++col) {
                    // Put v back at the removed bit of both row and column.
                    const auto widen = [&](std::uint64_t x) {
                        const std::uint64_t low_bits = r - 1 - j;
                        const std::uint64_t low = x & ((std::uint64_t{1} << low_bits) - 1);
                        // With r = 3, j = 1, v = 1 and x = binary 10, one low bit is kept apart,
                        // and the result is binary 110.
                        return ((x >> low_bits) << (low_bits + 1)) | (v << low_bits) | low;
                    };
                    const std::uint64_t full_row = widen(row), full_col = widen(col);
                    // Entries whose row and column bits differ at j are dropped, which loses
                    // nothing only because diagonal_at has found them zero.
                    out.push_back(m[link * square + (full_row << r) + full_col]);
                }
    return out;
}

}  // namespace

ValueOr<TensorNetwork, TnError> tn_build(std::uint32_t qubits, std::span<const SvOp> gates,
                                         std::span<const std::uint8_t> bits) {
    if (bits.size() != qubits || std::any_of(bits.begin(), bits.end(), [](std::uint8_t b) { return b > 1; })) {
        return TnError{BadOutput{}};
    }
    Builder b;
    std::vector<std::uint32_t> wire(qubits);
    for (std::uint32_t q = 0; q < qubits; ++q) {
        wire[q] = b.new_index(q, -1.0);
        b.net.tensors.push_back({{wire[q]}, {Cd(1, 0), Cd(0, 0)}});
    }
    for (std::uint64_t p = 0; p < gates.size(); ++p) {
        const SvOp& gate = gates[p];
        if (!gate_ok(qubits, gate)) return TnError{BadGate{p}};
        const double time = static_cast<double>(p);
        std::vector<Cd> m;
        m.reserve(gate.matrix.size());
        for (const SvComplex& c : gate.matrix) m.emplace_back(c.re, c.im);
        if (gate.qubits.size() == 1) {
            const std::uint32_t q = gate.qubits[0];
            const std::uint32_t out = b.new_index(q, time);
            // The output leg comes first because the matrix is stored row by row and the first leg
            // is the most significant.
            b.net.tensors.push_back({{out, wire[q]}, std::move(m)});
            wire[q] = out;
            continue;
        }
        double mean = 0.0;
        for (std::uint32_t q : gate.qubits) mean += static_cast<double>(q);
        mean /= static_cast<double>(gate.qubits.size());
        std::vector<std::uint32_t> rest(gate.qubits.begin(), gate.qubits.end());
        std::vector<std::uint32_t> links;
        // At least one qubit stays in the core. A controlled NOT gives up its control and leaves
        // the legs {link, target out, target in}: the identity for link 0, the flip for link 1.
        while (rest.size() >= 2) {
            std::size_t j = 0;
            while (j < rest.size() && !diagonal_at(m, rest.size(), j)) ++j;
            if (j == rest.size()) break;
            const std::uint32_t q = rest[j];
            const std::uint32_t link = b.new_index(mean, time);
            const std::uint32_t out = b.new_index(q, time);
            // Only entries 000 and 111 are one, which forces the three legs to agree.
            std::vector<Cd> copy(8, Cd(0, 0));
            copy[0] = copy[7] = Cd(1, 0);
            b.net.tensors.push_back({{out, wire[q], link}, std::move(copy)});
            wire[q] = out;
            // Must run before the erase below, since j and the size still describe the old matrix.
            m = shrink(m, rest.size(), j);
            links.push_back(link);
            rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(j));
        }
        // Leg order has to match the layout shrink leaves: links in the order split off, then row
        // bits, then column bits.
        std::vector<std::uint32_t> legs = links;
        std::vector<std::uint32_t> outs;
        for (std::uint32_t q : rest) outs.push_back(b.new_index(q, time));
        legs.insert(legs.end(), outs.begin(), outs.end());
        // `wire` still holds the incoming indices here; it moves on to the new ones only after the
        // tensor is stored.
        for (std::uint32_t q : rest) legs.push_back(wire[q]);
        b.net.tensors.push_back({std::move(legs), std::move(m)});
        for (std::size_t i = 0; i < rest.size(); ++i) wire[rest[i]] = outs[i];
    }
    for (std::uint32_t q = 0; q < qubits; ++q) {
        b.net.tensors.push_back({{wire[q]}, bits[q] == 0 ? std::vector<Cd>{Cd(1, 0), Cd(0, 0)}
                                                         : std::vector<Cd>{Cd(0, 0), Cd(1, 0)}});
    }
    return std::move(b.net);
}

}  // namespace vop::tn
