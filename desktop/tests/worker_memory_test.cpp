// The worker's whole process on a job whose program is large: the million-line Clifford program
// streams into the stabilizer run, so the process stays within a bound far below the text and
// the tree it would otherwise hold, and answers the golden result.
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "golden_support.hpp"
#include "worker_exe.hpp"

namespace vop::desktop {
namespace {

using Json = nlohmann::ordered_json;

// The kernel counts a child's peak from the pages it shares with its parent when it is forked,
// so the job goes to the worker in a file and the test holds nothing large when it forks: the
// peak read is then the worker's own, or a little over.
TEST(WorkerMemory, MillionLineCliffordProgramWithinSixtyFourMegabytes) {
    const std::filesystem::path job_file =
        std::filesystem::temp_directory_path() / ("vop-million-job-" + std::to_string(getpid()) + ".json");
    {
        std::ofstream out(job_file, std::ios::binary);
        out << Json{{"request", vop_test::million_line_request()}, {"job_bytes", std::uint64_t{1} << 32}}.dump();
        ASSERT_TRUE(out.good());
    }
    malloc_trim(0);
    test::WorkerStreams streams;
    streams.input_file = job_file.string();
    const test::WorkerExit exit = test::run_worker_exe(streams);
    std::filesystem::remove(job_file);
    ASSERT_EQ(exit.status, 0) << exit.err;
    Json answer = Json::parse(exit.out, nullptr, false);
    ASSERT_TRUE(answer.is_object() && answer.contains("result")) << exit.out.substr(0, 400);
    answer["result"].erase("elapsed_ms");
    EXPECT_EQ(vop_test::json_digest(answer["result"]), vop_test::golden_million_lines);
    // The job's text alone is 14 MB; read whole, the process held over 400 MB.
    EXPECT_LE(exit.peak_resident_kib, 64L * 1024) << exit.peak_resident_kib << " KiB";
    std::printf("the worker's peak resident memory: %ld KiB\n", exit.peak_resident_kib);
}

}  // namespace
}  // namespace vop::desktop
