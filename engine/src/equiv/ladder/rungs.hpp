// The state-vector rungs of the equivalence checks: two gate lists on the same n qubits run from
// a fresh state on a sequence of inputs, their outputs compared input by input. Each pair must
// overlap fully (at least 0.99999999) and every pair must differ by the phase of the first pair
// (within 1e-6 radians). Every basis state as input is a proof ("exact"); three random product
// states are evidence ("random"). The first difference ends the comparison.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/amplitudes.hpp"
#include "core/result.hpp"
#include "equiv/ladder/outcome.hpp"

namespace vop::equiv {

inline constexpr double overlap_floor = 0.99999999;
inline constexpr double phase_tolerance = 1e-6;
inline constexpr std::uint64_t random_input_count = 3;
inline constexpr std::uint64_t random_input_seed = 0x2545F4914F6CDD1Dull;

// A preparation run before a gate list, and the label that names it in messages.
struct RungInput {
    std::vector<SvOp> preparation;
    std::string label;
};

// |0...0> with the preparation and then the gates applied; fails on an operation the state
// refuses or above 32 qubits.
Result<StateVector> run_on_state_vector(std::uint32_t n, std::span<const SvOp> preparation,
                                        std::span<const SvOp> gates);

// The X operations that make |index> from |0...0>, qubit 0 first.
std::vector<SvOp> basis_preparation(std::uint32_t n, std::uint64_t index);

// "0"/"1" per qubit, qubit 0 first: index 1 of 2 qubits is "01".
std::string basis_label(std::uint32_t n, std::uint64_t index);

// Inputs first .. end-1, each one random one-qubit unitary per qubit, three draws a qubit from
// the stream, which advances.
std::vector<std::vector<SvOp>> random_product_inputs(std::uint32_t n, std::uint64_t& stream, std::uint64_t first,
                                                     std::uint64_t end);

// (Re, Im) of the sum over k of conj(b_k) a_k, in index order.
std::pair<double, double> state_overlap(const StateVector& a, const StateVector& b);

// The loop every rung shares: `how` names the rung; `success` is the sentence of an agreement,
// its one placeholder filled with the number of inputs.
Json compare_on_inputs(std::uint32_t n, std::span<const SvOp> first, std::span<const SvOp> second,
                       std::span<const RungInput> inputs, std::string_view how, std::string_view success);

// The rung "exact": every basis state, by increasing index.
Json check_on_basis_states(std::uint32_t n, std::span<const SvOp> first, std::span<const SvOp> second);

// The rung "random" on the given inputs, labelled "random product state 1", 2, ...
Json check_on_random_inputs(std::uint32_t n, std::span<const SvOp> first, std::span<const SvOp> second,
                            std::span<const std::vector<SvOp>> inputs);

// Fills the first "{}" of a template.
std::string fill_count(std::string_view sentence, std::uint64_t count);

}  // namespace vop::equiv
