// Sealing a run's result: the parent completes the worker's result (energy, the planner's kept
// record), writes every number a double cannot carry unchanged as that double, signs request
// and result into a receipt and wraps everything into the run document.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "receipt/receipt.hpp"
#include "core/result.hpp"

namespace vop {

// What sealing reads of the worker's plan.
struct SealPlan {
    std::string_view method;
    std::string_view why;
    std::uint64_t memory_bytes = 0;
    std::uint64_t work = 0;
};

// The energy record of a run on the desktop, which does not meter energy.
Json unmetered_energy();

// {"status": "done", "method", "why", "estimate": {"memory_bytes", "work"}, "request",
// "result"}, the receipt the result's last change. The result must be an object or null (null
// becomes an empty object); anything else cannot carry members and is refused.
Result<Json> seal_job_result(const Json& request, const SealPlan& plan, Json result, const SigningKey& key,
                             const Json& energy);

// {"request", "result"}: the result's inexact numbers rounded, then the receipt of both as the
// result's last member; the answer of a command that seals its document (qec, pulse).
Json sealed_answer(const SigningKey& key, Json request, Json result);

// Replaces, in place, every integer that its double form would change by that double.
void round_inexact_numbers(Json& value);

// The path of the first changed number ("result.counts", "a[1].b", "" at the top), or nothing.
std::optional<std::string> changed_number_path(const Json& value);

}  // namespace vop
