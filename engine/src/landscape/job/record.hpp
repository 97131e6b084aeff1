// One checked landscape job, built once by the runner after every check of the request has
// passed and read-only afterwards: the program, its exhaustive references, the sparse problem
// and what its runs need.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "landscape/problem.hpp"
#include "landscape/replay_digest.hpp"
#include "landscape/program/model.hpp"
#include "landscape/truth.hpp"

namespace vop::landscape {

enum class Parity { bit_exact, statistical };

constexpr std::uint64_t kMaxJobWork = 20000000000ull;
constexpr std::uint64_t kMaxJobMemory = 268435456ull;

// The program's digest and the replay hasher fed its text, made once a job so that a job of
// many seeds reads a long program text twice, not twice a seed.
struct ProgramHashes {
    explicit ProgramHashes(std::string_view source);
    std::string digest;
    ReplayHasher replay;
};

struct LandscapeJob {
    LandscapeProgram program;
    std::optional<ExhaustiveTruth> truth;           // n <= 16
    std::optional<WeightedTruth> weighted_truth;    // declared weights over m <= 16
    LandscapeProblem problem;
    std::optional<double> temperature;
    std::string operation;                          // "run", "replay", "sweep" or "compare"
    std::vector<double> temperatures;
    std::vector<std::vector<double>> schedules;     // distinct, first-seen order
    std::vector<std::uint32_t> settle_sweeps;       // distinct, first-seen order
    std::vector<std::string> kernels;               // distinct, ascending
    std::uint64_t seed = 0;
    std::uint64_t work = 0;
    std::uint64_t memory = 0;
    std::uint32_t seeds = 1;
    Parity parity = Parity::bit_exact;
    std::optional<ProgramHashes> hashes;            // absent: each report hashes the text itself
    std::function<bool()> cancelled;                // empty: never; looked at between seeds and points
};

// The failure of a job whose caller asked it to stop.
inline constexpr const char* kLandscapeCancelled = "cancelled";

inline bool stop_asked(const LandscapeJob& job) { return job.cancelled && job.cancelled(); }

constexpr const char* kSampleKernel = "vop.rodavar.landscape/sample";
constexpr const char* kSettleKernel = "vop.rodavar.landscape/settle";

// Adds a schedule unless an equal one (value for value, bit for bit) is already listed.
void add_distinct_schedule(std::vector<std::vector<double>>& schedules, const std::vector<double>& schedule);

}  // namespace vop::landscape
