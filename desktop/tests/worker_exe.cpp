/*
 * Starts the desktop executable as a child process in worker mode and gathers its output, exit
 * status and peak memory. run_worker_exe makes the pipes, forks, and then feeds input and collects
 * output in one poll loop until each pipe is closed, after which it reaps the child. The two
 * helpers build on it: one passes a job file, the other wraps a request as JSON text, and both
 * check the exit status.
 */
#include "worker_exe.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <stdexcept>
#include <tuple>

#include <gtest/gtest.h>

namespace vop::desktop::test {

namespace {

void must(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(what);
}

}  // namespace

WorkerExit run_worker_exe(const WorkerStreams& streams) {
    // A worker that ends before taking all its input must fail the test, not kill it.
    signal(SIGPIPE, SIG_IGN);
    int in_pipe[2] = {-1, -1}, out_pipe[2] = {-1, -1}, err_pipe[2] = {-1, -1};
    // O_CLOEXEC closes the pipe's original descriptors at exec, while the copies dup2 puts on 0, 1
    // and 2 stay open. Otherwise the worker would hold the write end of its own input and never
    // see its end.
    if (streams.input_text) must(pipe2(in_pipe, O_CLOEXEC) == 0, "a pipe for standard input");
    if (streams.output_file.empty()) must(pipe2(out_pipe, O_CLOEXEC) == 0, "a pipe for standard output");
    must(pipe2(err_pipe, O_CLOEXEC) == 0, "a pipe for standard error");

    const pid_t child = fork();
    must(child >= 0, "fork");
    if (child == 0) {
        const int in = streams.input_text ? in_pipe[0] : open(streams.input_file.c_str(), O_RDONLY);
        const int out = streams.output_file.empty() ? out_pipe[1] : open(streams.output_file.c_str(), O_WRONLY);
        // _exit leaves without running the exit handlers or flushing the stdio buffers copied from
        // the test process. Status 127 follows the shell's custom for a command that could not be
        // run.
        if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err_pipe[1], 2) < 0) _exit(127);
        execl(VOP_DESKTOP_EXE, VOP_DESKTOP_EXE, "worker", static_cast<char*>(nullptr));
        _exit(127);
    }
    // The parent must drop the child's ends: while it held a write end itself, reading output or
    // errors would never reach end of file. Entries still at -1 are pipes that were not made.
    for (int fd : {in_pipe[0], out_pipe[1], err_pipe[1]}) {
        if (fd >= 0) close(fd);
    }

    WorkerExit exit;
    std::size_t written = 0;
    int in_fd = in_pipe[1];
    // With nothing to write, closing at once gives the worker an immediate end of input.
    if (in_fd >= 0 && streams.input_text->empty()) {
        close(in_fd);
        in_fd = -1;
    }
    int out_fd = out_pipe[0], err_fd = err_pipe[0];
    std::array<char, 65536> buffer{};
    while (in_fd >= 0 || out_fd >= 0 || err_fd >= 0) {
        // poll skips negative descriptors and reports no events for them, so a finished or unused
        // stream keeps its slot and the indices below stay fixed.
        std::array<pollfd, 3> fds{{{in_fd, POLLOUT, 0}, {out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}}};
        if (poll(fds.data(), fds.size(), -1) < 0) continue;
        if (in_fd >= 0 && fds[0].revents != 0) {
            const std::string& text = *streams.input_text;
            const ssize_t n = write(in_fd, text.data() + written, text.size() - written);
            if (n > 0) written += static_cast<std::size_t>(n);
            // A failed write, such as EPIPE from a worker that has already ended, stops the
            // feeding but not the collecting of its output and errors.
            if (n < 0 || written == text.size()) {
                close(in_fd);
                in_fd = -1;
            }
        }
        for (auto [index, fd, into] : {std::tuple{1, &out_fd, &exit.out}, std::tuple{2, &err_fd, &exit.err}}) {
            if (*fd < 0 || fds[index].revents == 0) continue;
            const ssize_t n = read(*fd, buffer.data(), buffer.size());
            if (n > 0) {
                into->append(buffer.data(), static_cast<std::size_t>(n));
            } else {
                close(*fd);
                *fd = -1;
            }
        }
    }
    int status = 0;
    rusage usage{};
    // wait4 returns the resource usage of this one child; the wait is repeated when a signal
    // interrupts it.
    while (wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    // A worker killed by a signal leaves status at -1.
    if (WIFEXITED(status)) exit.status = WEXITSTATUS(status);
    exit.peak_resident_kib = usage.ru_maxrss;
    return exit;
}

std::string worker_answer_of_file(const std::string& path) {
    WorkerStreams streams;
    streams.input_file = path;
    const WorkerExit run = run_worker_exe(streams);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_FALSE(run.out.empty());
    if (!run.out.empty()) {
        // The first line feed must be the last character: exactly one line, and a finished one.
        EXPECT_EQ(run.out.find('\n'), run.out.size() - 1) << run.out;
    }
    return run.out;
}

nlohmann::ordered_json worker_answer_of_request(const nlohmann::ordered_json& request) {
    WorkerStreams streams;
    streams.input_text = nlohmann::ordered_json{{"request", request}, {"job_bytes", 1073741824}}.dump();
    const WorkerExit exit = run_worker_exe(streams);
    EXPECT_EQ(exit.status, 0) << exit.err;
    return nlohmann::ordered_json::parse(exit.out, nullptr, false);
}

}  // namespace vop::desktop::test
