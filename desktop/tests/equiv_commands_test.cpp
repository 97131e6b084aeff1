// The commands of the equivalence and rewriting, called through the dispatcher as the page
// calls them.
#include <gtest/gtest.h>

#include "main/dispatcher.hpp"

namespace vop::desktop {
namespace {

// The reply text of a synchronous or inline command.
std::string call(const std::string& name, const Json& payload) {
    Caldra caldra;
    std::optional<shell::CommandReply> reply;
    EXPECT_TRUE(dispatch_command(caldra, name, payload.dump(), [&](shell::CommandReply r) { reply = std::move(r); }));
    EXPECT_TRUE(reply.has_value());
    if (!reply) return {};
    EXPECT_TRUE(reply->ok) << reply->text;
    return reply->text;
}

Json call_json(const std::string& name, const Json& payload) { return Json::parse(call(name, payload)); }

const std::string bell = "OPENQASM 3.0;\nqubit[2] q;\nbit[2] c;\nh q[0];\ncx q[0], q[1];\nc = measure q;\n";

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
    EXPECT_EQ(call("equivalent", {{"a", wide_cp}, {"b", wide_split}}),
              R"x({"verdict":"unchecked","how":"none","why":"23 qubits and not both Clifford: wider than this check runs (22 qubits)"})x");
    EXPECT_EQ(call_json("equivalent", {{"a", "OPENQASM 3.0; qubit[30] q; swap q[0], q[29];"},
                                       {"b", "OPENQASM 3.0; qubit[30] q; cx q[0], q[29]; cx q[29], q[0]; cx q[0], q[29];"}})["how"],
              "tableau");
}

TEST(CritiqueCommand, SmellsFiguresAndInputs) {
    const Json doc = call_json("critique", {{"qasm", "OPENQASM 3.0;\nqubit[1] q;\nh q[0];\nh q[0];\n"}});
    ASSERT_EQ(doc["smells"].size(), 1u);
    EXPECT_EQ(doc["smells"][0]["message"], "h on qubit 0 twice in a row (lines 3 and 4): together they do nothing");
    EXPECT_NEAR(call_json("critique", {{"qasm", bell}})["fidelity_model"]["estimate"].get<double>(), 0.974224, 1e-6);
    // An empty inputs object answers as no inputs; a fractional value is refused.
    EXPECT_EQ(call("critique", {{"qasm", bell}, {"inputs", "{}"}}), call("critique", {{"qasm", bell}}));
    EXPECT_EQ(call("critique", {{"qasm", bell}, {"inputs", nullptr}}), call("critique", {{"qasm", bell}}));
    const Json fraction = call_json("critique", {{"qasm", bell}, {"inputs", R"({"n": 1.5})"}});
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
    EXPECT_EQ(call("rewrite", {{"name", "Apply"}, {"args", "{}"}}), R"({"error":"Apply: no such call on the rewrites"})");
    const Json not_json = call_json("rewrite", {{"name", "apply"}, {"args", "{"}});
    EXPECT_TRUE(not_json["error"].get<std::string>().starts_with("apply: the arguments are not JSON: ")) << not_json.dump();
    const Json merged = call_json("rewrite", {{"name", "options"},
                                              {"args", Json{{"qasm", "OPENQASM 3.0;\nqubit[1] q;\nrz(0.3) q[0];\nrz(-0.1) q[0];\n"}}.dump()}});
    EXPECT_EQ(merged["options"][0]["result"], "OPENQASM 3.0;\nqubit[1] q;\nrz(0.3 - 0.1) q[0];\n");
}

TEST(RepairCommand, RepairsWithTheChoicesGiven) {
    const std::string unended = "OPENQASM 3.0;\nqubit[1] q\nh q[0];\n";
    const Json repaired = call_json("repair", {{"qasm", unended}, {"options", "true"}});
    EXPECT_EQ(repaired["qasm"], "OPENQASM 3.0;\nqubit[1] q;\nh q[0];\n");
    EXPECT_EQ(repaired["repairs"][0]["by"], "engine");
    // Blank options, and options that are not JSON, stand for the default choices.
    for (const char* options : {"", " \n\t", "a stray word", "{"}) {
        EXPECT_EQ(call("repair", {{"qasm", unended}, {"options", options}}), repaired.dump()) << options;
    }
    const Json without_rules = call_json("repair", {{"qasm", unended}, {"options", " {\"rules\": false} "}});
    EXPECT_EQ(without_rules["qasm"], unended);
}

TEST(RepairCommand, ARefusalIsARecordWithItsError) {
    const Json refused = call_json("repair", {{"qasm", bell}, {"options", R"({"rules": 1})"}});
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
