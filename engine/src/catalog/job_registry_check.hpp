// A job request checked exactly as a real run checks it, for the services that take a request
// without running it as a job (the step debugger, runs prepared on a device target, the
// classical-simulation route finder): the same requests pass, with the same refusals.
#pragma once

#include "catalog/catalog.hpp"

namespace vop {

// The checked job, its noise channel uses left out, or the check's refusal unchanged. The
// check runs against the engine's one built-in plug-in registry, built once per process on
// first use (the first callers wait for it); any thread may call this.
Result<run::CircuitJob> run_request(const Json& request);

}  // namespace vop
