// The worker's answers to the golden jobs that run as a whole process: the same result, bit for
// bit, as the engine's job dispatch gives (its elapsed time aside).
#include <gtest/gtest.h>

#include "golden_support.hpp"
#include "main/worker.hpp"

namespace vop::desktop {
namespace {

std::string worker_result_digest(const Json& request) {
    const Json job = {{"request", request}, {"job_bytes", std::uint64_t{1} << 32}};
    Json answer = Json::parse(worker_answer(job.dump()));
    if (!answer.contains("result")) return answer.dump();
    answer["result"].erase("elapsed_ms");
    return vop_test::json_digest(answer["result"]);
}

TEST(WorkerGolden, GhzOfTenThousandQubits) {
    EXPECT_EQ(worker_result_digest(vop_test::stabilizer_request(vop_test::ghz_program(10000), 10000, false)),
              vop_test::golden_ghz_10000);
}

TEST(WorkerGolden, MillionLineCliffordProgram) {
    EXPECT_EQ(worker_result_digest(vop_test::million_line_request()), vop_test::golden_million_lines);
}

}  // namespace
}  // namespace vop::desktop
