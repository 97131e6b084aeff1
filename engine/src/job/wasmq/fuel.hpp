// The fuel and fault rules of a version-1 WebAssembly job: 13 (the fuel and its budget), 14
// (each callout's fuel), 15 (the sums), 17 (the fuel of the instances) and 18 (the status and
// the fault). Their texts go in as they stand.
#pragma once

#include "job/wasmq/texts.hpp"

namespace vop::wasmq {

// What rule 14 adds up for rule 15; a sum that met no count or passed 2^64 - 1 is invalid.
struct FuelSums {
    std::optional<std::uint64_t> fuel;
    std::optional<std::uint64_t> calls;
};

void check_fuel_budget(const Json& contract, const Json& result, Problems& problems);               // rule 13
FuelSums check_callout_fuel(const Json& contract, const Json& result, Problems& problems);          // rule 14
void check_fuel_sums(const Json& result, const FuelSums& sums, Problems& problems);                 // rule 15
void check_instance_fuel(const Json& contract, const Json& result, Problems& problems);             // rule 17
void check_status_and_fault(const Json& contract, const Json& result, Problems& problems);          // rule 18

}  // namespace vop::wasmq
