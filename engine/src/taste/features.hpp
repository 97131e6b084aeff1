// The ten numbers the taste model measures on a program: its size, depth, two-qubit and T gates
// (as ln(1 + count)), the modelled error, the length and comments of its text, the kinds of gate
// and how much it repeats adjacent gate pairs. Keys in byte order; never fails.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "qasm/elab/program.hpp"

namespace vop::taste {

// Looked up by the feature table's names without building a string.
using FeatureMap = std::map<std::string, double, std::less<>>;

// The ten values by name, for callers that keep them in an order of their own: what
// `program_features` puts in its map, without the map.
struct FeatureValues {
    double gates = 0.0;
    double two_qubit = 0.0;
    double depth = 0.0;
    double two_qubit_depth = 0.0;
    double t_count = 0.0;
    double error = -0.0;
    double statements = 0.0;
    double kinds = 0.0;
    double repetition = 0.0;
    double comments = 0.0;
};

// `text` must be the text `program` was read from: it gives the line counts.
FeatureValues program_feature_values(std::string_view text, const qasm::Program& program);
FeatureMap program_features(std::string_view text, const qasm::Program& program);

}  // namespace vop::taste
