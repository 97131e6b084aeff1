// The device-target commands of a real headless program, through its loopback bridge: the store
// is the one under the program's HOME.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

#include "main/json_text.hpp"
#include "support/headless.hpp"

namespace vop::desktop {
namespace {

using testing::HeadlessProgram;

const char* const targets_bridge_kept_target = R"({"format": "vop.rodavar.target/1", "name": "bench-2", "source": {"format": "test"},
  "qubits": [{"qubit": 0}, {"qubit": 1}], "gates": [{"gate": "cz", "qubits": [0, 1]}, {"gate": "sx", "qubits": [0]},
  {"gate": "sx", "qubits": [1]}], "coupling": [[1, 0]]})";

std::string args(const char* key, const std::string& value) { return Json{{key, value}}.dump(); }

TEST(TargetsThroughTheBridge, TargetsTargetAndAJobNamingAStoredTarget) {
    HeadlessProgram program;
    const std::filesystem::path store = std::filesystem::path(program.home()) / ".config" / "vop" / "rodavar-targets";

    auto listed = program.invoke("targets", "{}");
    ASSERT_EQ(listed.status, 200) << listed.body;
    Json answer = Json::parse(listed.body);
    ASSERT_EQ(answer["targets"].size(), 4u);
    EXPECT_EQ(answer["targets"][3]["name"], "synthetic-all-5");
    EXPECT_TRUE(answer["yours"].empty());
    EXPECT_EQ(answer["kept_in"], store.native());

    std::filesystem::create_directories(store);
    testing::write_file((store / "bench.json").native(), targets_bridge_kept_target);
    answer = Json::parse(program.invoke("targets", "{}").body);
    ASSERT_EQ(answer["yours"].size(), 1u);
    EXPECT_EQ(answer["yours"][0]["kept_as"], "bench");
    EXPECT_EQ(answer["yours"][0]["name"], "bench-2");

    const Json line = Json::parse(program.invoke("target", args("spec", " synthetic-line-5 ")).body);
    EXPECT_EQ(line["summary"]["name"], "synthetic-line-5");
    EXPECT_EQ(line["view"]["qubits"].size(), 5u);
    EXPECT_EQ(line["document"]["format"], "vop.rodavar.target/1");
    const Json kept = Json::parse(program.invoke("target", args("spec", "bench")).body);
    EXPECT_EQ(kept["document"]["name"], "bench-2");
    EXPECT_EQ(program.invoke("target", args("spec", "nowhere")).body,
              R"({"error":"no target \"nowhere\": not one you keep, not a built-in (synthetic-line-5, synthetic-ring-8, )"
              R"(synthetic-heavy-hex-27, synthetic-all-5), and not a file"})");
    EXPECT_EQ(Json::parse(program.invoke("target", args("spec", "{")).body)["error"].get<std::string>().rfind(
                  "the target is not JSON: ", 0),
              0u);

    // The stored name reaches the engine as its document, and the job is planned on it.
    const std::string request = Json{{"qasm", "OPENQASM 3.0; qubit[2] q;"}, {"target", "bench"}}.dump();
    const Json planned = Json::parse(program.invoke("plan_job", args("request", request)).body);
    EXPECT_EQ(planned["method"], "density_matrix") << planned.dump();
    EXPECT_EQ(planned["target"]["name"], "bench-2") << planned.dump();
}

// A placement on a target runs on the blocking pool: while a 26-qubit program is placed and
// checked on synthetic-heavy-hex-27, the window still answers.
TEST(TargetsThroughTheBridge, APlacementLeavesTheWindowFree) {
    HeadlessProgram program;
    // Every qubit in superposition and a few gates on the whole state, so that the check has
    // seconds of work: a qubit left on |0> costs it nothing.
    std::string qasm =
        "OPENQASM 3.0; include \"stdgates.inc\"; qubit[26] q; bit[26] c; h q; t q[0]; h q[0]; t q[1]; h q[1]; "
        "t q[2]; h q[2]; t q[3]; h q[3]; c = measure q;";
    std::atomic<bool> placed{false};
    auto place = std::async(std::launch::async, [&] {
        auto answer = program.invoke("target_place", Json{{"qasm", qasm}, {"target", "\"synthetic-heavy-hex-27\""}}.dump());
        placed = true;
        return answer;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_FALSE(placed) << "the placement ended before the window was asked anything";
    const auto lint = program.invoke("lint", Json{{"qasm", "OPENQASM 3.0; qubit q; h q;"}}.dump());
    EXPECT_EQ(lint.status, 200) << lint.body;
    EXPECT_FALSE(placed) << "lint waited for the placement";
    const auto answer = place.get();
    ASSERT_EQ(answer.status, 200);
    const Json member = Json::parse(answer.body);
    EXPECT_EQ(member["name"], "synthetic-heavy-hex-27") << answer.body;
    EXPECT_EQ(member["placement"]["layout"].size(), 26u);

    // plan_job with a target goes the same way and answers the same plan.
    const std::string request = Json{{"qasm", "OPENQASM 3.0; qubit[2] q;"}, {"target", "synthetic-line-5"}}.dump();
    const Json plan = Json::parse(program.invoke("plan_job", Json{{"request", request}}.dump()).body);
    EXPECT_EQ(plan["method"], "density_matrix") << plan.dump();
}

}  // namespace
}  // namespace vop::desktop
