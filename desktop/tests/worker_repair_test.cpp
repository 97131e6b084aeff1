// A job that asks for its program's mechanical repair, run through the built executable's worker
// mode: the job runs the repaired text and keeps the repairs with its result.
#include <gtest/gtest.h>

#include "worker_exe.hpp"

namespace vop::desktop {
namespace {

using Json = nlohmann::ordered_json;

// The example job: a Bell pair whose `h` line lacks its `;`.
TEST(WorkerRepair, AJobRunsItsRepairedProgram) {
    const Json a = Json::parse(test::worker_answer_of_file(std::string(VOP_EXAMPLES_DIR) + "/repair.json"));
    ASSERT_TRUE(a.contains("result")) << a.dump();
    const Json& repaired = a["result"]["repaired"];
    EXPECT_EQ(repaired["qasm"],
              "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[2] q;\nbit[2] c;\nh q[0];\ncx q[0], q[1];\nc = measure q;\n");
    ASSERT_EQ(repaired["repairs"].size(), 1u);
    EXPECT_EQ(repaired["repairs"][0]["code"], "Q004");
    EXPECT_EQ(repaired["needs_person"], Json::array());
    std::uint64_t total = 0;
    for (const auto& [key, value] : a["result"]["counts"].items()) {
        EXPECT_TRUE(key == "00" || key == "11") << key;
        total += value.get<std::uint64_t>();
    }
    EXPECT_EQ(total, 1000u);
}

TEST(WorkerRepair, AJobTakesNoProposal) {
    const Json proposal = test::worker_answer_of_request(
        {{"qasm", "OPENQASM 3.0; qubit q; h q"}, {"repair", {{"proposed", "OPENQASM 3.0; qubit q; h q;"}}}});
    EXPECT_EQ(proposal["error"],
              "a job's repair takes the person's choices, not a proposal: check a proposal with repair_qasm first "
              "[J022]");
}

}  // namespace
}  // namespace vop::desktop
