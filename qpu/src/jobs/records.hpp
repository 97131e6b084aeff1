// The records every document about a provider job carries, each written by one routine so the
// dry run, the ledger record and the sealed result agree: which provider and device ("provider"),
// what program was sent ("compiled"), and how the provider prices ("billing", "estimate").
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "jobs/member.hpp"
#include "lib/provider_client.hpp"
#include "registry/provider_list.hpp"

namespace vop::qpu {

// The estimate as a preparation keeps it: none, the failure's (already redacted) text, or the
// provider's estimate.
struct EstimateFailure {
    std::string text;
};
using KeptEstimate = std::variant<std::monostate, EstimateFailure, ProviderEstimate>;

// {"name", "kind", "protocol", "device", "provenance", "qubits", "basis", "describe"}.
Json provider_record(const std::string& name, ProviderKind kind, const ProviderMember& member,
                     const BillingStatement& described);

// {"basis", "program", "hash", "qasm3", "native_gates", "two_qubit_gates", "swaps", "layout",
// "final_layout", "checked"} and "qubit_names" when names are given.
Json compiled_program_record(const NativeProgram& program, const std::optional<QubitNames>& names);

Json billing_record(const Billing& billing, const std::optional<Json>& free_tier);
Json read_provider_estimate(const KeptEstimate& estimate);

}  // namespace vop::qpu
