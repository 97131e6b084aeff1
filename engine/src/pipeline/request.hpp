// A compile asked for directly: the request {"qasm", the options at the top level, "passes"}
// checked, compiled and answered as the document "vop.rodavar.compile-result/1", stamped, with
// the plug-in components it used listed when one of them was registered. The caller seals it.
#pragma once

#include <span>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "registry/registry.hpp"

namespace vop {

// Against the process's registry, or the one given (tests register passes of their own).
Result<nlohmann::ordered_json> compile_request(const nlohmann::ordered_json& request);
Result<nlohmann::ordered_json> compile_request(const nlohmann::ordered_json& request,
                                               const registry::Registry& registry);

// [{"pass", "qasm"}, ...] in order.
nlohmann::ordered_json stages_json(std::span<const std::pair<std::string, std::string>> stages);

}  // namespace vop
