// The worker child: the program started again as `{exe} worker`, its standard input and output
// on pipes, its standard error on the null device, held by a pidfd (so a kill never reaches a
// process that reused the number) and first in line for the out-of-memory killer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "shell/files.hpp"

namespace vop::shell {

struct Child {
    int pid = -1;
    int pidfd = -1;
    int input = -1;   // the child's standard input, ours to write
    int output = -1;  // the child's standard output, ours to read
};

// The path of the running executable, or the system's text.
Result<std::string> own_executable();

// Ignores SIGPIPE in this process, so a child gone early is a failed write, not our end.
void ignore_broken_pipes();

// Starts `exe worker` with the environment and working folder of this process; the system's
// text on failure.
Result<Child> spawn_worker(const std::string& exe);

// Reads to the end of the stream; at more than `cap` bytes it stops and answers EFBIG.
int read_to_end(int fd, std::string& out, std::uint64_t cap);

// SIGKILL through the pidfd; a child that has ended already is left alone.
void kill_child(int pidfd);

// Waits for the child to end: "exit code: {n}" or "signal: {n} ({NAME})", or the system's text
// when the wait fails (ok false).
struct ChildEnd {
    bool known = false;
    std::string status;
};
ChildEnd wait_child(int pidfd);

void close_fd(int& fd);

}  // namespace vop::shell
