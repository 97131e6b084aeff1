// The state-vector rungs of the equivalence checks: two gate lists on the same n qubits run from
// a fresh state on a sequence of inputs, their outputs compared input by input. A pair whose
// overlap falls below 0.99999999, or whose phase strays from the first pair's by more than 1e-6
// radians, differs. Every distance is taken at the best global phase. The rungs call the lists
// equivalent only within the rounding of doubles (1e-12 an operation): every basis state as
// input ("exact") is a proof, measured in the operator norm, a pair apart by more but within
// the distance the overlap floor allows is "approximately equivalent" and farther "different";
// three random product states ("random") are evidence, apart by more is a difference, and too
// many qubits for the rounding to resolve is "unchecked".
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/amplitudes.hpp"
#include "core/result.hpp"
#include "core/stop.hpp"
#include "equiv/ladder/outcome.hpp"

namespace vop::equiv {

inline constexpr double overlap_floor = 0.99999999;
inline constexpr double phase_tolerance = 1e-6;
inline constexpr double rounding_per_operation = 1e-12;
inline constexpr double most_rounding = 1e-9;
// A random product state carries about 2^-n of any one basis state; the rung runs only while
// the rounding stays below this share of that.
inline constexpr double random_resolution_share = 1e-3;
inline constexpr std::uint64_t random_input_count = 3;
inline constexpr std::uint64_t random_input_seed = 0x2545F4914F6CDD1Dull;

// A preparation run before a gate list, and the label that names it in messages.
struct RungInput {
    std::vector<SvOp> preparation;
    std::string label;
};

// |0...0> with the preparation and then the gates applied; fails on an operation the state
// refuses or above 32 qubits.
// Fails with "cancelled" as soon as `stop_asked` holds, read between gates.
Result<StateVector> run_on_state_vector(std::uint32_t n, std::span<const SvOp> preparation,
                                        std::span<const SvOp> gates, const StopAsked& stop_asked = {});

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

// What the rounding of doubles may leave between two equal lists of `operations` state-vector
// operations in all: 1e-12 each (at least one), at most 1e-9.
double rounding_tolerance(std::uint64_t operations);

// |a - e^(i·phase)·b|, the Euclidean distance of two outputs once b is turned by the phase.
double turned_distance(const StateVector& a, const StateVector& b, double phase);

// The comparison every rung shares, input by input: the overlap floor and the phase test, then
// the distance of the outputs. Ends with the "different" outcome (by `how`) of the first input
// below the floor or off the phase, its distance that of the inputs run so far at the one
// phase that brings them closest; or "unchecked" for a gate the state vector refuses, or
// "unchecked" with the reason "cancelled" once `stop_asked` holds. With the outputs kept, a
// difference that leaves the pair within the distance the overlap floor allows ends nothing:
// it is the witness, and every input runs, so that the distance is measured on them all.
struct InputComparison {
    std::optional<Json> decided;
    std::optional<Json> witness;    // with the outputs kept: the first difference
    double reference = 0.0;         // the first input's phase, radians
    std::vector<double> distances;  // each input's turned distance from the first phase
    std::vector<std::pair<double, double>> overlaps;  // each input's overlap (Re, Im)
    std::vector<StateVector> firsts, seconds;         // the outputs, when kept
};
InputComparison compare_on_inputs(std::uint32_t n, std::span<const SvOp> first, std::span<const SvOp> second,
                                  std::span<const RungInput> inputs, std::string_view how, bool keep_outputs,
                                  const StopAsked& stop_asked = {});

// The rung "exact": every basis state, by increasing index, judged by the operator-norm distance
// at the best global phase: "equivalent" within the rounding tolerance, "approximately
// equivalent" within the distance the overlap floor allows (approximate_distance_limit), past
// that "different", naming the first basis state that shows it.
double approximate_distance_limit();
Json check_on_basis_states(std::uint32_t n, std::span<const SvOp> first, std::span<const SvOp> second,
                           const StopAsked& stop_asked = {});

// The rung "random" on the given inputs, labelled "random product state 1", 2, ...; "unchecked"
// when the rounding of the two lists is not below a thousandth of 2^-n.
Json check_on_random_inputs(std::uint32_t n, std::span<const SvOp> first, std::span<const SvOp> second,
                            std::span<const std::vector<SvOp>> inputs, const StopAsked& stop_asked = {});

// Fills the first "{}" of a template.
std::string fill_count(std::string_view sentence, std::uint64_t count);

}  // namespace vop::equiv
