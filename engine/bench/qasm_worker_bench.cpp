// A million-line Clifford program through the desktop program's `worker` mode (method
// stabilizer, one shot), timed as a whole process beside its limit: the figure a user sees
// for a large program, start-up, JSON read, lex, parse, elaboration and run included.
// Best of three, with the load average beside it (other builds may share the machine).
//
//   qasm_worker_bench [--worker=build/desktop/vop-quantum-desktop] [--lines=1000000]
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
    {
        // Gate lines on 100 qubits from a fixed xorshift stream, then one measurement of them all.
        std::ofstream job(job_path, std::ios::binary);
        job << nlohmann::ordered_json{{"request", vop_test::million_line_request(lines)}, {"job_bytes", 1073741824}}.dump();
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
    std::remove(job_path.c_str());
    return 0;
}
