// The contract rules 3 to 8 of a version-1 WebAssembly job: the members of the contract, its
// profile, program, modules, callouts and run. Every text goes in as "rule N: the contract: ...".
#pragma once

#include "job/wasmq/texts.hpp"

namespace vop::wasmq {

inline constexpr std::uint64_t kProgramBytesLimit = 1048576;
inline constexpr std::uint64_t kModuleBytesLimit = 524288;
inline constexpr std::uint64_t kShotsLimit = 1048576;
inline constexpr std::uint64_t kPerCallLimit = 549755813888ull;      // 2^39
inline constexpr std::uint64_t kPerInstanceLimit = 549755813888ull;  // 2^39

// `contract` is the request's `wasmq` member, null when there is none.
void check_contract(const Json& contract, Problems& problems);

}  // namespace vop::wasmq
