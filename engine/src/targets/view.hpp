// The view of a target that the page draws: every qubit placed on the plane from the coupling
// graph alone (hop distances, classical scaling by power iteration, stress majorisation, scaled
// so the shortest coupling is one unit, shifted to the corner, rounded to three decimals), with
// its label, readout error, one-qubit gate error and coherence times, and every coupled pair with
// the gate a compiled program would use there and its error.
#pragma once

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "targets/json_values.hpp"
#include "targets/target.hpp"

namespace vop::targets {

struct Point {
    double x = 0;
    double y = 0;
};

// One position per qubit.
std::vector<Point> layout_qubits(const Target& target);

// A dominant eigenvector of the n × n row-major matrix `b` shifted by `shift`, from `start`, kept
// orthogonal to the unit vector `away` when given; with the eigenvalue estimate (norm less shift).
std::pair<std::vector<double>, double> power_iteration(const std::vector<double>& b, std::size_t n, double shift,
                                                       std::size_t steps, std::vector<double> start,
                                                       const std::vector<double>* away);

// The matrix the layout's classical scaling works on: −½ of the squared layout distances,
// doubly centred (unreachable pairs counted as one more than the longest hop distance).
std::vector<double> doubly_centred_distances(const Target& target);

// {"name", "hash", "qubits", "pairs"}. Never fails: a target the costing refuses still gets its
// positions, with its gate data null.
Json target_spec(const Target& target);

}  // namespace vop::targets
