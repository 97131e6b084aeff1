// The worker's whole process on a job whose program is large: the million-line Clifford program
// streams into the stabilizer run, so the process stays within a bound far below the text and
// the tree it would otherwise hold, and answers the golden result; pulse programs of a million
// plays or samples stay within their job's budget until they are refused.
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
test::WorkerExit run_job_file(const Json& request, std::uint64_t job_bytes) {
    const std::filesystem::path job_file =
        std::filesystem::temp_directory_path() / ("vop-memory-job-" + std::to_string(getpid()) + ".json");
    {
        std::ofstream out(job_file, std::ios::binary);
        out << Json{{"request", request}, {"job_bytes", job_bytes}}.dump();
        EXPECT_TRUE(out.good());
    }
    malloc_trim(0);
    test::WorkerStreams streams;
    streams.input_file = job_file.string();
    const test::WorkerExit exit = test::run_worker_exe(streams);
    std::filesystem::remove(job_file);
    return exit;
}

TEST(WorkerMemory, MillionLineCliffordProgramWithinSixtyFourMegabytes) {
    const test::WorkerExit exit = run_job_file(vop_test::million_line_request(), std::uint64_t{1} << 32);
    ASSERT_EQ(exit.status, 0) << exit.err;
    Json answer = Json::parse(exit.out, nullptr, false);
    ASSERT_TRUE(answer.is_object() && answer.contains("result")) << exit.out.substr(0, 400);
    answer["result"].erase("elapsed_ms");
    EXPECT_EQ(vop_test::json_digest(answer["result"]), vop_test::golden_million_lines);
    // The job's text alone is 14 MB; read whole, the process held over 400 MB.
    EXPECT_LE(exit.peak_resident_kib, 64L * 1024) << exit.peak_resident_kib << " KiB";
    std::printf("the worker's peak resident memory: %ld KiB\n", exit.peak_resident_kib);
}

// A pulse job in a file, run by the worker under `job_bytes`: its answer and its peak.
struct PulseRun {
    Json answer;
    long peak_kib = 0;
};

PulseRun run_pulse_job_file(const std::string& qasm, std::uint64_t job_bytes) {
    const test::WorkerExit exit =
        run_job_file(Json{{"qasm", qasm}, {"method", "pulse"}, {"shots", 10}, {"seed", 1}}, job_bytes);
    EXPECT_EQ(exit.status, 0) << exit.err;
    return {Json::parse(exit.out, nullptr, false), exit.peak_resident_kib};
}

const std::string pulse_head =
    "OPENQASM 3.0;\ndefcalgrammar \"openpulse\";\ncal { port d0; frame f0 = newframe(d0, 5.0e9, 0); }\n";

std::string repeated(const std::string& line, std::size_t times) {
    std::string out;
    out.reserve(line.size() * times);
    for (std::size_t i = 0; i < times; ++i) out += line;
    return out;
}

constexpr long kGiBInKiB = 1024L * 1024;

// Check: a program of 1.1 million plays stays within its 1 GiB budget until it is refused. It
// peaked at 1.55 GB before, its calibration block's tokens and statements all held at once.
TEST(WorkerMemory, MillionPlaysStayWithinTheJobBudget) {
    const std::string plays = repeated("play(f0, constant(0.1, 1dt));\n", 1100000);
    PulseRun in_cal = run_pulse_job_file(pulse_head + "cal {\n" + plays + "}\n", std::uint64_t{1} << 30);
    EXPECT_EQ(in_cal.answer["error"], "line 1048581: the schedule holds more than 1048576 instructions [Q458]");
    EXPECT_LT(in_cal.peak_kib, kGiBInKiB) << in_cal.peak_kib << " KiB";
    std::printf("1.1 million plays in a cal block: peak %ld KiB under a budget of %ld KiB\n", in_cal.peak_kib, kGiBInKiB);

    // A calibration keeps its body, which is counted as it is read and refused past the budget.
    PulseRun in_defcal = run_pulse_job_file(pulse_head + "defcal x $0 {\n" + plays + "}\nx $0;\n", std::uint64_t{1} << 30);
    EXPECT_EQ(in_defcal.answer["error"],
              "line 4: reading the pulse program holds more than 1024 MiB by this statement; a job here takes at most 1024 MiB: "
              "shorten its calibrations [J005]");
    EXPECT_LT(in_defcal.peak_kib, kGiBInKiB) << in_defcal.peak_kib << " KiB";
    std::printf("1.1 million plays in a defcal: peak %ld KiB under a budget of %ld KiB\n", in_defcal.peak_kib, kGiBInKiB);

    // A smaller budget is met as well, by the same count.
    PulseRun small = run_pulse_job_file(pulse_head + "cal {\n" + plays + "}\n", std::uint64_t{256} << 20);
    EXPECT_EQ(small.answer["error"],
              "line 4: reading the pulse program holds more than 256 MiB by this statement; a job here takes at most 256 MiB: "
              "shorten its calibrations [J005]");
    EXPECT_LT(small.peak_kib, 256L * 1024) << small.peak_kib << " KiB";
    std::printf("1.1 million plays under 256 MiB: peak %ld KiB\n", small.peak_kib);
}

// A million blocks of one play each: every block is read where it stands (read from the start
// of the text each time, they took minutes), within the budget until the instruction limit.
TEST(WorkerMemory, AMillionSmallBlocksStayWithinTheJobBudget) {
    const std::string blocks = repeated("cal { play(f0, constant(0.1, 1dt)); }\n", 1100000);
    PulseRun run = run_pulse_job_file(pulse_head + blocks, std::uint64_t{1} << 30);
    EXPECT_EQ(run.answer["error"], "line 1048580: the schedule holds more than 1048576 instructions [Q458]");
    EXPECT_LT(run.peak_kib, kGiBInKiB) << run.peak_kib << " KiB";
    std::printf("1.1 million cal blocks: peak %ld KiB under a budget of %ld KiB\n", run.peak_kib, kGiBInKiB);
}

// Check: a list of 4.2 million samples is refused by its count before it is read (728 MB before).
TEST(WorkerMemory, AnOverfullSampleListIsRefusedBeforeItIsRead) {
    std::string samples = repeated("0.1, ", 4200000);
    samples.resize(samples.size() - 2);
    PulseRun run = run_pulse_job_file(pulse_head + "cal { waveform big = {" + samples + "}; play(f0, big); }\n",
                                      std::uint64_t{1} << 30);
    EXPECT_EQ(run.answer["error"], "line 4: a waveform holds 1 to 1048576 samples [Q456]");
    // The job's text alone is 21 MB, held a few times over by the worker's reading.
    EXPECT_LT(run.peak_kib, 192L * 1024) << run.peak_kib << " KiB";
    std::printf("4.2 million samples: peak %ld KiB\n", run.peak_kib);
}

}  // namespace
}  // namespace vop::desktop
