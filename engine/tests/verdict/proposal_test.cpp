#include "verdict/proposal.hpp"

#include <gtest/gtest.h>

namespace vop::verdict {
namespace {

constexpr const char* fenced = "a\n// @lock\nb\n// @unlock\nc";
constexpr const char* program = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[2] q;\n";

Locks rules(const char* json) { return read_locks(Json::parse(json)).value(); }

// The "why" of every breach of the answer's first change.
std::vector<std::string> whys(const Json& answer, std::size_t change = 0) {
    std::vector<std::string> out;
    for (const Json& b : answer["changes"][change]["breaches"]) out.push_back(b["rule"].get<std::string>() + ": " + b["why"].get<std::string>());
    return out;
}

TEST(CheckProposal, EqualTextsHaveNoChange) {
    const Json answer = check_proposal(fenced, fenced, {}, {});
    EXPECT_EQ(answer.dump(), R"({"ok":true,"changes":[],"allowed":[],"held":[[2,4]],"unread":null})");
    const Json unread = check_proposal("not a program", "not a program", rules(R"({"gates": ["h"]})"), {});
    EXPECT_TRUE(unread["ok"].get<bool>());
    EXPECT_TRUE(unread["changes"].empty());
    ASSERT_TRUE(unread["unread"].is_string());
    EXPECT_NE(unread["unread"].get<std::string>().find("["), std::string::npos);
}

TEST(CheckProposal, HeldLines) {
    const std::string held = "held: lines 2 to 4 are held (// @lock \u2026 // @unlock)";
    const struct {
        const char* proposal;
        std::uint64_t line;
        bool breached;
    } cases[] = {
        {"a\n// @lock\nnew\nb\n// @unlock\nc", 3, true},   // after the @lock line
        {"a\nnew\n// @lock\nb\n// @unlock\nc", 2, false},  // before it
        {"a\n// @lock\nb\n// @unlock\nnew\nc", 5, false},  // after the @unlock line
        {"a\n// @lock\nb\nnew\n// @unlock\nc", 4, true},   // just before @unlock
        {"a\n// @lock\nb\n// @unlock\nC", 5, false},       // line 5 changed
        {"a\n// @lock\nb\nc", 4, true},                    // the @unlock line deleted
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.proposal);
        const Json answer = check_proposal(fenced, c.proposal, {}, {});
        ASSERT_EQ(answer["changes"].size(), 1u);
        EXPECT_EQ(answer["changes"][0]["line"], c.line);
        EXPECT_EQ(answer["ok"].get<bool>(), !c.breached);
        EXPECT_EQ(whys(answer), c.breached ? std::vector<std::string>{held} : std::vector<std::string>{});
        EXPECT_EQ(answer["allowed"], c.breached ? Json::array() : Json::array({0}));
    }
    // Removed lines across two regions name the region of the first held line.
    const Json two = check_proposal("x\n// @lock\na\n// @unlock\n// @lock\nb\n// @unlock", "x", {}, {});
    EXPECT_EQ(whys(two), std::vector<std::string>{"held: lines 2 to 4 are held (// @lock \u2026 // @unlock)"});
}

TEST(CheckProposal, RegionAskedFor) {
    const std::string base = "1\n2\n3\n4\n5\n6\n7\n8";
    const std::string why = "region: it changes the program outside lines 3 to 5, the region asked for";
    const struct {
        const char* proposal;
        bool breached;
    } cases[] = {
        {"1\n2\nn\n3\n4\n5\n6\n7\n8", false},  // L = 3
        {"1\n2\n3\n4\n5\nn\n6\n7\n8", false},  // L = 6
        {"1\n2\n3\n4\n5\n6\nn\n7\n8", true},   // L = 7
        {"1\n2\n3\n4\nx\ny\n7\n8", true},      // lines 5 and 6
        {"1\n2\nx\ny\nz\n6\n7\n8", false},     // lines 3 to 5
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.proposal);
        const Json answer = check_proposal(base, c.proposal, rules(R"({"region": [3, 5]})"), {});
        EXPECT_EQ(whys(answer), c.breached ? std::vector<std::string>{why} : std::vector<std::string>{});
    }
}

TEST(CheckProposal, QubitsAndAvoidedTexts) {
    const Locks qubits = rules(R"({"qubits": true})");
    const std::string held = "qubits: the qubit declarations are held";
    EXPECT_EQ(whys(check_proposal("a\nb", "a\n  qubit[2] anc;\nqreg r[1];\nb", qubits, {})), std::vector<std::string>{held});
    EXPECT_EQ(whys(check_proposal("a\nqubit q;\nb", "a\nb", qubits, {})), std::vector<std::string>{held});
    EXPECT_TRUE(whys(check_proposal("a\nb", "a\n// qubit q;\nqreg\tr[1];\nb", qubits, {})).empty());

    const Locks measure = rules(R"({"avoid_text": ["measure   q", "   "]})");
    EXPECT_EQ(whys(check_proposal("a", "a\nc = measure  q;", measure, {})),
              std::vector<std::string>{"avoid: it adds `measure q`, which is to be avoided"});
    EXPECT_TRUE(whys(check_proposal("a", "a\nMeasure q", measure, {})).empty());
}

TEST(CheckProposal, Gates) {
    const std::string base = program;
    const auto added = [&](const char* lines) { return base + lines; };
    EXPECT_EQ(whys(check_proposal(base, added("rz(0.5) q[0];\n"), rules(R"({"gates": ["h", "CX"]})"), {})),
              std::vector<std::string>{"gates: it adds `rz`, and only cx, h may be used"});
    EXPECT_EQ(whys(check_proposal(base, added("h q[0];\n"), rules(R"({"gates": []})"), {})),
              std::vector<std::string>{"gates: it adds `h`, and only  may be used"});
    EXPECT_EQ(whys(check_proposal(base, added("x q[0];\nx q[1];\n"), rules(R"({"avoid_gates": ["x"]})"), {})),
              std::vector<std::string>{"avoid: it adds `x`, which is to be avoided"});
    // Allowed and avoided at once: avoided.
    EXPECT_EQ(whys(check_proposal(base, added("x q[0];\n"), rules(R"({"gates": ["x"], "avoid_gates": ["X"]})"), {})),
              std::vector<std::string>{"avoid: it adds `x`, which is to be avoided"});
    // The text check and the gate check make one object.
    EXPECT_EQ(whys(check_proposal(base, added("cx q[0], q[1];\n"), rules(R"({"avoid_text": ["cx"], "avoid_gates": ["cx"]})"), {})),
              std::vector<std::string>{"avoid: it adds `cx`, which is to be avoided"});

    // The same gate added in two changes: one breach in each; a gate on a kept line counts nothing.
    const std::string two_base = base + "h q[0];\nbarrier q;\n";
    const Json two = check_proposal(two_base, base + "x q[1];\nh q[0];\nbarrier q;\nx q[0];\n", rules(R"({"avoid_gates": ["x", "h"]})"), {});
    ASSERT_EQ(two["changes"].size(), 2u);
    EXPECT_EQ(whys(two, 0), std::vector<std::string>{"avoid: it adds `x`, which is to be avoided"});
    EXPECT_EQ(whys(two, 1), std::vector<std::string>{"avoid: it adds `x`, which is to be avoided"});

    // Inputs reach the reader.
    const std::string looped = base + "input int n;\nfor int i in [0:n] { h q[0]; }\n";
    const Json with_inputs = check_proposal(base, looped, rules(R"({"gates": ["x"]})"), {{"n", 2}});
    EXPECT_TRUE(with_inputs["unread"].is_null());
    EXPECT_EQ(whys(with_inputs), std::vector<std::string>{"gates: it adds `h`, and only x may be used"});
}

TEST(CheckProposal, UnreadProposal) {
    const std::string base = program;
    const Json answer = check_proposal(base + "h q[0];\n", base + "h q[0]\nx q[1];\n", rules(R"({"gates": ["h"]})"), {});
    ASSERT_TRUE(answer["unread"].is_string());
    const std::string message = answer["unread"].get<std::string>();
    EXPECT_TRUE(message.starts_with("line 5: ")) << message;
    for (const Json& change : answer["changes"]) {
        ASSERT_EQ(change["breaches"].size(), 1u);
        EXPECT_EQ(change["breaches"][0]["why"], "the proposal does not read, so its gates cannot be checked: " + message);
    }
    // A change that only removes lines gets no gate breach, but the reads breach when unread.
    const Json removal = check_proposal(base + "h q[0];\n", base, rules(R"({"gates": []})"), {});
    EXPECT_TRUE(removal["ok"].get<bool>());
    const Json removal_unread = check_proposal("x\ny", "x", rules(R"({"gates": []})"), {});
    EXPECT_FALSE(removal_unread["ok"].get<bool>());
    EXPECT_EQ(removal_unread["changes"][0]["breaches"][0]["rule"], "reads");
    // No gate rule: never read.
    EXPECT_TRUE(check_proposal("x", "not a program", {}, {})["unread"].is_null());
}

TEST(CheckProposal, AllowedListsTheChangesWithoutBreaches) {
    const Json answer = check_proposal(fenced, "A\n// @lock\nb\nB\n// @unlock\nc\nD", {}, {});
    ASSERT_EQ(answer["changes"].size(), 3u);
    EXPECT_EQ(answer["allowed"], Json::array({0, 2}));
    EXPECT_FALSE(answer["ok"].get<bool>());
}

TEST(NormaliseWhiteSpace, RunsBecomeOneSpace) {
    EXPECT_EQ(normalise_white_space("  a \t\u00a0 b  "), "a b");
    EXPECT_EQ(normalise_white_space("   "), "");
    EXPECT_EQ(normalise_white_space("ab"), "ab");
}

}  // namespace
}  // namespace vop::verdict
