// A million-line Clifford program through the desktop program's `worker` mode (method
// stabilizer, one shot), timed as a whole process beside its limit: the figure a user sees
// for a large program, start-up, JSON read, lex, parse, elaboration and run included.
// Best of three, with the load average beside it (other builds may share the machine).
//
//   qasm_worker_bench [--worker=build/desktop/vop-quantum-desktop] [--lines=1000000]
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// Gate lines on 100 qubits from a fixed xorshift stream, then one measurement of them all.
std::string clifford_program(std::size_t lines) {
    std::string text = "OPENQASM 3.0;\\ninclude \\\"stdgates.inc\\\";\\nqubit[100] q;\\nbit[100] c;\\n";
    std::uint64_t state = 0x9E3779B97F4A7C15ULL;
    char line[64];
    for (std::size_t i = 4; i + 1 < lines; ++i) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        const unsigned a = static_cast<unsigned>(state % 100);
        const unsigned b = static_cast<unsigned>((a + 1 + (state >> 8) % 99) % 100);
        switch ((state >> 16) % 5) {
        case 0: std::snprintf(line, sizeof line, "h q[%u];\\n", a); break;
        case 1: std::snprintf(line, sizeof line, "s q[%u];\\n", a); break;
        case 2: std::snprintf(line, sizeof line, "cz q[%u], q[%u];\\n", a, b); break;
        default: std::snprintf(line, sizeof line, "cx q[%u], q[%u];\\n", a, b); break;
        }
        text += line;
    }
    text += "c = measure q;\\n";
    return text;
}

struct Run {
    double wall = 0;
    double user = 0;
    double system = 0;
    double rss_mb = 0;
    int status = 0;
};

Run run_worker(const std::string& worker, const std::string& job_path) {
    Run run;
    const auto t0 = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        const int in = open(job_path.c_str(), O_RDONLY);
        const int out = open("/dev/null", O_WRONLY);
        if (in < 0 || out < 0) _exit(127);
        dup2(in, 0);
        dup2(out, 1);
        execl(worker.c_str(), worker.c_str(), "worker", static_cast<char*>(nullptr));
        _exit(127);
    }
    struct rusage usage {};
    wait4(pid, &run.status, 0, &usage);
    run.wall = std::chrono::duration<double>(Clock::now() - t0).count();
    run.user = static_cast<double>(usage.ru_utime.tv_sec) + static_cast<double>(usage.ru_utime.tv_usec) * 1e-6;
    run.system = static_cast<double>(usage.ru_stime.tv_sec) + static_cast<double>(usage.ru_stime.tv_usec) * 1e-6;
    run.rss_mb = static_cast<double>(usage.ru_maxrss) / 1024.0;
    return run;
}

std::string load_average() {
    std::ifstream in("/proc/loadavg");
    std::string one, five;
    in >> one >> five;
    return one + " " + five;
}

}  // namespace

int main(int argc, char** argv) {
    std::string worker = "build/desktop/vop-quantum-desktop";
    std::size_t lines = 1'000'000;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--worker=", 9) == 0) worker = argv[i] + 9;
        if (std::strncmp(argv[i], "--lines=", 8) == 0) lines = std::strtoull(argv[i] + 8, nullptr, 10);
    }
    const std::string job_path = "/tmp/qasm_worker_bench." + std::to_string(getpid()) + ".json";
    {
        std::ofstream job(job_path, std::ios::binary);
        job << "{\"request\": {\"qasm\": \"" << clifford_program(lines)
            << "\", \"shots\": 1, \"seed\": 7, \"method\": \"stabilizer\"}, \"job_bytes\": 1073741824}";
    }
    std::printf("%-44s %8s %8s %8s %8s %8s %12s\n", "clifford program through worker", "wall_s", "user_s", "sys_s",
                "rss_MB", "limit_s", "load_1_5min");
    Run best;
    best.wall = 1e300;
    for (int i = 0; i < 3; ++i) {
        const Run run = run_worker(worker, job_path);
        if (!WIFEXITED(run.status) || WEXITSTATUS(run.status) != 0) {
            std::printf("the worker failed (status %d): is %s built?\n", run.status, worker.c_str());
            std::remove(job_path.c_str());
            return 1;
        }
        if (run.wall < best.wall) best = run;
    }
    char label[64];
    std::snprintf(label, sizeof label, "%zu lines, stabilizer, 1 shot", lines);
    std::printf("%-44s %8.3f %8.3f %8.3f %8.1f %8.2f %12s\n", label, best.wall, best.user, best.system, best.rss_mb,
                1.4, load_average().c_str());
    std::remove(job_path.c_str());
    return 0;
}
