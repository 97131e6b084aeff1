// The run record rules 20 to 35 of a WebAssembly job: the fuel of each callout and of the
// instances, where a fault may sit and what it is charged, the bounds on outcomes, the host's
// work, the envelope and the call rate, the priors' fuel, and the one transcript digest of a
// run in which no call returned. Figures are unsigned 128-bit and saturate.
#pragma once

#include "job/wasmq/texts.hpp"

namespace vop::wasmq {

struct EnvelopeSize {
    u128 total = 0;
    u128 content = 0;  // program, modules and priors
};

// `contract` is null when the request has no `wasmq` member; `has_contract` says whether the
// envelope counts the contract's canonical text.
EnvelopeSize wasmq_envelope_size(const Json& contract, bool has_contract, const Json& result);

// Rule 31: the envelope past 2^27 bytes.
void check_envelope(const Json& contract, bool has_contract, const Json& result, Problems& problems);
// Rule 30's text for a work bound past 2^42.
void check_host_work(u128 work, Problems& problems);

void check_wasmq_run(const Json& contract, bool has_contract, const Json& result, Problems& problems);

inline constexpr u128 kEnvelopeLimit = 134217728;     // 2^27
inline constexpr u128 kHostWorkLimit = 4398046511104;  // 2^42

}  // namespace vop::wasmq
