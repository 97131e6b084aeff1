// Running a program with piped standard streams: the whole exchange of one curl run, with
// its answer bounded so that a program that never stops writing cannot exhaust memory.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lib/provider_error.hpp"

namespace vop::qpu {

inline constexpr std::size_t kMostAnswerBytes = std::size_t{256} << 20;

// "the provider's answer passed 256 MiB, and was not read"; below 256 MiB the limit is the
// memory budget's, and the message says so.
ProviderError answer_too_long(std::size_t limit);

// The largest answer is this share of the memory budget: reading it takes up to five times its
// size (its text, and its values bounded to four times it), sealing what it read the rest.
inline constexpr std::size_t kAnswerHeldFactor = 16;
// The largest answer a memory budget admits: a sixteenth of it, at most 256 MiB, at least 1 MiB.
std::size_t answer_bytes_within(std::uint64_t memory_budget);

// All the answers read at once share one bound, so that answers polled together hold no more
// than one alone may: by default the largest answer, set by the desktop from its memory budget
// (answer_bytes_within). An answer counts against it from its first byte until it has been read.
void set_answers_read_at_once(std::size_t bytes);
std::size_t answers_read_at_once();
// The bytes the answers being read hold now.
std::size_t answer_bytes_being_read();

// The calling process's environment with `changes` set (a value) or removed (none).
std::vector<std::string> environment_with(const std::map<std::string, std::optional<std::string>>& changes);

// Starts `words[0]` (searched on PATH) with the rest as arguments and exactly `environment`,
// its standard streams on the given descriptors (-1 for standard error: discarded) and, when
// `fourth` is not -1, that descriptor as its descriptor 3. SIGPIPE is ignored here, so a write
// to a program that has gone fails instead of ending this process, and left at its default in
// the program. Gives 0 or the error number.
int spawn_program(int& pid, const std::vector<std::string>& words, const std::vector<std::string>& environment,
                  int input, int output, int error, int fourth = -1);

struct ProgramRun {
    int exit_code = 0;  // -1 when a signal ended it
    std::string out;
    std::string err;
    // The share of the answers' bound `out` holds, given back when the last holder lets go.
    std::shared_ptr<const void> held;
};

// Starts `program` (searched on PATH) with `args`, writes `input` and closes its standard input,
// reads both outputs to their ends and waits. Standard output past `limit` bytes ends the
// program and fails with `answer_too_long`. `fourth`, when not -1, is the program's descriptor 3.
ProviderOr<ProgramRun> run_program(const std::string& program, const std::vector<std::string>& args,
                                   const std::vector<std::string>& environment, const std::optional<std::string>& input,
                                   std::size_t limit, int fourth = -1);

}  // namespace vop::qpu
