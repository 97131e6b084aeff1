// The exact classical routes the engine has for one program and their prices, worked out from
// the program's structure without running any of them: stabilizer tableau, cut-rank table,
// matrix product state along the qubits' own order, backward light cone, tensor-network
// contraction of one amplitude, and the dense state vector. A route that cannot be taken is a
// record that does not apply, with the reason; the evaluation itself never fails.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "catalog/run_method.hpp"

namespace vop::shortcuts {

struct RouteCost {
    double memory_bytes = 0.0;
    double log2_work = 0.0;
};

struct Route {
    std::optional<RouteCost> cost;
    std::string why;
    Json figures = Json::object();
    std::string name;
    std::vector<std::string> answers;
    bool applies = false;
};

// The six routes in their fixed order.
std::vector<Route> evaluate_routes(const run::CircuitJob& job, bool thorough);

// Bond logarithms b_0 .. b_n, one per cut, bounded gate by gate by operator Schmidt ranks.
std::vector<double> mps_bond_bound(std::uint32_t n, std::span<const SvOp> ops);

// The rank of the operation's matrix regrouped across a cut; `left` lists the positions of its
// qubits that lie left of the cut.
std::uint64_t operator_schmidt_rank(const SvOp& op, const std::vector<bool>& left);

struct LightCone {
    std::uint64_t width = 0;
    std::uint64_t qubit = 0;
    std::uint64_t gates = 0;
};
LightCone widest_light_cone(std::uint32_t n, std::span<const qasm::Op> ops);

// The output bit string the tensor-network route prices: the same for every call with n.
std::vector<std::uint8_t> probe_bits(std::uint32_t n);

// round(100 x) / 100, halves away from zero.
double round2(double x);

}  // namespace vop::shortcuts
