// The "execution" member of a provider job's result: who states what was set at the provider
// (the client, the provider or nobody), what the client sent, whether the program ran as
// written, and where five kinds of processing stand. The reader accepts a statement or names
// the first rule it breaks; the built-in client kinds' own statements are given for the check
// of a stored result to compare against.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/result.hpp"

namespace vop {

inline constexpr std::array<const char*, 5> kExecutionSwitches = {"mitigation", "twirling", "decoupling", "remapping",
                                                                   "optimisation"};

// "silicon" is measured; "simulator" or "emulator" (alone or before a ":") simulated.
std::optional<std::string> provenance_class(std::string_view provenance);

enum class CountsSource : std::uint8_t { Shots = 0, VendorCounts = 1, Probabilities = 2 };
std::optional<CountsSource> parse_counts_source(std::string_view text);
const char* counts_source_name(CountsSource source);

Status read_execution(const nlohmann::ordered_json& value);

// {"stated_by": "client", "sent": {"fields", "settings"}, "verbatim", the five switches}.
nlohmann::ordered_json client_statement(const std::vector<std::string>& fields, const nlohmann::ordered_json& settings,
                                        const std::array<const char*, 5>& switches, bool verbatim);

struct ExpectedStatements {
    std::vector<CountsSource> sources;
    std::vector<nlohmann::ordered_json> statements;
};

// None for a kind without a built-in client ("http", "process", anything else).
std::optional<ExpectedStatements> expected_statements(std::string_view kind, bool on_silicon,
                                                      const nlohmann::ordered_json& stated);

}  // namespace vop
