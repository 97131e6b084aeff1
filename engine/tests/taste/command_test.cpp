/*
 * Drives the taste calls as a caller would, with a call name and a JSON text, and checks the JSON
 * answer or the exact error. answer_of and error_of wrap taste_command for the two outcomes, and
 * the argument strings are spliced together by hand so that malformed input can be sent too. No
 * state is seen to live between calls: choose returns the extended profile, and the next call has
 * to pass it back in. The last test goes past the JSON layer and uses record_choice and
 * rank_candidates directly.
 */
#include "taste/command.hpp"

#include "json/json_text.hpp"
#include "json/json_write.hpp"
#include "taste/choice.hpp"
#include "taste/rank.hpp"
#include "equiv/ladder/ladder.hpp"
#include "taste_support.hpp"

namespace vop::taste {
namespace {

using support::qasm_text;

// draft is lean with two x gates on the second qubit that cancel, so the two are the same circuit.
// other_way adds a z that flips the sign of one half of the entangled state, so it differs from
// both as a circuit and also in the state it prepares.
const std::string draft = qasm_text(2, "h q[0];\nx q[1];\nx q[1];\ncx q[0], q[1];\n");
const std::string lean = qasm_text(2, "h q[0];\ncx q[0], q[1];\n");
const std::string other_way = qasm_text(2, "h q[0];\ncx q[0], q[1];\nz q[0];\n");

// Dumping the value adds the quotes and escapes the newlines, which lets QASM text be pasted into
// a JSON string.
Json quoted(const std::string& text) { return Json(text); }

// The extra text goes in raw before the closing brace, so it must begin with a comma.
std::string args_choose(const std::string& chosen, const std::string& other, const std::string& extra = "") {
    return R"({"chosen":)" + quoted(chosen).dump() + R"(,"other":)" + quoted(other).dump() + extra + "}";
}

// A refused call is recorded as a test failure and yields a null value, as does an answer that is
// not JSON; the calling test goes on from there.
Json answer_of(const std::string& name, const std::string& args) {
    auto a = taste_command(name, args);
    EXPECT_TRUE(a) << name << " " << args << ": " << (a ? "" : a.error());
    if (!a) return Json();
    auto v = read_json_text(*a);
    return v ? *v : Json();
}

// An unexpected success is recorded as a failure and yields an empty string, so the comparison in
// the caller normally fails as well.
std::string error_of(const std::string& name, const std::string& args) {
    auto a = taste_command(name, args);
    EXPECT_FALSE(a) << name << " " << args;
    return a ? std::string() : a.error();
}

TEST(TasteCommand, Failures) {
    // An empty message means that only the refusal itself is checked in the loop; the two such
    // texts are compared by their beginning further down. The rows also fix an order: an unknown
    // call with a bad profile reports the profile, so the profile is read before the name is
    // looked up. Names match exactly, including case and trailing spaces.
    struct Case {
        std::string name;
        std::string args;
        std::string message;
    } cases[] = {
        {"summary", "{} x", ""},
        {"summary", R"({"inputs":{"n":2.0}})", "summary: inputs: invalid type: floating point `2.0`, expected i64"},
        {"summary", R"({"inputs":{"n":"2"}})", "summary: inputs: invalid type: string \"2\", expected i64"},
        {"summary", R"({"inputs":null})", "summary: inputs: invalid type: null, expected a map"},
        {"summary", R"({"profile":null})", "the taste profile is not one: invalid type: null, expected struct Profile"},
        {"nothing", R"({"profile":7})", "the taste profile is not one: invalid type: integer `7`, expected struct Profile"},
        {"summary", R"({"profile":{"taste":2,"name":"x","choices":[]}})", "a taste profile of form 2; this engine reads form 1"},
        {"Rank", "{}", "Rank: no such call on the taste model"},
        {"rank ", "{}", "rank : no such call on the taste model"},
        {"rank", "{}", "give \"candidates\": [{name, qasm, cost?}]"},
        {"next", R"({"candidates":[{"name":"a"}]})", "a candidate needs its qasm"},
        {"next", R"({"candidates":[{"qasm":"a"}]})", "a candidate needs a name"},
        {"features", "null", "features: give \"qasm\""},
        {"features", R"({"qasm":"nope"})", ""},
        {"choose", R"({"chosen":5})", "choose: give \"chosen\""},
        {"choose", R"({"chosen":"x"})", "choose: give \"other\""},
    };
    for (const Case& c : cases) {
        const std::string message = error_of(c.name, c.args);
        if (c.message.empty()) continue;
        EXPECT_EQ(message, c.message) << c.name << " " << c.args;
    }
    // rfind with position 0 can match only at the start, which makes this a prefix test; the rest
    // of the message comes from the parser.
    EXPECT_EQ(error_of("summary", "{} x").rfind("summary: the arguments are not JSON: ", 0), 0u);
    EXPECT_EQ(error_of("features", R"({"qasm":"nope"})").rfind("it does not read: ", 0), 0u);
}

TEST(TasteCommand, ArgumentsOfAnotherKindAreAbsent) {
    // These are valid JSON but not objects. They count as no arguments at all, so the summary is
    // that of a fresh profile, whereas text that is not JSON is refused.
    for (const char* args : {"null", "[]", "5"}) {
        const Json s = answer_of("summary", args);
        EXPECT_EQ(s["name"], "mine");
        EXPECT_EQ(s["choices"], 0);
    }
}

TEST(TasteCommand, ChooseRefusals) {
    // Parts and tasks match exactly, and an empty part is refused, not treated as absent. The same
    // program with blank space around it counts as the same text. The reason for a failed proof is
    // taken from check_equivalence itself, so the expected message follows its wording.
    struct Case {
        std::string args;
        std::string message;
    } cases[] = {
        {args_choose(draft, lean, R"(,"part":"Economy")"), "Economy: a part is one of economy, clarity, insight, precision, utility"},
        {args_choose(draft, lean, R"(,"part":"economy ")"), "economy : a part is one of economy, clarity, insight, precision, utility"},
        {args_choose(draft, lean, R"(,"part":"")"), ": a part is one of economy, clarity, insight, precision, utility"},
        {args_choose(draft, "  \n" + draft + "\n "), "the two programs are the same text: there is nothing to choose"},
        {args_choose(draft, other_way),
         "the engine does not prove that they are the same circuit (" +
             equiv::check_equivalence(support::read_program(draft), support::read_program(other_way))["why"].get<std::string>() +
             "): a choice is only between programs that do the same thing"},
        {args_choose(draft, lean, R"(,"task":"same")"), "same: a task is equivalent (the same circuit) or prepares (the same state)"},
        {args_choose("nope", "also nope", R"(,"task":"same")"), ""},
    };
    for (const Case& c : cases) {
        const std::string message = error_of("choose", c.args);
        if (!c.message.empty()) { EXPECT_EQ(message, c.message); }
    }
    // With both programs unreadable the chosen one is reported.
    EXPECT_EQ(error_of("choose", args_choose("nope", "also nope")).rfind("the program chosen does not read: ", 0), 0u);
    EXPECT_EQ(error_of("choose", args_choose(draft, "nope")).rfind("the other program does not read: ", 0), 0u);
    // The weaker task asks only for equal states. It still refuses here, because the z turns |00>
    // + |11> into |00> - |11>.
    const std::string prepared = error_of("choose", args_choose(lean, other_way, R"(,"task":"prepares")"));
    EXPECT_NE(prepared.find("make the same state"), std::string::npos) << prepared;
}

TEST(TasteCommand, ChooseAppendsAndWritesTheProfileBack) {
    // Optional members of the wrong kind do not fail the call: the part is dropped, the task falls
    // back to equivalent and the negative time becomes 0. A part given as a string, by contrast,
    // must be a known one.
    const Json first = answer_of("choose", args_choose(lean, draft, R"(,"part":7,"at":-5,"task":7)"));
    // Both programs use only h, x and cx, which are Clifford gates, so a tableau is enough to
    // prove them equal.
    EXPECT_EQ(first["how"], "tableau");
    EXPECT_EQ(first["summary"]["choices"], 1);
    const Json& profile = first["profile"];
    EXPECT_EQ(profile["name"], "mine");
    ASSERT_EQ(profile["choices"].size(), 1u);
    const Json& c = profile["choices"][0];
    EXPECT_FALSE(c.contains("part"));
    EXPECT_EQ(c["task"], "equivalent");
    EXPECT_EQ(c["at"], 0);
    EXPECT_EQ(c["chosen"]["source"], lean);
    EXPECT_EQ(c["chosen"]["digest"].get<std::string>().size(), 64u);

    // Read back, extended by one more choice, the first stays byte for byte.
    const Json second = answer_of("choose", args_choose(draft, lean, R"(,"part":"clarity","at":12,"profile":)" + profile.dump()));
    ASSERT_EQ(second["profile"]["choices"].size(), 2u);
    // Compact text is compared instead of values, so a change in member order or number format in
    // an old choice would show.
    EXPECT_EQ(compact_json_text(second["profile"]["choices"][0]), compact_json_text(c));
    EXPECT_EQ(second["profile"]["choices"][1]["part"], "clarity");
    EXPECT_EQ(second["profile"]["choices"][1]["at"], 12);
    // Read and written again unchanged.
    auto read = read_taste_profile(second["profile"]);
    ASSERT_TRUE(read);
    EXPECT_EQ(compact_json_text(write_profile(*read)), compact_json_text(second["profile"]));
}

TEST(TasteCommand, Features) {
    // lean has one h and one cx, hence two kinds.
    const Json f = answer_of("features", R"({"qasm":)" + quoted(lean).dump() + "}");
    EXPECT_EQ(f["features"].size(), 10u);
    EXPECT_EQ(f["features"]["kinds"], 2.0);
}

TEST(TasteCommand, NextPair) {
    const Json none = answer_of("next", R"({"candidates":[]})");
    // Too few candidates is an answer with a null and a reason, not an error. Comparing the dumped
    // text also fixes the member order.
    EXPECT_EQ(none.dump(), R"({"a":null,"why":"no two of them differ in anything the engine measures"})");
    // The closing brace is left off so that further members can be appended. "l" and "l2" have the
    // same text, so only a pair with "d" differs, and the cost given as a string does not fail the
    // call.
    const std::string cands = R"({"candidates":[{"name":"d","qasm":)" + quoted(draft).dump() + R"(},{"name":"l","qasm":)" +
                              quoted(lean).dump() + R"(,"cost":"12"},{"name":"l2","qasm":)" + quoted(lean).dump() + "}]";
    const Json pair = answer_of("next", cands + "}");
    EXPECT_EQ(pair["a"], "d");
    EXPECT_EQ(pair["b"], "l");
    EXPECT_EQ(pair["how"], "tableau");
    // With no choices in the profile there is nothing to prefer, so either side is equally likely.
    EXPECT_EQ(pair["p_a"], 0.5);
    // The task is looked at only once a pair is checked.
    EXPECT_EQ(error_of("next", cands + R"(,"task":"same"})"), "same: a task is equivalent (the same circuit) or prepares (the same state)");
    const Json different = answer_of("next", R"({"candidates":[{"name":"a","qasm":)" + quoted(lean).dump() +
                                                 R"(},{"name":"b","qasm":)" + quoted(other_way).dump() + "}]}");
    EXPECT_EQ(different["why"], "the engine proves none of the least certain pairs equal");
}

TEST(TasteCommand, Rank) {
    // The object is left open here too, so that each call can add its own dial.
    const std::string list = R"({"candidates":[{"name":"a","qasm":)" + quoted(draft).dump() + R"(,"cost":2},{"name":"b","qasm":)" +
                             quoted(lean).dump() + R"(,"cost":1},{"name":"c","qasm":)" + quoted(other_way).dump() +
                             R"(,"cost":3}])";
    const Json r = answer_of("rank", list + R"(,"dial":3})");
    // A dial above the range is brought down to 1, while one given as a string counts as 0.
    EXPECT_EQ(r["dial"], 1.0);
    EXPECT_EQ(r["choices"], 0);
    ASSERT_EQ(r["ranked"].size(), 3u);
    // Three candidates are not narrowed; the list of four below is.
    EXPECT_TRUE(r["narrowing"].is_null());
    const Json zero = answer_of("rank", list + R"(,"dial":"0.5"})");
    EXPECT_EQ(zero["dial"], 0.0);
    // No choices, dial 0: every final is 0 and the list order stands; the cheapest is not first.
    EXPECT_EQ(zero["ranked"][0]["name"], "a");
    EXPECT_EQ(zero["ranked"][0]["final"], 0.0);
    EXPECT_EQ(zero["ranked"][0]["parts"], Json::object());
    // The cost alone would put "b" first at 1, while the ranking puts "a" first, and that
    // difference is what gets listed.
    EXPECT_EQ(zero["disagree"].dump(), R"([{"part":"cost","first":"b"}])");
    EXPECT_EQ(zero["ranked"][1]["cost"], 1.0);
    const std::string four = R"({"candidates":[{"name":"a","qasm":)" + quoted(draft).dump() + R"(},{"name":"b","qasm":)" +
                             quoted(lean).dump() + R"(},{"name":"c","qasm":)" + quoted(other_way).dump() +
                             R"(},{"name":"d","qasm":)" + quoted(qasm_text(13, "h q[0];\n")).dump() + "}]}";
    const Json r4 = answer_of("rank", four);
    EXPECT_EQ(r4["narrowing"]["first"], 3);
    EXPECT_EQ(r4["narrowing"]["by"], "order");
    // The candidate on 13 qubits stays in the ranking, with null where these two figures would
    // stand, so readers must handle null apart from 0.
    EXPECT_TRUE(r4["ranked"][3]["novelty"].is_null());
    EXPECT_TRUE(r4["ranked"][3]["typicality"].is_null());
    EXPECT_EQ(error_of("rank", R"({"candidates":[{"name":"a","qasm":"x"},{"name":"b","qasm":"y"}]})").rfind("a does not read: ", 0), 0u);
    const Json empty = answer_of("rank", R"({"candidates":[]})");
    // An empty list is answered, whereas a missing one is refused.
    EXPECT_EQ(empty.dump(), R"({"choices":0,"dial":0.0,"ranked":[],"disagree":[],"narrowing":null})");
}

TEST(TasteCommand, RankFollowsTheProfile) {
    // Taught that fewer gates are better, the leanest comes first, with the economy axis kept.
    Profile p;
    for (int i = 0; i < 3; ++i) {
        // The spaces and the trailing comment make three different texts of the same circuit.
        // record_choice adds to the profile it is given, which is why three choices are counted
        // later.
        auto r = record_choice(p, lean + std::string(i, ' ') + "//" + std::to_string(i), draft, std::string("economy"),
                               "equivalent", {}, 0);
        ASSERT_TRUE(r) << r.error();
    }
    const std::vector<Candidate> cands{{"draft", draft, std::nullopt}, {"lean", lean, std::nullopt}};
    // At dial 0 only the learned score orders the list. "lean" is given second, so it can come
    // first only by scoring higher.
    auto ranked = rank_candidates(p.choices, cands, {}, 0.0);
    ASSERT_TRUE(ranked) << ranked.error();
    EXPECT_EQ((*ranked)["choices"], 3);
    EXPECT_EQ((*ranked)["ranked"][0]["name"], "lean");
    EXPECT_TRUE((*ranked)["ranked"][0]["parts"].contains("economy"));
    EXPECT_GT((*ranked)["ranked"][0]["score"].get<double>(), 0.0);
    // Neither candidate has a cost, so no cost order can contradict the ranking.
    EXPECT_TRUE((*ranked)["disagree"].empty());
}

}  // namespace
}  // namespace vop::taste
