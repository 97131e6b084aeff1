// The version-2 WebAssembly job check: the job rewritten into version-1 form and checked so,
// the texts version 2 judges differently replaced by its own (profile, method, fixed members,
// the state vector's bounds for the method "exact", the envelope, the energy figures), the
// list put in rule order and capped, with the count the version-1 cap left out carried over.
#pragma once

#include "job/wasmq/texts.hpp"

namespace vop::wasmq {

inline constexpr std::uint64_t kStateVectorQubits = 26;

std::vector<std::string> verify_wasmq_job_v2(const Json& request, const Json& result);

}  // namespace vop::wasmq
