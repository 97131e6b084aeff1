// Processes for the tests and the benchmarks: a piece of work timed in a fresh child process, the
// desktop program's worker run on a job file as a whole process, this process's resident sizes,
// the machine's load.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace vop_test {

struct ProcessSeconds {
    double wall = -1;       // negative when the body failed or the child did not report
    double processor = -1;  // the child's processor time over the body, every thread
};

inline double clock_seconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The seconds `body` takes in a child forked from this process, as a job runs in the worker: no
// run reuses the memory another freed, which would spare a small run the kernel's page clearing
// that a large one always pays. The body reports success by its result.
inline ProcessSeconds fresh_process_seconds(const std::function<bool()>& body) {
    int ends[2];
    if (pipe(ends) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(ends[0]);
        const double wall0 = clock_seconds(CLOCK_MONOTONIC);
        const double cpu0 = clock_seconds(CLOCK_PROCESS_CPUTIME_ID);
        ProcessSeconds t;
        if (body()) {
            t.processor = clock_seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0;
            t.wall = clock_seconds(CLOCK_MONOTONIC) - wall0;
        }
        const bool written = write(ends[1], &t, sizeof t) == static_cast<ssize_t>(sizeof t);
        _exit(written ? 0 : 1);
    }
    close(ends[1]);
    ProcessSeconds t;
    if (pid < 0 || read(ends[0], &t, sizeof t) != static_cast<ssize_t>(sizeof t)) t = {};
    close(ends[0]);
    if (pid > 0) waitpid(pid, nullptr, 0);
    return t;
}

struct WorkerRun {
    double wall = 0;
    double user = 0;
    double system = 0;
    double rss_mb = 0;
    int status = 0;
};

// `program args...` with the file on its standard input and its answer dropped.
inline WorkerRun run_with_input(const std::string& program, const std::vector<std::string>& args,
                                const std::string& input_path) {
    WorkerRun run;
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        const int in = open(input_path.c_str(), O_RDONLY);
        const int out = open("/dev/null", O_WRONLY);
        if (in < 0 || out < 0) _exit(127);
        dup2(in, 0);
        dup2(out, 1);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    struct rusage usage {};
    wait4(pid, &run.status, 0, &usage);
    run.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    run.user = static_cast<double>(usage.ru_utime.tv_sec) + static_cast<double>(usage.ru_utime.tv_usec) * 1e-6;
    run.system = static_cast<double>(usage.ru_stime.tv_sec) + static_cast<double>(usage.ru_stime.tv_usec) * 1e-6;
    run.rss_mb = static_cast<double>(usage.ru_maxrss) / 1024.0;
    return run;
}

// `worker worker` with the job file on its standard input and its answer dropped.
inline WorkerRun run_worker(const std::string& worker, const std::string& job_path) {
    return run_with_input(worker, {"worker"}, job_path);
}

inline bool worker_succeeded(const WorkerRun& run) { return WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0; }

// A line of /proc/self/status in kB ("VmHWM", "VmRSS"), or -1.
inline long status_kb(const std::string& name) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(name + ":", 0) == 0) return std::stol(line.substr(name.size() + 1));
    }
    return -1;
}

// The one-minute load average, or -1.
inline double one_minute_load() {
    std::ifstream in("/proc/loadavg");
    double one = -1.0;
    in >> one;
    return one;
}

}  // namespace vop_test
