// The WebAssembly job check: a request and its result judged after the fact under numbered
// rules, every broken rule one text "rule N: ...", in rule order, capped (64 texts of at most
// 256 bytes, then "and N more"). A result tagged vop.rodavar.wasmq.result/2 is handed whole to
// the version-2 check. Never fails; the inputs are only read.
#pragma once

#include "job/wasmq/texts.hpp"

namespace vop::wasmq {

std::vector<std::string> verify_wasmq_job(const Json& request, const Json& result);

}  // namespace vop::wasmq
