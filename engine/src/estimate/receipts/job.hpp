// The hashed job behind a resource receipt: what the physical model is asked (the counts that
// bear on it, the qubit, the code, the settings and the clock), rebuilt from an estimate run so
// that a verifier gets byte-identical jobs, and run through the model again. Jobs and estimates
// are hashed as fixed binary records under their domain tags: counts as big-endian 64-bit
// integers, doubles as their bit patterns, texts length-first, optional values after a presence
// byte and enumerations as their number plus one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "estimate/run.hpp"
#include "receipt/digest.hpp"

namespace vop::estimate {

struct ResourceJob {
    // The counts.
    std::optional<std::uint64_t> t_depth;
    std::optional<std::uint64_t> depth;
    LogicalLayout layout;
    std::uint8_t origin = 0;  // circuit 0, counts 1, routine 2
    Digest32 digest{};
    LogicalTally tally;
    std::uint64_t ancillas = 0;
    std::uint64_t rotation_t = 0;
    double synthesis = 0;
    double each = 0;
    bool upper = false;
    // The machine.
    QubitModel qubit;
    CodeScheme scheme;
    ModelSettings settings;
};

struct ClockedJob {
    std::optional<double> reaction_ns;  // the reaction tick, on the reaction-limited clock
    ResourceJob job;
};

// The run paired with its request's clock.
struct ClockedRun {
    EstimateRun run;
    EstimateClock clock;
};

// The job of frontier entry i (an index of the frontier).
ResourceJob job_from_estimate(const EstimateRun& run, std::size_t index);
// The clock reader's message, or the run with the request's clock.
Result<ClockedRun> run_with_clock(const Json& request, EstimateRun run);
// The job of entry i with the run's clock.
ClockedJob clocked_job(const ClockedRun& run, std::size_t index);

ModelOutcome run_resource_job(const ClockedJob& job);

Digest32 resource_job_digest(const ResourceJob& job);
// The job digest itself on the step clock.
Digest32 clocked_job_digest(const ClockedJob& job);
// Every member but the clock figures.
Digest32 resource_estimate_digest(const PhysicalEstimate& estimate);

// The record bytes behind the digests, each beginning with its tag and the version byte.
std::vector<std::uint8_t> resource_job_bytes(const ResourceJob& job);
std::vector<std::uint8_t> resource_estimate_bytes(const PhysicalEstimate& estimate);

}  // namespace vop::estimate
