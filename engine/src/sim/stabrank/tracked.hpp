// A stabiliser state with its exact phase: the tableau plus one basis string x of the support
// and its amplitude <x|psi> = e^{i pi k/4} 2^{-c/2}, kept exact through every Clifford gate; and
// AmplitudeSum, an exact accumulator of such amplitudes in sixteenths of a turn at powers of
// 1/sqrt(2). Plain values, no threads.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "sim/tableau/tableau.hpp"

namespace vop {

struct TrackedTableau {
    Tableau tableau;
    std::vector<std::uint64_t> reference;  // x, ceil(n / 64) words, qubit q at bit q mod 64
    std::int32_t inv_sqrt2_power = 0;      // c: |<x|psi>| = 2^(-c/2)
    std::uint8_t phase = 0;                // k: arg <x|psi> = pi k / 4, 0 to 7

    friend bool operator==(const TrackedTableau&, const TrackedTableau&) = default;
};

// |0...0> with x = 0, c = 0, k = 0; the tableau's QubitLimit above 32768 qubits.
TableauResult<TrackedTableau> new_tracked_tableau(std::uint32_t n);

// Block m, counter j counts the terms e^{i pi j/8} 2^(-m/2); counters wrap.
struct AmplitudeSum {
    std::vector<std::array<std::int64_t, 8>> blocks;

    friend bool operator==(const AmplitudeSum&, const AmplitudeSum&) = default;
};

// Adds one term e^{i pi s/8} 2^(-m/2), s taken mod 16, lengthening the blocks as needed.
void amplitude_sum_add(AmplitudeSum& sum, std::uint32_t m, std::uint32_t s);

// Adds every counter of `part` into `total` (wrapping), lengthening `total` first.
void amplitude_sum_merge(AmplitudeSum& total, const AmplitudeSum& part);

// Validates as tableau_apply does, changing nothing on a refusal; then updates x, c and k and
// applies the gate.
TableauStatus tableau_apply_tracked(TrackedTableau& tracked, const CliffordGate& gate);

// Adds e^{i pi offset/8} <y|psi> into sums[i] for every target y = targets[i] (one byte per
// qubit) of nonzero amplitude, pairing the lists up to the shorter. A target whose length is not
// n refuses with QubitOutOfRange (its length, n) before anything is added.
TableauStatus tracked_accumulate_amplitudes(const TrackedTableau& tracked, std::uint32_t offset,
                                            std::span<const std::vector<std::uint8_t>> targets,
                                            std::span<AmplitudeSum> sums);

}  // namespace vop
