// The commands of the equivalence and rewriting, called through the dispatcher as the page
// calls them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "equiv/rewrite/requests.hpp"
#include "main/dispatcher.hpp"
#include "support/dispatched.hpp"
#include "support/signer_meanwhile.hpp"

namespace vop::desktop {
namespace {

using testing::TestLoop;

// The reply text of a command, awaited on the test's loop when it runs on the blocking pool.
std::string equiv_commands_call(const std::string& name, const Json& payload) {
    TestLoop loop;
    Caldra caldra;
    return testing::dispatched_reply(caldra, loop, name, payload);
}

Json call_json(const std::string& name, const Json& payload) { return Json::parse(equiv_commands_call(name, payload)); }

const std::string equiv_commands_bell = "OPENQASM 3.0;\nqubit[2] q;\nbit[2] c;\nh q[0];\ncx q[0], q[1];\nc = measure q;\n";

TEST(EquivalentCommand, ComparesTwoTexts) {
    const Json t = call_json("equivalent", {{"a", "OPENQASM 3.0; qubit q; t q;"}, {"b", "OPENQASM 3.0; qubit q; rz(pi/4) q;"}});
    EXPECT_EQ(t["verdict"], "equivalent");
    EXPECT_EQ(t["how"], "exact");
    EXPECT_EQ(t["why"], "every one of the 2 basis states gives the same output up to one global phase");
    EXPECT_NEAR(t["global_phase"].get<double>(), 0.125, 1e-12);
    const Json unread = call_json("equivalent", {{"a", "x"}, {"b", "y"}});
    EXPECT_EQ(unread["verdict"], "unchecked");
    EXPECT_TRUE(unread["why"].get<std::string>().starts_with("the first program does not read: "));
    const std::string wide_cp = "OPENQASM 3.0; qubit[23] q; cp(0.3) q[22], q[0];";
    const std::string wide_split =
        "OPENQASM 3.0; qubit[23] q; p(0.15) q[22]; cx q[22], q[0]; p(-0.15) q[0]; cx q[22], q[0]; p(0.15) q[0];";
    EXPECT_EQ(equiv_commands_call("equivalent", {{"a", wide_cp}, {"b", wide_split}}),
              R"x({"verdict":"unchecked","how":"none","why":"23 qubits and not both Clifford: wider than this check runs (22 qubits)"})x");
    EXPECT_EQ(call_json("equivalent", {{"a", "OPENQASM 3.0; qubit[30] q; swap q[0], q[29];"},
                                       {"b", "OPENQASM 3.0; qubit[30] q; cx q[0], q[29]; cx q[29], q[0]; cx q[0], q[29];"}})["how"],
              "tableau");
}

// Two equal programs of 12 qubits that no rewrite joins (cp against its split into phases and
// cx gates): the check runs the ladder's state vectors, work the window's thread must not wait for.
std::pair<std::string, std::string> wide_equal_pair() {
    std::string a = "OPENQASM 3.0;\nqubit[12] q;\n";
    std::string b = a;
    for (int i = 0; i < 12; ++i) {
        a += "h q[" + std::to_string(i) + "];\n";
        b += "h q[" + std::to_string(i) + "];\n";
    }
    for (int i = 0; i + 1 < 12; ++i) {
        const std::string c = "q[" + std::to_string(i) + "]", t = "q[" + std::to_string(i + 1) + "]";
        a += "cp(0.3) " + c + ", " + t + ";\n";
        b += "p(0.15) " + c + ";\ncx " + c + ", " + t + ";\np(-0.15) " + t + ";\ncx " + c + ", " + t + ";\np(0.15) " + t + ";\n";
    }
    return {a, b};
}

TEST(EquivalentCommand, SignerAnswersWhileACheckRuns) {
    TestLoop loop;
    Caldra caldra;
    const auto [a, b] = wide_equal_pair();
    const auto meanwhile = testing::signer_meanwhile(caldra, loop, "equivalent", Json{{"a", a}, {"b", b}}.dump());
    // The check went to the blocking pool: nothing answered on the calling thread.
    EXPECT_FALSE(meanwhile.answered_at_once);
    ASSERT_TRUE(meanwhile.signer && meanwhile.signer->ok);
    EXPECT_TRUE(Json::parse(meanwhile.signer->text)["did"].get<std::string>().starts_with("did:key:z"));
    ASSERT_TRUE(meanwhile.reply && meanwhile.reply->ok);
    EXPECT_EQ(meanwhile.order, (std::vector<std::string>{"signer", "equivalent"}));
    EXPECT_EQ(Json::parse(meanwhile.reply->text)["verdict"], "equivalent") << meanwhile.reply->text;
}

TEST(CritiqueCommand, SmellsFiguresAndInputs) {
    const Json doc = call_json("critique", {{"qasm", "OPENQASM 3.0;\nqubit[1] q;\nh q[0];\nh q[0];\n"}});
    ASSERT_EQ(doc["smells"].size(), 1u);
    EXPECT_EQ(doc["smells"][0]["message"], "h on qubit 0 twice in a row (lines 3 and 4): together they do nothing");
    EXPECT_NEAR(call_json("critique", {{"qasm", equiv_commands_bell}})["fidelity_model"]["estimate"].get<double>(), 0.974224, 1e-6);
    // An empty inputs object answers as no inputs; a fractional value is refused.
    EXPECT_EQ(equiv_commands_call("critique", {{"qasm", equiv_commands_bell}, {"inputs", "{}"}}), equiv_commands_call("critique", {{"qasm", equiv_commands_bell}}));
    EXPECT_EQ(equiv_commands_call("critique", {{"qasm", equiv_commands_bell}, {"inputs", nullptr}}), equiv_commands_call("critique", {{"qasm", equiv_commands_bell}}));
    const Json fraction = call_json("critique", {{"qasm", equiv_commands_bell}, {"inputs", R"({"n": 1.5})"}});
    EXPECT_EQ(fraction["ok"], false);
    EXPECT_TRUE(fraction["error"].get<std::string>().starts_with("inputs: ")) << fraction.dump();
    const Json unread = call_json("critique", {{"qasm", "OPENQASM 3.0;\nqubit q\nh q;\n"}});
    EXPECT_EQ(unread.dump(), R"({"ok":false,"error":"line 3: expected `;` [Q004]","line":3})");
    const std::string with_input = "OPENQASM 3.0;\ninput int n;\nqubit[1] q;\nx q[0];\nx q[0];\n";
    const Json at_inputs = call_json("critique", {{"qasm", with_input}, {"inputs", R"({"n": 3})"}});
    EXPECT_EQ(at_inputs["smells"][0]["fixable"], false);
    EXPECT_EQ(at_inputs["inputs"].dump(), R"({"n":3})");
}

TEST(VariantsCommand, AnswersTheEnginesDocument) {
    const Json answer = call_json("variants", {{"qasm", "OPENQASM 3.0;\nqubit[1] q;\nx q[0];\nx q[0];\nh q[0];\n"}});
    EXPECT_EQ(answer["ok"], true);
    ASSERT_EQ(answer["candidates"].size(), 1u);
    EXPECT_EQ(answer["candidates"][0]["equivalence"]["how"], "tableau");
    EXPECT_EQ(call_json("variants", {{"qasm", "x"}})["ok"], false);
}

TEST(RewriteCommand, OperationsAndMessages) {
    const std::string two_h = "OPENQASM 3.0;\nqubit[1] q;\nh q[0];\nh q[0];\n";
    const Json options = call_json("rewrite", {{"name", "options"}, {"args", Json{{"qasm", two_h}}.dump()}});
    EXPECT_EQ(options["options"][0]["id"], "cancel:3,4");
    EXPECT_EQ(options["options"][0]["result"], "OPENQASM 3.0;\nqubit[1] q;\n");
    EXPECT_EQ(equiv_commands_call("rewrite", {{"name", "Apply"}, {"args", "{}"}}), R"({"error":"Apply: no such call on the rewrites"})");
    const Json not_json = call_json("rewrite", {{"name", "apply"}, {"args", "{"}});
    EXPECT_TRUE(not_json["error"].get<std::string>().starts_with("apply: the arguments are not JSON: ")) << not_json.dump();
    const Json merged = call_json("rewrite", {{"name", "options"},
                                              {"args", Json{{"qasm", "OPENQASM 3.0;\nqubit[1] q;\nrz(0.3) q[0];\nrz(-0.1) q[0];\n"}}.dump()}});
    EXPECT_EQ(merged["options"][0]["result"], "OPENQASM 3.0;\nqubit[1] q;\nrz(0.3 - 0.1) q[0];\n");
}

TEST(RewriteCommand, AProofRunsOffTheWindowsThread) {
    TestLoop loop;
    Caldra caldra;
    const std::string two_h = "OPENQASM 3.0;\nqubit[1] q;\nh q[0];\nh q[0];\n";
    const std::string none = "OPENQASM 3.0;\nqubit[1] q;\n";
    testing::Answered proof;
    ASSERT_TRUE(dispatch_command(caldra, "rewrite", Json{{"name", "prove"}, {"args", Json{{"a", two_h}, {"b", none}}.dump()}}.dump(),
                                 proof.slot()));
    EXPECT_FALSE(proof.reply.has_value());
    // Other operations still answer at once.
    testing::Answered options;
    ASSERT_TRUE(dispatch_command(caldra, "rewrite", Json{{"name", "options"}, {"args", Json{{"qasm", two_h}}.dump()}}.dump(),
                                 options.slot()));
    EXPECT_TRUE(options.reply.has_value());
    loop.run_until([&] { return proof.reply.has_value(); });
    ASSERT_TRUE(proof.reply && proof.reply->ok);
    // The engine's own answer, through the pool.
    auto engine = equiv::rewrite_request("prove", Json{{"a", two_h}, {"b", none}});
    ASSERT_TRUE(engine.ok());
    EXPECT_EQ(proof.reply->text, compact_json_text(*engine));
    EXPECT_FALSE(Json::parse(proof.reply->text).contains("error")) << proof.reply->text;
}

TEST(RepairCommand, RepairsWithTheChoicesGiven) {
    const std::string unended = "OPENQASM 3.0;\nqubit[1] q\nh q[0];\n";
    const Json repaired = call_json("repair", {{"qasm", unended}, {"options", "true"}});
    EXPECT_EQ(repaired["qasm"], "OPENQASM 3.0;\nqubit[1] q;\nh q[0];\n");
    EXPECT_EQ(repaired["repairs"][0]["by"], "engine");
    // Blank options, and options that are not JSON, stand for the default choices.
    for (const char* options : {"", " \n\t", "a stray word", "{"}) {
        EXPECT_EQ(equiv_commands_call("repair", {{"qasm", unended}, {"options", options}}), repaired.dump()) << options;
    }
    const Json without_rules = call_json("repair", {{"qasm", unended}, {"options", " {\"rules\": false} "}});
    EXPECT_EQ(without_rules["qasm"], unended);
}

TEST(RepairCommand, ARefusalIsARecordWithItsError) {
    const Json refused = call_json("repair", {{"qasm", equiv_commands_bell}, {"options", R"({"rules": 1})"}});
    std::vector<std::string> names;
    for (const auto& [k, v] : refused.items()) names.push_back(k);
    EXPECT_EQ(names, (std::vector<std::string>{"message", "code", "codes", "outcome", "meaning", "error"}));
    EXPECT_EQ(refused["error"], "rules is true or false [J022]");
    EXPECT_EQ(refused["message"], "rules is true or false [J022]");
    EXPECT_EQ(refused["code"], "J022");
    EXPECT_EQ(refused["outcome"], "refused");
}

}  // namespace
}  // namespace vop::desktop
