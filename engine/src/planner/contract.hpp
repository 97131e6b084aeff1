// A job's contract: the terms under which the person lets the job run (how exact, how costly,
// how long, how much energy, whether a provider may take it), read from the request each time
// a part of the planner needs them. Money amounts stay decimal text, never doubles.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "job/provider_execution.hpp"

namespace vop::planner {

using Json = nlohmann::ordered_json;

struct MoneyCeiling {
    std::string amount;    // decimal text, as written
    std::string currency;  // as written, never empty
};

enum class ProvidersTerm : std::uint8_t { NotSaid, Never, Allowed };

struct Contract {
    std::optional<std::string> exactness;
    std::optional<MoneyCeiling> max_cost;
    std::optional<double> deadline_seconds;
    std::optional<double> max_joules;
    ProvidersTerm providers = ProvidersTerm::NotSaid;
};

// Nothing for a request without a (non-null) "contract"; the contract; or a J070 refusal
// naming the first member that does not read.
Result<std::optional<Contract>> read_contract(const Json& request);

// The text when it is 1 to 64 bytes of digits with at most one inner full stop ("0.50", "007").
std::optional<std::string> decimal_amount(const std::string* text);
inline std::optional<std::string> decimal_amount(const std::string& text) { return decimal_amount(&text); }

// provenance_class lives with the provider job checks (job/provider_execution.hpp).
using vop::provenance_class;

// "0.50 USD" for a ceiling, else the fallback.
std::string money_text(const std::optional<MoneyCeiling>& ceiling, std::string_view fallback);

}  // namespace vop::planner
