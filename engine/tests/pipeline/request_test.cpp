/*
 * Checks compile_request from the JSON request to the finished document: what it refuses and in
 * which words, which members the answer holds and in what order, and how a pass from a registry of
 * the caller's shows up in the component list. Refusals come back as an error value whose text is
 * compared whole, so a change of wording fails here. The last test calls stamp_engine directly,
 * the step that sets the schema and engine members of a document.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pipeline/request.hpp"
#include "registry/stamp.hpp"
#include "compile_support.hpp"
#include "test_pass.hpp"

namespace {

using vop::compile_request;
using Json = nlohmann::ordered_json;
using vop::testing::member_names;

// Holds no quote, backslash or other character that JSON escapes; the splice in the Refusals test
// relies on this.
const std::string kRequestBell = "OPENQASM 3.0; qubit[2] q; bit[2] c; h q[0]; cx q[0], q[1]; c = measure q;";


// Some rows pin which check speaks. Level 3 comes with the standard basis because an epsilon of
// 0.75 is accepted there, which leaves the level as the fault. The first row's number is 2^53 + 1,
// two above the limit, and its missing program goes unmentioned.
TEST(CompileRequest, Refusals) {
    struct Row {
        const char* request;
        std::string message;
    } rows[] = {
        // The numbers come first, before the program is looked at.
        {R"({"level": 9007199254740993})",
         "`level`: a whole number here must be within \u00b19007199254740991 (2^53 \u2212 1), so that every JSON reader "
         "reads it alike and the receipt binds it [J005]"},
        {R"({})", "give \"qasm\": the program"},
        {R"({"qasm": 3})", "give \"qasm\": the program"},
        {R"([1])", "give \"qasm\": the program"},
        {R"({"qasm": "BELL", "epsilon": 0.75})", "\u03b5 = 0.75: at most 0.5 for Clifford+T"},
        {R"({"qasm": "BELL", "epsilon": 0.75, "basis": "standard", "level": 3})", "\"level\" is 0 to 2"},
        {R"({"qasm": "BELL", "passes": ["Lower"]})",
         "compile: no pass Lower here; the passes here are lower, simplify, phase_fold, resynth_1q, resynth_2q, "
         "approximate, twirl, dd [J060]"},
        {R"({"qasm": "OPENQASM 3.0; qubit q; rz(0.3) q;", "epsilon": 1e-300})",
         "\u03b5 = 1e-300 shared by 1 rotations leaves 1e-300 each, below the 1e-15 a rotation is approximated to; give "
         "a larger \u03b5 or fewer rotations"},
    };
    for (const Row& row : rows) {
        std::string text = row.request;
        // BELL stands inside a JSON string already, so the dumped program loses its own two
        // quotes: substr skips the first and stops before the last. The length fits because
        // nothing in the program was escaped.
        if (const auto at = text.find("BELL"); at != std::string::npos) text.replace(at, 4, Json(kRequestBell).dump().substr(1, kRequestBell.size()));
        const auto answer = compile_request(Json::parse(text));
        ASSERT_FALSE(answer.ok()) << text;
        EXPECT_EQ(answer.error(), row.message) << text;
    }
    // The same epsilon that the Clifford+T row refuses passes under the standard basis.
    EXPECT_TRUE(compile_request(Json{{"qasm", kRequestBell}, {"epsilon", 0.75}, {"basis", "standard"}}).ok());
}

TEST(CompileRequest, TheResultDocument) {
    auto plain = compile_request(Json{{"qasm", kRequestBell}});
    ASSERT_TRUE(plain.ok()) << plain.error();
    EXPECT_EQ(member_names(*plain),
              (std::vector<std::string>{"ok", "options", "qasm", "certificate", "engine", "schema"}));
    // The request gave no options, so these are the defaults, written out in the answer.
    EXPECT_EQ((*plain)["options"], (Json{{"epsilon", 1e-6}, {"level", 1}, {"basis", "clifford_t"}}));
    EXPECT_EQ((*plain)["schema"], "vop.rodavar.compile-result/1");
    EXPECT_EQ((*plain)["engine"], (Json{{"name", "vop-quantum"}, {"version", "0.9.0"}}));
    EXPECT_EQ((*plain)["certificate"]["format"], "vop.rodavar.compile/1");
    // Asking for stages puts that member between certificate and engine. At level 0 two passes
    // remain, and the last stage's program must equal the program returned.
    auto staged = compile_request(Json{{"qasm", kRequestBell}, {"stages", true}, {"level", 0u}});
    ASSERT_TRUE(staged.ok()) << staged.error();
    EXPECT_EQ(member_names(*staged),
              (std::vector<std::string>{"ok", "options", "qasm", "certificate", "stages", "engine", "schema"}));
    const Json& stages = (*staged)["stages"];
    ASSERT_EQ(stages.size(), 2u);
    EXPECT_EQ(member_names(stages[0]), (std::vector<std::string>{"pass", "qasm"}));
    EXPECT_EQ(stages[0]["pass"], "lower");
    EXPECT_EQ(stages[1]["pass"], "approximate");
    EXPECT_EQ(stages[1]["qasm"], (*staged)["qasm"]);
}

TEST(CompileRequest, ARegisteredPassListsEveryComponentUsed) {
    auto pass = std::make_shared<vop::testing::TestPass>("mine", vop::PassBasis::Any, vop::PassBasis::Any, std::nullopt,
                                                         vop::testing::echo);
    const vop::registry::Registry registry = vop::testing::registry_with(pass);
    // The inner braces make a JSON array, since their elements are plain strings and not key and
    // value pairs. The registry goes in as the second argument so that the name "mine" can be
    // found.
    auto answer = compile_request(Json{{"qasm", kRequestBell}, {"basis", "standard"}, {"passes", {"mine", "lower"}}}, registry);
    ASSERT_TRUE(answer.ok()) << answer.error();
    EXPECT_EQ(member_names(*answer),
              (std::vector<std::string>{"ok", "options", "qasm", "certificate", "engine", "schema", "components"}));
    std::vector<std::string> names;
    for (const Json& c : (*answer)["components"]) {
        names.push_back(c["name"]);
        // Both directions are checked: "mine" must carry the certified member, and the built-in
        // components must lack it.
        EXPECT_EQ(c.contains("certified"), c["name"] == "mine") << c.dump();
    }
    // The qasm front end, standard level 1, then the extras, each once.
    EXPECT_EQ(names, (std::vector<std::string>{"qasm", "simplify", "lower", "phase_fold", "mine"}));
    EXPECT_EQ((*answer)["components"][4]["certified"], false);
    // Index 5 lies past the five components: the certificate's list of passes can name a pass
    // again, while the component list does not.
    EXPECT_EQ((*answer)["certificate"]["passes"][5]["check"]["verdict"], "proof");
}

TEST(StampEngine, ReplacesInPlace) {
    Json document = Json{{"schema", "old"}, {"x", 1}};
    // The schema keeps its first place and gets the new value, and engine is appended. A document
    // that is not an object, as below, is left as it was.
    vop::stamp_engine(document, "vop.rodavar.compile-result/1");
    EXPECT_EQ(member_names(document), (std::vector<std::string>{"schema", "x", "engine"}));
    EXPECT_EQ(document["schema"], "vop.rodavar.compile-result/1");
    Json text = "not an object";
    vop::stamp_engine(text, "x");
    EXPECT_EQ(text, "not an object");
}

}  // namespace
