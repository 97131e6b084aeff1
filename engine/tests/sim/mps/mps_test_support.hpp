// Random dense circuits and the state vector they give, for checking the chain against it.
#pragma once

#include <complex>
#include <cstdint>
#include <vector>

#include "core/splitmix.hpp"
#include "sim/mps/mps.hpp"
#include "sim/statevector/apply.hpp"
#include "sim/statevector/state.hpp"

namespace mps_test {

using vop::mps::Cd;

inline double uniform(std::uint64_t& state) {
    return static_cast<double>(vop::splitmix64_next(state) >> 11) * 0x1.0p-53 - 0.5;
}

// A random unitary of dimension d (the orthonormalised columns of a random matrix), row-major.
inline std::vector<vop::SvComplex> random_unitary(std::size_t d, std::uint64_t& state) {
    std::vector<std::vector<Cd>> columns(d, std::vector<Cd>(d));
    for (auto& column : columns)
        for (Cd& x : column) x = Cd(uniform(state), uniform(state));
    const vop::mps::QrFactors qr = vop::mps::gram_schmidt_qr(columns, d);
    std::vector<vop::SvComplex> m(d * d);
    for (std::size_t row = 0; row < d; ++row)
        for (std::size_t col = 0; col < d; ++col) m[row * d + col] = {qr.q[col][row].real(), qr.q[col][row].imag()};
    return m;
}

// Layers of random one-qubit gates and random two-qubit gates on pairs (neighbours when `local`,
// else any two qubits, either way round).
inline std::vector<vop::SvOp> random_circuit(std::uint32_t n, std::uint32_t depth, bool local, std::uint64_t seed) {
    std::uint64_t state = seed;
    std::vector<vop::SvOp> ops;
    for (std::uint32_t layer = 0; layer < depth; ++layer) {
        for (std::uint32_t q = 0; q < n; ++q) ops.push_back({{q}, random_unitary(2, state)});
        for (std::uint32_t q = layer % 2; q + 1 < n; q += 2) {
            std::uint32_t a = q, b = q + 1;
            if (!local) {
                a = static_cast<std::uint32_t>(vop::splitmix64_next(state) % n);
                b = static_cast<std::uint32_t>(vop::splitmix64_next(state) % (n - 1));
                if (b >= a) ++b;
            }
            ops.push_back({{a, b}, random_unitary(4, state)});
        }
    }
    return ops;
}

inline vop::StateVector dense_state(std::uint32_t n, const std::vector<vop::SvOp>& ops) {
    vop::StateVector state = vop::state_vector_new(n).value();
    for (const vop::SvOp& op : ops) (void)vop::sv_apply_op(state, op);
    return state;
}

// The state vector's amplitude of a basis index, qubit q at bit n - 1 - q.
inline Cd dense_amplitude(const vop::StateVector& state, std::uint64_t index) {
    return Cd(state.re[index], state.im[index]);
}

// Byte q of the basis index in the state vector's order.
inline std::vector<std::uint8_t> bits_of(std::uint64_t index, std::uint32_t n) {
    std::vector<std::uint8_t> bits(n);
    for (std::uint32_t q = 0; q < n; ++q) bits[q] = static_cast<std::uint8_t>((index >> (n - 1 - q)) & 1);
    return bits;
}

}  // namespace mps_test
