// The device-target commands of a real headless program, through its loopback bridge: the store
// is the one under the program's HOME.
#include <gtest/gtest.h>

#include <filesystem>

#include "main/json_text.hpp"
#include "support/headless.hpp"

namespace vop::desktop {
namespace {

using testing::HeadlessProgram;

const char* const kept_target = R"({"format": "vop.rodavar.target/1", "name": "bench-2", "source": {"format": "test"},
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
    testing::write_file((store / "bench.json").native(), kept_target);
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

    // The stored name reaches the engine as its document: the planner then refuses the target
    // for what it is, not for a name it cannot find.
    const std::string request = Json{{"qasm", "OPENQASM 3.0; qubit[2] q;"}, {"target", "bench"}}.dump();
    const Json planned = Json::parse(program.invoke("plan_job", args("request", request)).body);
    EXPECT_EQ(planned["error"].get<std::string>().find("no target"), std::string::npos) << planned.dump();
    EXPECT_NE(planned["error"].get<std::string>().find("device target"), std::string::npos) << planned.dump();
}

}  // namespace
}  // namespace vop::desktop
