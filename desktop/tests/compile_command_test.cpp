// The compile command: its reply sealed with the user's key, through the dispatcher as the page
// calls it; and a worker job whose "compile" runs the compiled program.
#include <gtest/gtest.h>

#include <string>

#include "main/compile_command.hpp"
#include "main/dispatcher.hpp"
#include "main/json_text.hpp"
#include "receipt/receipt.hpp"
#include "support/dispatched.hpp"
#include "support/main_loop.hpp"
#include "worker_exe.hpp"

namespace vop::desktop {
namespace {

using testing::TestLoop;

const std::string qft3 =
    "OPENQASM 3.0;\nqubit[3] q;\nh q[0];\ncp(pi/2) q[1], q[0];\ncp(pi/4) q[2], q[0];\nh q[1];\ncp(pi/2) q[2], q[1];\n"
    "h q[2];\nswap q[0], q[2];\n";

std::vector<std::string> compile_command_member_names(const Json& object) {
    std::vector<std::string> names;
    for (const auto& [k, v] : object.items()) names.push_back(k);
    return names;
}

class DesktopCompile : public ::testing::Test {
protected:
    DesktopCompile() { caldra_.signing_key = *fresh_signing_key(); }

    Json call(const Json& request) { return call("compile", Json{{"request", compact_json_text(request)}}); }
    Json call(const std::string& command, const Json& arguments) {
        const std::string text = testing::dispatched_reply(caldra_, loop_, command, arguments);
        if (text.empty()) return {};
        return *read_json_text(text);
    }

    TestLoop loop_;
    Caldra caldra_;
};

TEST_F(DesktopCompile, TheReplyIsSealed) {
    const Json request = {{"qasm", qft3}, {"epsilon", 1e-6}, {"stages", true}};
    const Json reply = call(request);
    ASSERT_EQ(compile_command_member_names(reply), (std::vector<std::string>{"request", "result"})) << reply.dump();
    EXPECT_EQ(reply["request"], request);
    const Json& result = reply["result"];
    EXPECT_EQ(compile_command_member_names(result), (std::vector<std::string>{"ok", "options", "qasm", "certificate", "stages", "engine",
                                                              "schema", "receipt"}));
    EXPECT_EQ(result["schema"], "vop.rodavar.compile-result/1");
    EXPECT_EQ(result["certificate"]["verdict"], "approximate");
    EXPECT_LE(result["certificate"]["epsilon"]["bound"].get<double>(), 1e-6);
    Json unsealed = result;
    unsealed.erase("receipt");
    EXPECT_TRUE(verify_receipt(reply["request"], unsealed, result["receipt"]).empty());
    // The `verify` command takes the reply as it takes a stored job.
    const Json verdict = call("verify", Json{{"job", compact_json_text(reply)}});
    EXPECT_EQ(verdict["valid"], true) << verdict.dump();
    Json tampered = reply;
    tampered["result"]["certificate"]["level"] = 2;
    EXPECT_EQ(call("verify", Json{{"job", compact_json_text(tampered)}})["valid"], false);
    // Any change to the document breaks the seal.
    unsealed["qasm"] = "OPENQASM 3.0;\nqubit[3] q;\n";
    EXPECT_FALSE(verify_receipt(reply["request"], unsealed, result["receipt"]).empty());
}

TEST(CompileWork, Refusals) {
    const UserKey key = *fresh_signing_key();
    EXPECT_EQ(compile_work(R"({"qasm": "OPENQASM 3.0; qubit q; h q;", "level": 9007199254740993})", key),
              R"({"error":"`level`: a whole number here must be within ±9007199254740991 (2^53 − 1), so that every )"
              R"(JSON reader reads it alike and the receipt binds it [J005]"})");
    EXPECT_EQ(compile_work(R"({"level": 1})", key), R"({"error":"give \"qasm\": the program"})");
    EXPECT_EQ(compile_work(R"({"qasm": "OPENQASM 3.0; qubit q; h q;", "epsilon": 0.75})", key),
              R"({"error":"ε = 0.75: at most 0.5 for Clifford+T"})");
    EXPECT_EQ(compile_work("[", key).substr(0, 10), R"({"error":")");
}

TEST(WorkerCompile, TheJobRunsTheCompiledProgram) {
    const Json request = {{"qasm", qft3 + "bit[3] c;\nc = measure q;\n"},
                          {"shots", 200},
                          {"seed", 5},
                          {"method", "statevector"},
                          {"compile", {{"epsilon", 1e-6}}}};
    const Json answer = test::worker_answer_of_request(request);
    ASSERT_TRUE(answer.contains("result")) << answer.dump();
    const Json& compiled = answer["result"]["compiled"];
    EXPECT_EQ(compile_command_member_names(compiled), (std::vector<std::string>{"basis", "level", "epsilon", "distance", "verdict",
                                                                "source", "output", "certificate", "note"}));
    EXPECT_EQ(compiled["verdict"], "approximate");
    EXPECT_GT(compiled["output"]["t_count"].get<std::uint64_t>(), 0u);
    EXPECT_EQ(compiled["output"]["rotations"], 0);
    // The QFT of |000> is the uniform state: all eight outcomes, 200 shots.
    std::uint64_t shots = 0;
    for (auto& [outcome, count] : answer["result"]["counts"].items()) shots += count.get<std::uint64_t>();
    EXPECT_EQ(shots, 200u);
    EXPECT_EQ(answer["result"]["counts"].size(), 8u);
}

}  // namespace
}  // namespace vop::desktop
