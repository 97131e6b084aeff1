/*
 * Exercises the locks command from outside, with a call name and its arguments as JSON text, and
 * compares the answer text or the error. The calls are check, which judges a proposed text against
 * a base, held, which lists the locked lines and the operations on them, and brief, which puts the
 * rules into sentences. The last test runs all three over one program saved with different line
 * ends and expects the same answers.
 */
#include "verdict/locks.hpp"

#include <gtest/gtest.h>

#include "json/json_text.hpp"

namespace vop::verdict {
namespace {

// Success and failure are folded into one string, so a single comparison covers both and an
// unexpected error shows its text in the failed expectation.
std::string answer(const std::string& name, const std::string& args) {
    auto out = locks(name, args);
    return out ? *out : "message: " + out.error();
}

TEST(LocksCommand, MessagesInOrder) {
    EXPECT_TRUE(answer("check", "{").starts_with("message: check: the arguments are not JSON: "));
    // The arguments are parsed before the name is looked up, so an unknown call with broken JSON
    // reports the JSON.
    EXPECT_TRUE(answer("foo", "{").starts_with("message: foo: the arguments are not JSON: "));
    // Each row packs the call as "name|arguments" with the message it must give. The rows also fix
    // which fault is told first: base comes before proposed, and a brief without a base still
    // reports its bad region.
    const std::pair<const char*, const char*> cases[][1] = {
        {{"foo|{}", "foo: no such call on the rules"}},
        {{"check|[]", "check: give \"base\""}},
        {{"check|{\"base\": \"x\"}", "check: give \"proposed\""}},
        {{"check|{\"base\": 1, \"proposed\": \"x\"}", "check: give \"base\""}},
        {{"held|{}", "held: give \"source\""}},
        {{"brief|{\"locks\": {\"region\": [0, 4]}}", "region [0, 4]: lines count from 1, the first no later than the last"}},
        {{"check|{\"base\": \"x\", \"proposed\": \"y\", \"locks\": {\"region\": [5, 4]}}",
          "region [5, 4]: lines count from 1, the first no later than the last"}},
    };
    // Each row is an array of one pair, so the binding unpacks that one element.
    for (const auto& [c] : cases) {
        const std::string call = c.first;
        // The split is at the first bar, so a bar inside the arguments would stay there.
        const std::size_t bar = call.find('|');
        SCOPED_TRACE(call);
        EXPECT_EQ(answer(call.substr(0, bar), call.substr(bar + 1)), std::string("message: ") + c.second);
    }
    EXPECT_TRUE(answer("brief", R"({"locks": {"qubits": "yes"}})").starts_with("message: not the rules: "));
    EXPECT_TRUE(answer("check", R"({"base": "x", "proposed": "y", "inputs": {"n": 1.5}})").starts_with("message: check: inputs: "));
}

TEST(LocksCommand, Held) {
    // The doubled backslashes leave JSON escapes in the text, which the command's own reader turns
    // into line feeds and quotes.
    const std::string source = "OPENQASM 3.0;\\n// @lock\\nqubit[1] q;\\n// @unlock\\ninclude \\\"stdgates.inc\\\";\\nh q[0];\\n";
    // Steps on held lines only; here the region holds the declaration, not the gate on line 6.
    EXPECT_EQ(answer("held", R"({"source": ")" + source + R"("})"), R"({"held":[[2,4]],"ops":[]})");
    const std::string gated = "OPENQASM 3.0;\\ninclude \\\"stdgates.inc\\\";\\nqubit[1] q;\\n// @lock\\nh q[0];\\n// @unlock\\nx q[0];\\n";
    EXPECT_EQ(answer("held", R"({"source": ")" + gated + R"("})"), R"({"held":[[4,6]],"ops":[0]})");
    // Text that is no program still has its regions found, but its ops are null, unlike the empty
    // list given when a readable program has none on held lines.
    EXPECT_EQ(answer("held", R"({"source": "a\n// @lock\nb\n// @unlock"})"), R"({"held":[[2,4]],"ops":null})");
}

TEST(LocksCommand, CheckAnswersTheProposalCheck) {
    EXPECT_EQ(answer("check", R"({"base": "a\n// @lock\nb\n// @unlock\nc", "proposed": "a\n// @lock\nn\nb\n// @unlock\nc", "locks": null})"),
              "{\"ok\":false,\"changes\":[{\"index\":0,\"line\":3,\"breaches\":[{\"rule\":\"held\",\"why\":\"lines 2 to 4 "
              "are held (// @lock \u2026 // @unlock)\"}]}],\"allowed\":[],\"held\":[[2,4]],\"unread\":null}");
}

TEST(LocksCommand, Brief) {
    const std::pair<const char*, const char*> cases[] = {
        {R"({"base": "", "locks": {}})", R"({"rules":[],"none":true})"},
        {R"({"base": "x", "locks": {"gates": [" CX", "h"], "qubits": true, "avoid_text": ["a  b"]}})",
         R"({"rules":["Use only these gates in what you add: cx, h.","Keep the qubit declarations as they are.","Add no line holding `a b`."],"none":false})"},
        {R"({"base": "x", "locks": {"gates": []}})", R"({"rules":["Use only these gates in what you add: ."],"none":false})"},
        {R"({"base": "x", "locks": {"region": [2, 3]}})",
         R"({"rules":["Change only lines 2 to 3; every other line stays as it is."],"none":false})"},
        {R"({"base": "x", "locks": {"avoid_gates": [" "]}})", R"({"rules":["Add none of these gates: ."],"none":false})"},
        {R"({"base": "x", "locks": {"avoid_text": ["  "]}})", R"({"rules":["Add no line holding ``."],"none":false})"},
        {R"({"base": "1\n// @lock\n3\n// @unlock\n5\n// @lock\n7", "locks": null})",
         "{\"rules\":[\"Leave the lines between `// @lock` and `// @unlock` exactly as they are, the comments included "
         "(lines 2 to 4, 6 to 7).\"],\"none\":false}"},
    };
    for (const auto& [args, expected] : cases) {
        SCOPED_TRACE(args);
        EXPECT_EQ(answer("brief", args), expected);
    }
}

// The lines joined by the given line ends, taken in turn.
std::string ended(const std::vector<std::string>& lines, const std::vector<std::string>& ends) {
    // The last line gets an end too, so nine lines make a text with an empty tenth. The ends list
    // must not be empty, since its size is the divisor.
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) out += lines[i] + ends[i % ends.size()];
    return out;
}

// Dumping escapes carriage returns and line feeds, so they reach the command unchanged inside the
// JSON text.
std::string args_of(const Json& members) { return members.dump(); }

// Locks read lines where the program reader ends them: the same program saved with line
// feeds, carriage return and line feed pairs, carriage returns alone or a mix of the three
// holds the same lines, briefs the same rule and breaches the same changes.
TEST(LocksCommand, EveryLineEndingHoldsAsLineFeedsDo) {
    const std::vector<std::string> lines = {"OPENQASM 3.0;", "include \"stdgates.inc\";", "qubit[2] q;", "bit[2] c;",
                                            "// @lock", "h q;", "x q[-1];", "// @unlock", "c = measure q;"};
    const std::string held = " (lines 5 to 8 are held)";
    // Two of the changes touch no held line: an end placed above the lock can stop the program
    // early, and a larger q widens the held h and moves the qubit that index -1 names.
    const struct {
        const char* name;
        std::string from, to;  // the base's first `from` becomes `to`, "{end}" there the text's line end
        std::string why;
    } changes[] = {
        {"a held line edited", "h q;", "x q;", "lines 5 to 8 are held (// @lock \u2026 // @unlock)"},
        {"an end before the lock", "// @lock", "end;{end}// @lock", "it can end the program before held line 6 runs" + held},
        {"a held broadcast's register grown", "qubit[2] q;", "qubit[3] q;",
         "it changes the size of `q`, and what held line 6 acts on depends on it" + held},
    };
    const struct {
        const char* name;
        std::vector<std::string> ends;
    } endings[] = {
        {"line feeds", {"\n"}},
        {"carriage return and line feed pairs", {"\r\n"}},
        {"carriage returns alone", {"\r"}},
        {"mixed", {"\n", "\r", "\r\n"}},
    };
    for (const auto& e : endings) {
        SCOPED_TRACE(e.name);
        const std::string base = ended(lines, e.ends);
        EXPECT_EQ(answer("held", args_of({{"source", base}})), R"({"held":[[5,8]],"ops":[0,1,2]})");
        EXPECT_EQ(answer("brief", args_of({{"base", base}})),
                  "{\"rules\":[\"Leave the lines between `// @lock` and `// @unlock` exactly as they are, the "
                  "comments included (lines 5 to 8).\"],\"none\":false}");
        for (const auto& c : changes) {
            SCOPED_TRACE(c.name);
            std::string to = c.to;
            // The slot is five characters long and takes the last of the line ends in use, so the
            // added line is split in the same style as the text around it.
            if (const std::size_t slot = to.find("{end}"); slot != std::string::npos) to.replace(slot, 5, e.ends.back());
            std::string proposal = base;
            // Each from text must occur in the base, because replace throws when find gives npos.
            // The first match is the one meant.
            proposal.replace(proposal.find(c.from), c.from.size(), to);
            // The answer is read back as JSON because its line number and wording differ by
            // change. An error answer starts with "message: ", which is not JSON, and stops the
            // test here.
            auto checked = read_json_text(answer("check", args_of({{"base", base}, {"proposed", proposal}})));
            ASSERT_TRUE(checked) << checked.error();
            EXPECT_FALSE((*checked)["ok"].get<bool>());
            // A line end miscounted on one side could show up as further changes, so exactly one
            // is required before the first is looked at.
            ASSERT_EQ((*checked)["changes"].size(), 1u);
            EXPECT_EQ((*checked)["changes"][0]["breaches"], Json::array({Json::object({{"rule", "held"}, {"why", c.why}})}));
            EXPECT_EQ((*checked)["held"], Json::array({Json::array({5, 8})}));
        }
    }
}

}  // namespace
}  // namespace vop::verdict
