// The answer command's recent job runs, by request and budget. An answer's jobs are seeded, so
// the same request under the same budget runs to the same result (a seal's verification relies
// on it); an answer drawn as it arrives asks for a job again whenever a later statement uses
// it (a seal of a sample, say), and is answered from here without another worker. Bounded in
// runs and in bytes; only runs that succeeded are kept. Shared by the blocking pool's threads.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

#include "answer/mod.hpp"

namespace vop::desktop {

class AnswerJobMemo {
public:
    static constexpr std::size_t max_runs = 32;
    static constexpr std::size_t max_bytes = std::size_t{64} << 20;

    std::optional<answer::AnswerRun> find(const answer::Json& request, std::uint64_t job_bytes) const;
    void keep(const answer::Json& request, std::uint64_t job_bytes, const answer::AnswerRun& run);
    std::size_t size() const;

private:
    struct Held {
        std::string key;
        answer::AnswerRun run;
        std::size_t bytes = 0;
    };

    mutable std::mutex lock_;
    std::deque<Held> runs_;  // the newest last
    std::size_t bytes_ = 0;
};

}  // namespace vop::desktop
