/*
 * Starts a worker process on two pipes, collects its output, kills it and puts its end into words.
 * spawn_worker() returns a Child whose three descriptors belong to the caller, to be closed with
 * close_fd(). Killing and waiting both go through the pidfd, and a kill does not collect the
 * process: wait_child() still has to follow.
 */
#include "shell/child.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "shell/files.hpp"

extern char** environ;

#ifndef P_PIDFD
// Defined as a plain number where the headers lack it, hence the cast to idtype_t in wait_child().
#define P_PIDFD 3
#endif

namespace vop::shell {

namespace {

int pidfd_open(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

// Best effort: if the file cannot be opened or written, the worker runs on with the score it
// inherited.
void make_last_for_memory(pid_t pid) {
    const std::string path = "/proc/" + std::to_string(pid) + "/oom_score_adj";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return;
    (void)write_fully(fd, "1000");
    ::close(fd);
}

}  // namespace

// The -1 makes a second call harmless; otherwise it could close an unrelated file that had since
// been given the same number.
void close_fd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

Result<std::string> own_executable() {
    std::string path(PATH_MAX, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
    if (n < 0) return fail(errno_text(errno));
    // readlink writes no terminating zero and returns the length, so the string is cut to it.
    path.resize(static_cast<std::size_t>(n));
    return path;
}

void ignore_broken_pipes() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, nullptr);
}

Result<Child> spawn_worker(const std::string& exe) {
    ignore_broken_pipes();
    int to_child[2];
    int from_child[2];
    // After the spawn the parent closes its copies of the child's ends. While it held the writing
    // end of from_child, read_to_end() would never see the end of the output.
    if (::pipe2(to_child, O_CLOEXEC) != 0) return fail(errno_text(errno));
    if (::pipe2(from_child, O_CLOEXEC) != 0) {
        // Saved first, because the close calls may overwrite errno.
        const int code = errno;
        ::close(to_child[0]);
        ::close(to_child[1]);
        return fail(errno_text(code));
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // dup2 clears close-on-exec on the copies, so the worker keeps these while the original pipe
    // descriptors vanish at exec. An inherited writing end of its own input would keep it from
    // ever seeing end of file.
    posix_spawn_file_actions_adddup2(&actions, to_child[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, from_child[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // The child starts with no signal blocked or ignored, whatever this process does with them.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    // An ignored signal stays ignored across exec, so SIGPIPE, ignored at the top of this
    // function, must be listed here to regain its default.
    for (int s : {SIGPIPE, SIGINT, SIGTERM, SIGHUP}) sigaddset(&defaults, s);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::string worker_word = "worker";
    std::string program = exe;
    char* argv[] = {program.data(), worker_word.data(), nullptr};
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, exe.c_str(), &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(to_child[0]);
    ::close(from_child[1]);
    // posix_spawn returns the error code itself, so errno is not consulted.
    if (spawned != 0) {
        ::close(to_child[1]);
        ::close(from_child[0]);
        return fail(errno_text(spawned));
    }
    Child child;
    child.pid = pid;
    child.input = to_child[1];
    child.output = from_child[0];
    child.pidfd = pidfd_open(pid);
    // Without a pidfd the other functions could not reach the child, so it is ended and collected
    // here. The pid is still certain, as it cannot be reused before waitpid.
    if (child.pidfd < 0) {
        const int code = errno;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        close_fd(child.input);
        close_fd(child.output);
        return fail(errno_text(code));
    }
    make_last_for_memory(pid);
    return child;
}

int read_to_end(int fd, std::string& out, std::uint64_t cap) {
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return 0;
        // Counts what out held already. With a cap of 100 and 90 bytes held, reading 20 more
        // answers EFBIG and leaves the 90; exactly 100 is accepted.
        if (out.size() + static_cast<std::uint64_t>(n) > cap) return EFBIG;
        out.append(buffer, static_cast<std::size_t>(n));
    }
}

void kill_child(int pidfd) {
    if (pidfd >= 0) ::syscall(SYS_pidfd_send_signal, pidfd, SIGKILL, nullptr, 0);
}

ChildEnd wait_child(int pidfd) {
    siginfo_t info {};
    for (;;) {
        if (::waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(pidfd), &info, WEXITED) == 0) break;
        if (errno == EINTR) continue;
        return ChildEnd{false, errno_text(errno)};
    }
    if (info.si_code == CLD_EXITED) return ChildEnd{true, "exit code: " + std::to_string(info.si_status)};
    const int signal = info.si_status;
    // For signal 9 the name is "KILL", giving "signal: 9 (SIGKILL)"; a number without a name gives
    // null.
    const char* name = sigabbrev_np(signal);
    return ChildEnd{true, "signal: " + std::to_string(signal) + " (SIG" + (name ? name : "UNKNOWN") + ")"};
}

}  // namespace vop::shell
