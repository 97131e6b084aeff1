// Shared pieces of the state-vector tests: reproducible random states and operations, a plain
// reference application, and bit-for-bit comparison of amplitudes.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "core/bits.hpp"
#include "sim/statevector/state.hpp"

namespace sv_test {

// A linear congruential generator modulo 2^64, which unsigned overflow supplies. It is spelled out
// here because the standard library's distributions may give other values on other platforms.
struct Lcg {
    std::uint64_t s;
    explicit Lcg(std::uint64_t seed) : s(seed) {}
    std::uint64_t next() {
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        // With a power-of-two modulus the low bits repeat after short periods, so they are
        // dropped. The 53 bits left convert to double exactly.
        return s >> 11;
    }
    double uniform() { return static_cast<double>(next()) * 0x1p-53 - 0.5; }  // [-0.5, 0.5)
    // n must not be zero, as the remainder would be undefined.
    std::uint32_t below(std::uint32_t n) { return static_cast<std::uint32_t>(next() % n); }
};

// The state is not normalised: each part has variance 1/12, so the squared norm is about 2^n / 6.
// Tests must compare against that norm, not against 1.
inline vop::StateVector random_state(std::uint32_t n, std::uint64_t seed) {
    vop::StateVector s = std::move(vop::state_vector_new(n).value());
    Lcg g(seed);
    for (std::size_t i = 0; i < s.re.size(); ++i) {
        s.re[i] = g.uniform();
        s.im[i] = g.uniform();
    }
    return s;
}

// k distinct qubits below n in random order, and a random matrix scaled to keep norms bounded.
inline vop::SvOp random_op(std::uint32_t n, std::uint32_t k, Lcg& g, bool diagonal = false) {
    vop::SvOp op;
    // Repeated qubits are drawn again, so k must not exceed n or this loop never ends.
    while (op.qubits.size() < k) {
        const std::uint32_t q = g.below(n);
        bool seen = false;
        for (std::uint32_t p : op.qubits) seen = seen || p == q;
        if (!seen) op.qubits.push_back(q);
    }
    const std::uint64_t dim = std::uint64_t{1} << k;
    op.matrix.resize(dim * dim);
    for (std::uint64_t r = 0; r < dim; ++r) {
        for (std::uint64_t c = 0; c < dim; ++c) {
            if (diagonal && r != c) continue;
            // Each part lies within 1/dim of zero. Braces evaluate left to right, which fixes the
            // order of the two draws.
            op.matrix[r * dim + c] = {g.uniform() * 2.0 / static_cast<double>(dim), g.uniform() * 2.0 / static_cast<double>(dim)};
        }
    }
    return op;
}

// a'[r] = sum_c M[r][c] a[c], straight from the definition.
inline void reference_apply(vop::StateVector& s, const vop::SvOp& op) {
    const std::uint32_t n = s.n;
    const std::size_t k = op.qubits.size();
    const std::uint64_t dim = std::uint64_t{1} << k;
    std::uint64_t mask = 0;
    for (std::uint32_t q : op.qubits) mask |= std::uint64_t{1} << (n - 1 - q);
    // Spreads the bits of matrix index j over the op's qubits, the first listed taking the highest
    // bit. With n = 3 and qubits {2, 0}, j = 0b10 sets qubit 2, which is bit 0 of the index.
    auto member = [&](std::uint64_t base, std::uint64_t j) {
        std::uint64_t i = base;
        for (std::size_t t = 0; t < k; ++t) {
            if ((j >> (k - 1 - t)) & 1) i |= std::uint64_t{1} << (n - 1 - op.qubits[t]);
        }
        return i;
    };
    std::vector<double> ar(dim), ai(dim);
    for (std::uint64_t base = 0; base < s.re.size(); ++base) {
        // Only indices with all the op's bits clear start a group, so each group of dim amplitudes
        // is transformed once.
        if (base & mask) continue;
        // The old amplitudes are copied out first, since every row needs all of them and the
        // writes below overwrite them in place.
        for (std::uint64_t c = 0; c < dim; ++c) {
            ar[c] = s.re[member(base, c)];
            ai[c] = s.im[member(base, c)];
        }
        for (std::uint64_t r = 0; r < dim; ++r) {
            double re = 0.0, im = 0.0;
            for (std::uint64_t c = 0; c < dim; ++c) {
                const vop::SvComplex m = op.matrix[r * dim + c];
                re += m.re * ar[c] - m.im * ai[c];
                im += m.im * ar[c] + m.re * ai[c];
            }
            s.re[member(base, r)] = re;
            s.im[member(base, r)] = im;
        }
    }
}

// Comparing bits tells -0.0 from 0.0. Only the first difference is reported, to keep large states
// from flooding the log.
inline void expect_same_bits(const vop::StateVector& a, const vop::StateVector& b) {
    ASSERT_EQ(a.re.size(), b.re.size());
    for (std::size_t i = 0; i < a.re.size(); ++i) {
        if (vop::double_bits(a.re[i]) != vop::double_bits(b.re[i]) || vop::double_bits(a.im[i]) != vop::double_bits(b.im[i])) {
            ADD_FAILURE() << "amplitude " << i << " differs: " << a.re[i] << "+" << a.im[i] << "i vs " << b.re[i] << "+"
                          << b.im[i] << "i";
            return;
        }
    }
}

// The tolerance is absolute and applies to the real and imaginary parts separately.
inline void expect_near(const vop::StateVector& a, const vop::StateVector& b, double tolerance = 1e-12) {
    ASSERT_EQ(a.re.size(), b.re.size());
    for (std::size_t i = 0; i < a.re.size(); ++i) {
        if (std::abs(a.re[i] - b.re[i]) > tolerance || std::abs(a.im[i] - b.im[i]) > tolerance) {
            ADD_FAILURE() << "amplitude " << i << " differs: " << a.re[i] << "+" << a.im[i] << "i vs " << b.re[i] << "+"
                          << b.im[i] << "i";
            return;
        }
    }
}

}  // namespace sv_test
