// Circuits for the equivalence corpus, made so that the truth of each pair is known by
// construction: random circuits from a fixed stream, the same circuit reordered on disjoint
// qubits, and textbook lowerings.
#pragma once

#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "core/splitmix.hpp"
#include "qasm/library.hpp"

namespace equiv_test {

using vop::qasm::GateKind;
using vop::qasm::Op;

inline std::uint64_t draw(std::uint64_t& stream, std::uint64_t bound) { return vop::splitmix64_next(stream) % bound; }

// `count` gates on n qubits from the kinds h, s, cx (and t and rz at random angles when
// `clifford` is false).
inline std::vector<Op> random_circuit(std::uint32_t n, std::size_t count, bool clifford, std::uint64_t seed) {
    std::uint64_t stream = seed;
    std::vector<Op> out;
    const std::uint64_t kinds = clifford ? 3 : 5;
    while (out.size() < count) {
        const auto q = static_cast<std::uint32_t>(draw(stream, n));
        switch (draw(stream, kinds)) {
            case 0: out.push_back(Op{GateKind::H, {q}, {}}); break;
            case 1: out.push_back(Op{GateKind::S, {q}, {}}); break;
            case 2: {
                if (n < 2) break;
                auto t = static_cast<std::uint32_t>(draw(stream, n - 1));
                if (t >= q) ++t;
                out.push_back(Op{GateKind::Cx, {q, t}, {}});
                break;
            }
            case 3: out.push_back(Op{GateKind::T, {q}, {}}); break;
            default: {
                const double angle = static_cast<double>(draw(stream, 1u << 20)) / (1u << 20) * 6.0 - 3.0;
                out.push_back(Op{GateKind::Rz, {q}, {angle}});
                break;
            }
        }
    }
    return out;
}

inline bool disjoint(const Op& a, const Op& b) {
    for (auto x : a.qubits) {
        for (auto y : b.qubits) {
            if (x == y) return false;
        }
    }
    return true;
}

// The same gates with neighbours on disjoint qubits swapped at random: the same unitary.
inline std::vector<Op> reordered(std::vector<Op> ops, std::uint64_t seed, int passes = 3) {
    std::uint64_t stream = seed;
    for (int pass = 0; pass < passes; ++pass) {
        for (std::size_t i = 0; i + 1 < ops.size(); ++i) {
            if (disjoint(ops[i], ops[i + 1]) && draw(stream, 2) == 0) std::swap(ops[i], ops[i + 1]);
        }
    }
    return ops;
}

// ccx on (a, b, c) in fifteen Clifford+T gates.
inline std::vector<Op> ccx_lowered(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    return {Op{GateKind::H, {c}, {}},     Op{GateKind::Cx, {b, c}, {}}, Op{GateKind::Tdg, {c}, {}},
            Op{GateKind::Cx, {a, c}, {}}, Op{GateKind::T, {c}, {}},     Op{GateKind::Cx, {b, c}, {}},
            Op{GateKind::Tdg, {c}, {}},   Op{GateKind::Cx, {a, c}, {}}, Op{GateKind::T, {b}, {}},
            Op{GateKind::T, {c}, {}},     Op{GateKind::H, {c}, {}},     Op{GateKind::Cx, {a, b}, {}},
            Op{GateKind::T, {a}, {}},     Op{GateKind::Tdg, {b}, {}},   Op{GateKind::Cx, {a, b}, {}}};
}

// The quantum Fourier transform on n qubits, its controlled phases as cp, or written as rz and cx
// when `as_rz_cx`.
inline std::vector<Op> qft(std::uint32_t n, bool as_rz_cx) {
    const double pi = std::numbers::pi;
    std::vector<Op> out;
    for (std::uint32_t j = 0; j < n; ++j) {
        out.push_back(Op{GateKind::H, {j}, {}});
        for (std::uint32_t k = j + 1; k < n; ++k) {
            const double angle = pi / static_cast<double>(std::uint64_t{1} << (k - j));
            if (!as_rz_cx) {
                out.push_back(Op{GateKind::Cp, {k, j}, {angle}});
                continue;
            }
            out.push_back(Op{GateKind::Rz, {k}, {angle / 2}});
            out.push_back(Op{GateKind::Cx, {k, j}, {}});
            out.push_back(Op{GateKind::Rz, {j}, {-angle / 2}});
            out.push_back(Op{GateKind::Cx, {k, j}, {}});
            out.push_back(Op{GateKind::Rz, {j}, {angle / 2}});
        }
    }
    return out;
}

// A ripple-carry adder of two `bits`-bit numbers (x, cx and ccx) on 2 bits + 2 qubits: a carry in,
// a and b interleaved, and a carry out.
inline std::vector<Op> ripple_adder(std::uint32_t bits) {
    std::vector<Op> out;
    auto a = [](std::uint32_t i) { return 2 * i + 1; };
    auto b = [](std::uint32_t i) { return 2 * i + 2; };
    const std::uint32_t carry_out = 2 * bits + 1;
    for (std::uint32_t i = 0; i < bits; i += 3) out.push_back(Op{GateKind::X, {a(i)}, {}});
    auto maj = [&](std::uint32_t c, std::uint32_t x, std::uint32_t y) {
        out.push_back(Op{GateKind::Cx, {y, x}, {}});
        out.push_back(Op{GateKind::Cx, {y, c}, {}});
        out.push_back(Op{GateKind::Ccx, {c, x, y}, {}});
    };
    auto uma = [&](std::uint32_t c, std::uint32_t x, std::uint32_t y) {
        out.push_back(Op{GateKind::Ccx, {c, x, y}, {}});
        out.push_back(Op{GateKind::Cx, {y, c}, {}});
        out.push_back(Op{GateKind::Cx, {c, x}, {}});
    };
    maj(0, b(0), a(0));
    for (std::uint32_t i = 1; i < bits; ++i) maj(a(i - 1), b(i), a(i));
    out.push_back(Op{GateKind::Cx, {a(bits - 1), carry_out}, {}});
    for (std::uint32_t i = bits - 1; i >= 1; --i) uma(a(i - 1), b(i), a(i));
    uma(0, b(0), a(0));
    return out;
}

}  // namespace equiv_test
