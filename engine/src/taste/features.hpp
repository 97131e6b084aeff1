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

// `text` must be the text `program` was read from: it gives the line counts.
FeatureMap program_features(std::string_view text, const qasm::Program& program);

}  // namespace vop::taste
