// A million-line Clifford program through the desktop program's `worker` mode (method
// stabilizer, one shot), timed as a whole process beside its limit: the figure a user sees
// for a large program, start-up, JSON read, lex, parse, elaboration and run included.
// Best of three, with the load average beside it (other builds may share the machine).
// The peak resident size is the worker's own: a child's peak counts what the forked copy of
// this process held before it ran the worker, so the job is written by a child of its own and
// this process stays at its start-up size (printed beside it: the figure is the worker's
// whenever it is above that).
//
//   qasm_worker_bench [--worker=build/desktop/vop-quantum-desktop] [--lines=1000000]
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "golden_support.hpp"
#include "process_support.hpp"

namespace {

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
    const pid_t writer = fork();
    if (writer == 0) {
        // Gate lines on 100 qubits from a fixed xorshift stream, then one measurement of them all.
        std::ofstream job(job_path, std::ios::binary);
        job << nlohmann::ordered_json{{"request", vop_test::million_line_request(lines)}, {"job_bytes", 1073741824}}.dump();
        job.close();
        _exit(job ? 0 : 1);
    }
    int written = -1;
    if (writer < 0 || waitpid(writer, &written, 0) != writer || !WIFEXITED(written) || WEXITSTATUS(written) != 0) {
        std::printf("the job could not be written to %s\n", job_path.c_str());
        std::remove(job_path.c_str());
        return 1;
    }
    std::printf("%-44s %8s %8s %8s %8s %8s %12s\n", "clifford program through worker", "wall_s", "user_s", "sys_s",
                "rss_MB", "limit_s", "load_1_5min");
    vop_test::WorkerRun best;
    best.wall = 1e300;
    for (int i = 0; i < 3; ++i) {
        const vop_test::WorkerRun run = vop_test::run_worker(worker, job_path);
        if (!vop_test::worker_succeeded(run)) {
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
    std::printf("(rss_MB is the worker's peak resident size; this process held %.1f MB when it started it)\n",
                static_cast<double>(vop_test::status_kb("VmRSS")) / 1024.0);
    std::remove(job_path.c_str());
    return 0;
}
