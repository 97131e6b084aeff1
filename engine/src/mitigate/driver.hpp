// The mitigation driver: the "mitigation" member of a job result. It writes what every method
// shares (method, options used, the method's assumptions, the texts on the noise and on the
// ideal values), computes the program's ideal values once, runs the method's arm and writes
// what it cost. A pure function of its inputs; the same job gives the same object every time.
#pragma once

#include <span>

#include "mitigate/options.hpp"
#include "qasm/elab/program.hpp"
#include "catalog/run_method.hpp"
#include "sim/noisy/density.hpp"

namespace vop::mitigate {

// `counts`: the job result's "counts" member, or null when the run wrote none. A message that
// ends the mitigation comes back without the job code.
Result<Json> run_mitigation(const qasm::Program& program, const noisy::NoiseStrengths& noise,
                            std::span<const run::Observable> observables, const MitigateOptions& options,
                            const Json* counts);

}  // namespace vop::mitigate
