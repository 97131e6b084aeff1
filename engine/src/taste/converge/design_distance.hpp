// How far apart two designs are by the layout of their gates, not by what they compute: each
// gate reduced to its shape (name and qubit offsets from its first qubit), a design counted by
// its shapes and its pairs of consecutive shapes, and the distance one minus the weighted
// Jaccard similarity of two designs' counts, in [0, 1].
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "qasm/library.hpp"

namespace vop::taste {

// "cx:0,-3": the lower-case name, a colon, each qubit less the first as a signed decimal.
std::string op_shape(const qasm::Op& op);
std::vector<std::string> op_shapes(std::span<const qasm::Op> ops);

// Shape and pair texts ("h:0 cx:0,1") with their counts, sorted by the bytes of the key.
using DesignCounts = std::vector<std::pair<std::string, std::uint64_t>>;

DesignCounts design_counts(std::span<const qasm::Op> ops);
// The distance of two designs already counted: what design_distance gives for their ops.
double counts_distance(const DesignCounts& a, const DesignCounts& b);
double design_distance(std::span<const qasm::Op> a, std::span<const qasm::Op> b);

}  // namespace vop::taste
