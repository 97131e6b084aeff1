// The seven answer requests and the rules text for language models.
#include <gtest/gtest.h>

#include "answer_support.hpp"
#include "draw/commands.hpp"
#include "draw/views.hpp"
#include "planner/planner.hpp"
#include "json/json_write.hpp"
#include "receipt/did_key.hpp"
#include "verdict/job_services.hpp"

namespace {

using namespace vop::answer;
using answer_test::bell_program;
using answer_test::keyed_host;

// Sets the members one by one on an object, so the result is an object even for an empty list. A
// key given twice would keep its last value.
Json args_of(std::initializer_list<std::pair<const char*, Json>> members) {
    Json out = Json::object();
    for (const auto& [key, value] : members) out[key] = value;
    return out;
}

// Tells only whether the request itself failed. A statement that cannot be evaluated still comes
// back in a successful reply, with ok false inside it, and gives "ok" here.
std::string message_of(const vop::Result<Json>& reply) { return reply ? "ok" : reply.error(); }

TEST(AnswerPrompt, TextAndLines) {
    const std::string prompt = answer_prompt();
    // The exact size catches a change anywhere in the prompt, including the parts no line below
    // looks for. Whoever changes the wording of a view, a call or a rule has to set the new sizes
    // here.
    EXPECT_EQ(prompt.size(), 4863u);
    EXPECT_NE(prompt.find("\n- Answer(children: a list of view names): The root: the views it lists, in order.\n"),
              std::string::npos);
    EXPECT_NE(prompt.find("\n- Histogram(sample: @Sample(...)): The counts of a sample, as bars.\n"), std::string::npos);
    EXPECT_NE(prompt.find("\n- @Check(program: a program's name, intent: an intent, tolerance?: a number, noise?: noise "
                          "as {\"readout\": 0.02}): The engine's verdict on the program against what it must do (under "
                          "this noise, when given).\n"),
              std::string::npos);
    EXPECT_NE(prompt.find("- @Seal(statements: a list of names): A receipt over the programs and the engine's answers "
                          "named, signed by the host's key.\n\nA whole answer:\n\n"),
              std::string::npos);
    EXPECT_TRUE(prompt.ends_with(std::string(example_answer())));
    EXPECT_EQ(example_answer().size(), 371u);
    // The heading with its newline is 7 characters long, so it starts at 1547 and the list of
    // views begins at 1554.
    EXPECT_EQ(prompt.find("Views:\n"), 1554u - 7u);
    EXPECT_EQ(prompt_signature(*find_call("Sample")),
              "Sample(program: a program's name, shots: a whole number, seed?: a whole number, noise?: noise as "
              "{\"readout\": 0.02})");
    // a view and a call of one name appear once in each part
    EXPECT_NE(prompt.find("\n- Plan(plan: @Plan(...))"), std::string::npos);
    EXPECT_NE(prompt.find("\n- @Plan(program: a program's name)"), std::string::npos);
}

TEST(AnswerRequests, CommonFailures) {
    const AnswerHost host = keyed_host();
    const Json text = args_of({{"text", "x = 1\n"}});
    // The call names are matched with their case, so Parse is not parse. Arguments that are a list
    // are treated like arguments without a text, and marker asks for a statement but no text.
    EXPECT_EQ(message_of(answer_request("Parse", text, host)),
              "no answer call Parse: parse, snapshot, value, values, evaluate, verify, marker or prompt");
    EXPECT_EQ(message_of(answer_request("parse", Json::array({"x = 1"}), host)), "give \"text\": the answer's text");
    EXPECT_EQ(message_of(answer_request("parse", args_of({{"text", 5}}), host)), "give \"text\": the answer's text");
    EXPECT_EQ(message_of(answer_request("value", text, host)), "give \"name\": the statement's");
    EXPECT_EQ(message_of(answer_request("marker", Json::object(), host)), "give \"statement\": the seal's name");
    // The prompt takes nothing from its arguments, so even a plain string in place of an object is
    // accepted.
    auto prompt = answer_request("prompt", Json("anything"), host);
    ASSERT_TRUE(prompt.ok());
    EXPECT_EQ((*prompt)["prompt"], answer_prompt());
}

TEST(AnswerRequests, ParseSnapshotAndValue) {
    const AnswerHost host = keyed_host();
    auto parsed = answer_request("parse", args_of({{"text", "x = 1"}}), host);
    ASSERT_TRUE(parsed.ok());
    EXPECT_EQ((*parsed)["statements"].size(), 1u);
    auto snapshot = answer_request("snapshot", args_of({{"text", "x = 1"}}), host);
    ASSERT_TRUE(snapshot.ok());
    EXPECT_EQ((*snapshot)["statements"].size(), 0u);
    EXPECT_EQ((*snapshot)["complete"], false);

    // Without "complete" the text is read as a snapshot, so the line with no newline is not there
    // yet and x is unknown. With it the same text is read whole and gives 1. The request succeeds
    // both times; only the document tells that the value failed.
    auto unfinished = answer_request("value", args_of({{"text", "x = 1"}, {"name", "x"}}), host);
    ASSERT_TRUE(unfinished.ok());
    EXPECT_EQ(vop::compact_json_text(*unfinished),
              R"({"message":"no statement x","code":null,"codes":[],"outcome":"failed","meaning":"","ok":false,)"
              R"("error":"no statement x"})");
    auto whole = answer_request("value", args_of({{"text", "x = 1"}, {"name", "x"}, {"complete", true}}), host);
    ASSERT_TRUE(whole.ok());
    EXPECT_EQ(vop::compact_json_text(*whole), R"({"ok":true,"value":1})");
}

TEST(AnswerRequests, ValuesOfSeveralStatementsFromOneReading) {
    const AnswerHost host = keyed_host();
    const std::string text = "x = 1\nn = [x, 2]\nt = Text(\"hi\")\nbad = Foo()\n";
    // Six entries give four results: the second n falls together with the first and the 7, which
    // is no string, is passed over. A dropped and an undeclared name do get a result, with an
    // error in it.
    auto reply = answer_request("values", args_of({{"text", text}, {"names", Json::array({"n", "t", "bad", "none", "n", 7})},
                                                   {"complete", true}}),
                                host);
    ASSERT_TRUE(reply.ok());
    EXPECT_EQ((*reply)["digest"], answer_digest(text));
    const Json& results = (*reply)["results"];
    EXPECT_EQ(results.size(), 4u);
    EXPECT_EQ(vop::compact_json_text(results["n"]), R"({"ok":true,"value":[1,2]})");
    EXPECT_EQ(vop::compact_json_text(results["t"]), R"({"ok":true,"value":{"text":"hi"}})");
    EXPECT_EQ(results["bad"]["error"], "bad is dropped: nothing to run");
    EXPECT_EQ(results["none"]["error"], "no statement none");
    // Each answers as `value` does for its one name.
    for (const char* name : {"n", "t", "bad", "none"}) {
        auto one = answer_request("value", args_of({{"text", text}, {"name", name}, {"complete", true}}), host);
        EXPECT_EQ(*one, results[name]) << name;
    }
    EXPECT_EQ(message_of(answer_request("values", args_of({{"text", text}}), host)),
              "give \"names\": the statements' names, as a list");
}

// One evaluation hands each value out whole: the example answer's evaluate and one `values`
// of all its views answer what a `value` of each statement answers on its own (the seal signs
// the same documents, so its receipt is the same bit for bit).
TEST(AnswerRequests, OneCallForAWholeAnswerAnswersAsEachStatementAlone) {
    vop::verdict::install_job_services();
    const AnswerHost host = keyed_host();
    const std::string text(example_answer());
    auto whole = answer_request("evaluate", args_of({{"text", text}}), host);
    ASSERT_TRUE(whole.ok());
    // The seal stands first, ahead of the statements it seals, and once more at the end. Neither
    // the order asked for nor the repeat may change a value.
    const Json names = Json::array({"seal", "note", "circuit", "counts", "check", "bell", "seal"});
    auto values = answer_request("values", args_of({{"text", text}, {"names", names}, {"complete", true}}), host);
    ASSERT_TRUE(values.ok());
    const Json& results = (*whole)["results"];
    EXPECT_EQ(results.size(), 6u);  // root and the five views; not the program
    EXPECT_EQ((*values)["results"].size(), 6u);
    for (const char* name : {"root", "note", "circuit", "counts", "check", "seal", "bell"}) {
        auto one = answer_request("value", args_of({{"text", text}, {"name", name}, {"complete", true}}), host);
        ASSERT_TRUE(one.ok()) << name;
        EXPECT_EQ((*one)["ok"], true) << name;
        // The two replies do not cover the same names: root is only in the evaluate reply and the
        // program bell only in the one for values. Each comparison is made only where the name is
        // present.
        if (results.contains(name)) { EXPECT_EQ(*one, results[name]) << name; }
        if ((*values)["results"].contains(name)) { EXPECT_EQ(*one, (*values)["results"][name]) << name; }
    }
}

// The answer reads each program once and hands that reading to its drawing and its jobs: their
// values are, bit for bit, what the drawing and the planned runs give from the program's text.
// Programs whose reading holds controlled gates apart, and one with a warning the job keeps.
TEST(AnswerRequests, TheAnswersOneReadingDrawsAndRunsAsTheTextDoes) {
    vop::verdict::install_job_services();
    const AnswerHost host = keyed_host();
    const std::string programs[] = {
        "OPENQASM 3.0;\nqubit[2] q;\nbit[2] c;\nh q[0];\ncx q[0], q[1];\nc = measure q;\n",
        "OPENQASM 3.0;\nqubit[3] q;\nh q[0];\nctrl @ ctrl @ h q[0], q[1], q[2];\nctrl @ x q[2], q[1];\n",
        "OPENQASM 3.0;\npragma vop.unread;\nqubit[1] q;\nbit[1] c;\nrx(0.3) q[0];\nc[0] = measure q[0];\n",
    };
    // Each program is evaluated once through the answer, then drawn and run again from its bare
    // text. Z0 serves for all three because each has at least one qubit.
    for (const std::string& program : programs) {
        const std::string text = "```qasm p\n" + program + "```\nshown = Circuit(p)\n"
                                 "counts = Histogram(@Sample(p, 300, 5))\nz = Expectation(@Expect(p, \"Z0\"))\n"
                                 "same = Verdict(@Check(p, p))\n";
        auto reply = answer_request("evaluate", args_of({{"text", text}}), host);
        ASSERT_TRUE(reply.ok());
        const Json& results = (*reply)["results"];
        ASSERT_EQ(results.size(), 4u) << vop::compact_json_text(*reply);
        EXPECT_EQ(results["shown"]["value"], vop::draw::draw_answer_program(std::string_view(program))) << program;
        // Stands for running the job without an answer around it. The elapsed time is taken out,
        // as the answer's values do not carry it. After a failed run it gives an empty method and
        // null, so the comparisons that follow fail without reading a result that is not there.
        const auto run_of = [&](Json request) {
            auto run = vop::planner::run_planned_job(request, host.memory_budget);
            EXPECT_TRUE(run.ok()) << program << ": " << (run.ok() ? "" : run.error());
            Json result = run.ok() ? run->result : Json(nullptr);
            if (result.is_object()) result.erase("elapsed_ms");
            return std::pair{run.ok() ? run->plan.method : std::string(), result};
        };
        // The request has to be the one that @Sample(p, 300, 5) builds, with the seed 5 written
        // out; another seed could give other counts.
        const auto [sample_method, sample] = run_of({{"qasm", program}, {"shots", 300}, {"seed", 5}});
        EXPECT_EQ(results["counts"]["value"]["method"], sample_method) << program;
        EXPECT_EQ(results["counts"]["value"]["result"], sample) << program;
        const auto [expect_method, expect] = run_of({{"qasm", program}, {"observables", Json::array({"Z0"})}});
        EXPECT_EQ(results["z"]["value"]["result"], expect) << program;
        // These are the members a check fills in by itself: one shot, seed 1 and a verdict. The
        // intent carries the name p because the program was given by its name.
        const auto [check_method, check] = run_of({{"qasm", program}, {"shots", 1}, {"seed", 1}, {"verdict", true},
                                                   {"intent", {{"equivalent", program}, {"name", "p"}}}});
        EXPECT_EQ(results["same"]["value"], check.value("verdict", Json(nullptr))) << program;
    }
}

// A record asked with "values" answers what the page draws next from its one reading: the
// replies `values` gives of the ready statements of the order not yet known, and the layout
// command's document of each such program; a snapshot leaves out its unfinished last line.
TEST(AnswerRequests, ARecordAskedForValuesAnswersWhatBecameReady) {
    vop::verdict::install_job_services();
    const AnswerHost host = keyed_host();
    // Each statement stands for one case: bell is a program and goes to the layouts, note is
    // already known, shown is new, and late has no newline, so a snapshot leaves it out.
    const std::string text = "root = Answer([bell, note, shown, late])\n" + bell_program() +
                             "note = Text(\"two qubits\")\nshown = Circuit(bell)\nlate = Text(\"unfinished\")";
    auto plain = answer_request("snapshot", args_of({{"text", text}}), host);
    ASSERT_TRUE(plain.ok());
    EXPECT_FALSE(plain->contains("results"));
    // The 3 in the known list is no name and has no effect. The one result left is shown.
    auto asked = answer_request("snapshot", args_of({{"text", text}, {"values", true}, {"known", Json::array({"note", 3})}}), host);
    ASSERT_TRUE(asked.ok());
    Json record = *asked;
    // With the two added members taken out, the record must equal the plain one, so asking for
    // values changes nothing else in it.
    record.erase("results");
    record.erase("layouts");
    EXPECT_EQ(record, *plain);
    const Json& results = (*asked)["results"];
    EXPECT_EQ(results.size(), 1u);
    EXPECT_TRUE(results.contains("shown"));
    auto values = answer_request("values", args_of({{"text", text}, {"names", Json::array({"shown"})}}), host);
    ASSERT_TRUE(values.ok());
    EXPECT_EQ(results, (*values)["results"]);
    const Json& layouts = (*asked)["layouts"];
    ASSERT_EQ(layouts.size(), 1u);
    // Index 1 is bell, as root is the first statement. The layout is made from the program text in
    // the record and parsed, since the command answers with text and the record holds a document.
    auto layout = vop::draw::layout_command(Json{{"qasm", (*asked)["statements"][1]["qasm"]}});
    ASSERT_TRUE(layout.ok());
    EXPECT_EQ(layouts["bell"], Json::parse(*layout));
    // Read whole, the last line counts, so late now has a value. Because bell is known, there is
    // no layout to send, and the member is an empty object rather than missing.
    auto whole = answer_request("parse", args_of({{"text", text}, {"values", true}, {"known", Json::array({"bell", "shown"})}}), host);
    ASSERT_TRUE(whole.ok());
    EXPECT_EQ(vop::compact_json_text((*whole)["results"]),
              R"({"note":{"ok":true,"value":{"text":"two qubits"}},"late":{"ok":true,"value":{"text":"unfinished"}}})");
    EXPECT_TRUE((*whole)["layouts"].empty());
}

TEST(AnswerRequests, EvaluateLeavesOutDroppedAndKeepsFailures) {
    const AnswerHost host = keyed_host();
    // Three ways a statement can fare: bad is dropped while reading and gets no result, q is ready
    // but fails when run and keeps its error, and c succeeds. The program bell has no entry of its
    // own.
    const std::string text = bell_program() + "bad = Foo(bell)\nq = @State(bell, 5)\nc = Circuit(bell)\n";
    auto reply = answer_request("evaluate", args_of({{"text", text}}), host);
    ASSERT_TRUE(reply.ok());
    EXPECT_EQ((*reply)["format"], "vop.rodavar.answer/1");
    EXPECT_EQ((*reply)["digest"], answer_digest(text));
    const Json& results = (*reply)["results"];
    EXPECT_FALSE(results.contains("bad"));
    EXPECT_FALSE(results.contains("bell"));
    EXPECT_EQ(results["q"]["ok"], false);
    EXPECT_EQ(results["q"]["error"], "the program has 2 qubits; there is no qubit 5");
    EXPECT_EQ(results["c"]["ok"], true);
    EXPECT_FALSE(results["c"]["value"]["layout"].is_null());
}

TEST(AnswerRequests, MarkerLines) {
    const AnswerHost host = keyed_host();
    auto none = answer_request("marker", args_of({{"statement", "seal"}}), host);
    ASSERT_TRUE(none.ok());
    EXPECT_EQ((*none)["marker"], R"(]]>vop:receipt {"statement":"seal","receipt":null})");
    Json sealed = Json::object();
    // Only the receipt inside the result is taken from the sealed value, and it is copied as it
    // stands: {"alg":"x"} goes straight into the line. With no sealed value the receipt is null.
    sealed["result"]["receipt"] = Json::object({{"alg", "x"}});
    auto line = answer_request("marker", args_of({{"statement", "seal"}, {"sealed", sealed}}), host);
    ASSERT_TRUE(line.ok());
    EXPECT_EQ((*line)["marker"], R"(]]>vop:receipt {"statement":"seal","receipt":{"alg":"x"}})");
}

// Prepares an answer together with the marker line that belongs to it, along the path a host
// takes: the value of the seal first, then the marker made from that value. A failed assertion in
// the set-up keeps the test body from running, so the tests can rely on the marker being filled.
class AnswerSealedText : public ::testing::Test {
protected:
    void SetUp() override {
        vop::verdict::install_job_services();
        text_ = std::string(example_answer());
        auto value = answer_request("value", args_of({{"text", text_}, {"name", "seal"}, {"complete", true}}), host_);
        ASSERT_TRUE(value.ok());
        ASSERT_EQ((*value)["ok"], true) << vop::compact_json_text(*value);
        auto marker = answer_request("marker", args_of({{"statement", "seal"}, {"sealed", (*value)["value"]}}), host_);
        ASSERT_TRUE(marker.ok());
        marker_ = (*marker)["marker"].get<std::string>();
        EXPECT_TRUE(marker_.starts_with(R"(]]>vop:receipt {"statement":"seal","receipt":{)")) << marker_;
    }

    // For texts whose verification gives a document, whether valid or not. A text that cannot be
    // verified at all gives a failed reply, which would fail the test here; such texts are sent to
    // the request directly.
    Json verify(const std::string& text) {
        auto reply = answer_request("verify", args_of({{"text", text}}), host_);
        EXPECT_TRUE(reply.ok()) << reply.error();
        return reply ? *reply : Json(nullptr);
    }

    AnswerHost host_ = keyed_host();
    std::string text_;
    std::string marker_;
};

TEST_F(AnswerSealedText, VerifiesUntilALineAboveTheMarkerChanges) {
    const Json valid = verify(text_ + marker_);
    EXPECT_EQ(valid["valid"], true);
    EXPECT_EQ(valid["statement"], "seal");
    EXPECT_EQ(valid["sealed"], Json::array({"bell", "counts", "check"}));
    EXPECT_EQ(valid["key"], vop::hex_bytes(answer_test::test_key().public_key));
    EXPECT_EQ(valid["signer"], vop::did_key_text(answer_test::test_key().public_key));

    std::string edited = text_;
    // The 14 characters replaced are as many as are put in, so only one digit differs. The phrase
    // must occur in the example answer, since replacing at a place not found throws.
    edited.replace(edited.find("copied onto q1"), 14, "copied onto q2");
    const Json changed = verify(edited + marker_);
    // A changed answer is a finding, not a failed request. The reply still names the statement and
    // the signer, so a reader can tell whose seal no longer fits.
    EXPECT_EQ(changed["valid"], false);
    EXPECT_EQ(changed["statement"], "seal");
    EXPECT_FALSE(changed["signer"].is_null());

    // only the marker changes: a member the reader keeps but the seal does not bind
    std::string marker = marker_;
    // Inserts before the closing brace, so the marker stays one well-formed object with a further
    // member. The line added after the marker lies outside the digested body and does not matter
    // either.
    marker.insert(marker.size() - 1, R"(,"note":"kept")");
    EXPECT_EQ(verify(text_ + marker + "\n// after the marker\n")["valid"], true);
}

TEST_F(AnswerSealedText, VerifyFailures) {
    auto fails = [&](const std::string& text) { return message_of(answer_request("verify", args_of({{"text", text}}), host_)); };
    EXPECT_EQ(fails(text_), "the answer carries no receipt marker (]]>vop:receipt {\u2026})");
    // The receipt is empty on purpose: these messages concern the named statement or what it
    // seals, and come up without a receipt that could verify.
    const std::string receipt = R"(,"receipt":{}})";
    EXPECT_EQ(fails(text_ + R"(]]>vop:receipt {"statement":"note")" + receipt),
              "the receipt names note, which is not a seal the answer can run (ready)");
    EXPECT_EQ(fails(text_ + R"(]]>vop:receipt {"statement":"ghost")" + receipt),
              "the receipt names ghost, which the answer does not declare");
    // An empty seal passes as a seal the answer can run and fails only when its documents are made
    // again. The dropped x below stops earlier, and its message gives the status in brackets.
    EXPECT_EQ(fails("x = @Seal([])\n" + std::string(R"(]]>vop:receipt {"statement":"x")") + receipt),
              "the seal names no statement that is ready");
    EXPECT_EQ(fails("x = Foo()\n" + std::string(R"(]]>vop:receipt {"statement":"x")") + receipt),
              "the receipt names x, which is not a seal the answer can run (dropped)");
}

TEST(AnswerRequests, NamedProgramsSkipOtherItems) {
    const Json items = Json::parse(R"([{"name":"a","qasm":"x"}, 5, {"name":"b"}, {"name":"c","qasm":"y"}])");
    // The reader keeps its place between calls and passes over what it cannot use: the 5 is no
    // object, and b has no program text. The second call therefore goes straight to c, and the end
    // of the list gives nothing.
    NamedProgramReader reader(items);
    EXPECT_EQ(reader.read_named_program(), (std::optional<std::pair<std::string, std::string>>{{"a", "x"}}));
    EXPECT_EQ(reader.read_named_program(), (std::optional<std::pair<std::string, std::string>>{{"c", "y"}}));
    EXPECT_EQ(reader.read_named_program(), std::nullopt);
}

}  // namespace
