// A checked specification made ready for evaluation: every combination of its input values
// (the sizes, first input by name varying slowest) with the reference read at each, and the
// allowed gates as a lower-case set. Built once, then shared read-only by every evaluation.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "discover/spec.hpp"
#include "qasm/elab/program.hpp"

namespace vop::discover {

using SizeInputs = std::map<std::string, std::int64_t>;

struct Size {
    SizeInputs inputs;
    qasm::Program reference;
};

struct PreparedSpec {
    Spec spec;
    std::optional<std::set<std::string>> gates;
    std::vector<Size> sizes;
};

Result<PreparedSpec> prepare_specification(Spec spec);
Result<Size> read_size(const std::string& reference, const SizeInputs& inputs);
// "m = 2, n = 3"; empty without inputs.
std::string size_label(const SizeInputs& inputs);

}  // namespace vop::discover
