// The check `verify` applies to a provider job's result: what it states against what its
// request asked and what its own members imply, the counts summed again, the compiled
// program's digest taken again, and the execution statement judged. Only problem words and a
// description of the provider; it never fails. Distances, costs and energy are taken as stated.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace vop {

struct ProviderResultFindings {
    std::vector<std::string> problems;
    std::optional<nlohmann::ordered_json> provider;
};

ProviderResultFindings check_provider_job_result(const nlohmann::ordered_json& request, const nlohmann::ordered_json& result);

bool check_qubit_names(const nlohmann::ordered_json& compiled, const std::optional<std::string>& kind,
                       const std::optional<std::string>& stated_by);

// Numbers by their double values, objects whatever their member order.
bool same_json_value(const nlohmann::ordered_json& a, const nlohmann::ordered_json& b);

}  // namespace vop
