// The result rules of a version-1 WebAssembly job: 10 (the receipt's canon), 11 (members fixed
// by the profile and copied from the run), 12 (qubits and the transcript digest), 16 (the
// modules the result ran) and 19 (the counts). Their texts go in as they stand.
#pragma once

#include "job/wasmq/texts.hpp"

namespace vop::wasmq {

inline constexpr std::string_view kUnmeteredReason =
    "the runner reads no energy meter; fuel is the profile's measure of work";

void check_receipt_canon(const Json& result, Problems& problems);                            // rule 10
void check_fixed_members(const Json& contract, const Json& result, Problems& problems);      // rule 11
void check_qubits_and_transcript(const Json& result, Problems& problems);                    // rule 12
void check_result_modules(const Json& contract, const Json& result, Problems& problems);     // rule 16
void check_counts(const Json& result, Problems& problems);                                   // rule 19

}  // namespace vop::wasmq
