/*
 * Starts child programs with posix_spawn, reduces their raw wait status to one number, and holds
 * the file helpers of the tests. run_program wires three pipes, feeds the input, drains both
 * outputs and then reaps the child. start_program puts the streams on /dev/null and returns at
 * once, which leaves the reaping to wait_program. Both starters prepare their file actions and
 * hand them to spawn_with, which uses them up.
 */
#include "support/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace vop::testing {

namespace {

std::vector<std::string> env_lines(const Environment& env) {
    std::vector<std::string> lines;
    for (const auto& [k, v] : env) lines.push_back(k + "=" + v);
    return lines;
}

// The pointers lead into the buffers of `texts`, so the strings must stay alive and unchanged
// while the result is in use. The closing null is how posix_spawn finds the end of the list.
std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> out;
    for (auto& t : texts) out.push_back(t.data());
    out.push_back(nullptr);
    return out;
}

// Starts argv with exactly env and the file actions given.
pid_t spawn_with(const std::vector<std::string>& argv_in, const Environment& env, posix_spawn_file_actions_t& actions) {
    std::vector<std::string> argv = argv_in;
    std::vector<std::string> envs = env_lines(env);
    auto a = pointers(argv);
    auto e = pointers(envs);
    pid_t pid = -1;
    // posix_spawn returns the error instead of setting errno. argv[0] is taken as a path, with no
    // search along PATH, and must exist.
    if (posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, a.data(), e.data()) != 0) {
        throw std::runtime_error("spawn " + argv[0]);
    }
    // After a successful start the caller must not use or destroy its actions again.
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// An exit with 3 gives 3, a death by SIGKILL (9) gives 137, and a status that is neither gives -1.
int status_of(int raw) {
    if (WIFEXITED(raw)) return WEXITSTATUS(raw);
    if (WIFSIGNALED(raw)) return 128 + WTERMSIG(raw);
    return -1;
}

}  // namespace

Finished run_program(const std::vector<std::string>& argv_in, const Environment& env, const std::string& input) {
    int in[2], out[2], err[2];
    // Close-on-exec keeps the pipe ends themselves out of the child; the dup2 copies on 0, 1 and 2
    // lose the flag and stay open. Otherwise the child would hold the writing end of its own input
    // and not see it end.
    if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC)) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    const pid_t pid = spawn_with(argv_in, env, actions);
    // While the parent held a writing end, the reads below would not come to an end of stream.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    // A child that exits without reading its input makes write fail and ends the loop, instead of
    // killing the test. The setting stays for the whole process.
    signal(SIGPIPE, SIG_IGN);
    std::size_t sent = 0;
    while (sent < input.size()) {
        ssize_t n = write(in[1], input.data() + sent, input.size() - sent);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
    }
    close(in[1]);
    Finished done;
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    int open = 2;
    while (open > 0) {
        poll(fds, 2, -1);
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buffer[8192];
            ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n <= 0) {
                close(fds[i].fd);
                // poll skips a negative descriptor, so a finished stream drops out while the other
                // is still read.
                fds[i].fd = -1;
                --open;
            } else {
                (i == 0 ? done.out : done.err).append(buffer, static_cast<std::size_t>(n));
            }
        }
    }
    int raw = 0;
    waitpid(pid, &raw, 0);
    done.status = status_of(raw);
    return done;
}

pid_t start_program(const std::vector<std::string>& argv_in, const Environment& env) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    return spawn_with(argv_in, env, actions);
}

int wait_program(pid_t pid) {
    int raw = 0;
    waitpid(pid, &raw, 0);
    return status_of(raw);
}

TempFolder::TempFolder() {
    // mkdtemp replaces the six X in place, so `pattern` then holds the real path.
    std::string pattern = (std::filesystem::temp_directory_path() / "caldra-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
    path_ = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    // A test may have taken the folder's permissions away, and removal needs them back. Errors are
    // ignored because a destructor must not throw.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

// A file that cannot be opened reads as an empty text.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_file(const std::string& path, const std::string& bytes, unsigned mode) {
    // The temporary stream closes at the end of this statement, so the bytes are written before
    // chmod sets the mode.
    std::ofstream(path, std::ios::binary) << bytes;
    chmod(path.c_str(), mode);
}

std::string desktop_exe() { return VOP_DESKTOP_EXE; }

}  // namespace vop::testing
