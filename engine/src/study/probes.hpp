// The study's four probes: short design tasks done without the assistant, each scored against
// its reference by the discovery evaluator (1 costs as much as the reference, more is cheaper,
// 0 does not verify).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/result.hpp"

namespace vop::study {

using Json = nlohmann::ordered_json;

struct Probe {
    std::string id;
    std::string task;
    Json specification;  // a discovery specification
};

std::vector<Probe> study_probes();
// {"probe", "task", "verified", "cost", "reference_cost", "score", "failure"}, or
// "{id}: no such probe", the specification's message, "the probe's reference does not verify".
Result<Json> score_probe(std::string_view id, std::string_view qasm);

}  // namespace vop::study
