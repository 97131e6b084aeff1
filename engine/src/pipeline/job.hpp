// The compile job: a program written again in the basis its options name by the level's default
// passes, the extra passes and the closing twirl and decoupling, each pass kept or dropped by its
// own check; the kept distances add to a bound held within ε, the whole is checked densely when
// small enough, and the certificate "vop.rodavar.compile/1" records all of it.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "job/compile_outcome.hpp"
#include "core/result.hpp"
#include "registry/registry.hpp"

namespace vop {

// The source is only read. A registered pass runs under the engine's check; a built-in one
// answers its own. Fails with the first refusal of the source, a pass or the checks after them.
Result<CompileOutcome> compile_program(std::span<const registry::Component> passes, const qasm::Program& source,
                                       const CompileOptions& options, std::span<const std::string> extra);

// The extra pass names of a request ("passes"): absent, null or [] give none; anything but an
// array of strings, or a name no entry carries, is refused with its coded message.
Result<std::vector<std::string>> read_pass_list(std::span<const registry::Component> passes,
                                                const nlohmann::ordered_json* value);

}  // namespace vop
