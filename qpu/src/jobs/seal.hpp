// Sealing a finished provider job: its result document built from the provider's counts and
// what was recorded at submission; under a contract, the planner's promise checked, the shadow
// run made here and set beside the provider's counts; then signed with the user's key and
// handed out only when this computer's own verifier accepts it. Every message is redacted
// with the provider's secrets.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "jobs/poll.hpp"
#include "receipt/receipt.hpp"

namespace vop::qpu {

// The shadow's job result (the result document, counts and all) for a shadow request, run
// within the memory budget given (none: the runner's own), or why it could not run.
using RunShadow = std::function<Result<Json>(const Json& request, std::optional<std::uint64_t> job_bytes)>;

// The shadow planned and run in this process, within the budget (none: no limit).
Result<Json> run_shadow_here(const Json& request, std::optional<std::uint64_t> job_bytes);

// The "shadow" member of a planned job's result document: the planner named no shadow, the
// shadow could not run (its message), or its counts beside the provider's. The budget is the
// planner's recorded "host"."job_bytes" when it is one.
Json provider_shadow_record(const Json& planner_doc, const Json& document, const RunShadow& run);

// For a result's cost record whose job was not confirmed and yet was charged (an amount that is
// not zero), or was confirmed at an estimate that is no lower bound and charged above it (or in
// another currency), or whose charge does not read as money: the sentence that says so.
std::optional<std::string> unconfirmed_charge_text(const Json& cost);

// The neutral statement used when neither the client nor the provider says what was set.
Json default_execution_statement();

Result<Json> seal_provider_result(const SealingInput& input, const std::vector<std::string>& secrets,
                                  const SigningKey& key, const RunShadow& shadow);

// The poll's sealing step, holding the secrets, the key and the shadow's road.
SealJob provider_sealer(std::vector<std::string> secrets, SigningKey key, RunShadow shadow);

}  // namespace vop::qpu
