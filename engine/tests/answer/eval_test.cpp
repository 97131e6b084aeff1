// Statement evaluation, the engine calls' requests and values, and seals.
#include <gtest/gtest.h>

#include "answer_support.hpp"
#include "json/json_write.hpp"
#include "receipt/receipt_verifies.hpp"
#include "verdict/job_services.hpp"

namespace {

using namespace vop::answer;
using answer_test::bell_program;
using answer_test::keyed_host;

// A host whose runner keeps every request and answers a fixed result.
struct RecordingHost {
    // One entry per job run, in the order run. The tests read its size as the number of runs and
    // its last entry as the request of the call just made.
    std::vector<Json> requests;
    AnswerHost host;

    RecordingHost() {
        // The 1 is widened to 64 bits before the shift, since a 32-bit integer cannot be shifted
        // by 32. The budget comes to 4294967296 bytes.
        host.memory_budget = std::uint64_t{1} << 32;
        host.signing_key = answer_test::test_key();
        // The runner holds the address of this RecordingHost, not a copy of the list. A copied
        // AnswerHost therefore still records here, and this object must stay in place for as long
        // as such a copy is used.
        host.run_job = [this](const Json& request, std::uint64_t) -> vop::Result<AnswerRun> {
            requests.push_back(request);
            Json result = Json::object();
            // The counts stay at three "00" whatever shots are asked for, so tests with this host
            // say nothing about sampling. The elapsed time is there so that a test can see it
            // taken out again.
            result["counts"] = Json::object({{"00", 3}});
            result["elapsed_ms"] = 12;
            // Only a request that carries a verdict member gets a verdict back. That lets a check
            // be told from a sample by its value alone: "checked" against a record of the run.
            result["verdict"] = request.contains("verdict") ? Json("checked") : Json(nullptr);
            return AnswerRun{"statevector", "small", result};
        };
    }
};

EvalResult value_of(const std::string& text, const std::string& name, const AnswerHost& host) {
    const CheckedAnswer answer = parse_answer(text);
    return evaluate_named(answer, name, host);
}

// The answer with every statement made ready: evaluation's own answers to what the checks drop.
CheckedAnswer all_ready(const std::string& text) {
    // Parsing settles the statuses first, then they are overwritten. Without this a dropped
    // statement would stop at "is dropped: nothing to run" and the message from evaluating it
    // would stay out of reach.
    CheckedAnswer answer = parse_answer(text);
    for (AnswerStatement& s : answer.statements) s.status = StatementState::ready;
    return answer;
}

// Folds a value and a failure into one string so that a table can expect either. The number 7
// becomes "7", while a failure gets the prefix "message: ", which no compact JSON text begins
// with.
std::string json_of(const EvalResult& result) {
    return result ? vop::compact_json_text(*result) : "message: " + result.error();
}

TEST(AnswerEvaluation, StatementValuesAndMessages) {
    const AnswerHost host = keyed_host();
    struct Case {
        std::string lines;
        const char* name;
        const char* want;
    };
    // The nested list in the Answer row shows two rules at once: [note, [circuit, note], counts]
    // is flattened to note, circuit, counts, and the second note is left out because the first
    // holds its place. The ghost row asks for the missing name itself, not for the c that refers
    // to it.
    const Case cases[] = {
        {"note = Text(\"A Bell pair\")\n", "note", R"({"text":"A Bell pair"})"},
        {"note = Text()\n", "note", R"({"text":null})"},
        {"note = Text(@Plan(bell))\n", "note", R"({"text":null})"},
        {"x = 3\nnote = Text(x)\n", "note", R"({"text":3})"},
        {"note = Text(\"a\")\ncircuit = Circuit(bell)\ncounts = Histogram(@Sample(bell, 5))\n"
         "root = Answer([note, [circuit, note], counts])\n",
         "root", R"({"children":["note","circuit","counts"]})"},
        {"root = Answer(\"x\")\n", "root", R"({"children":[]})"},
        {"v = Plan(5)\n", "v", "message: this view takes an engine call"},
        {"v = Plan()\n", "v", "message: this view takes an engine call"},
        {"c = Circuit(\"bell\")\n", "c", "message: give a program's name"},
        {"x = 1\nc = Circuit(x)\n", "c", "message: x is not a program that reads"},
        {"c = Circuit(ghost)\n", "ghost", "message: no statement ghost"},
        {"noise = {\"readout\": 0.02}\n", "noise", R"({"readout":0.02})"},
        {"obs = [\"Z0 Z1\", \"X0\"]\n", "obs", R"(["Z0 Z1","X0"])"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(json_of(evaluate_named(all_ready(bell_program() + c.lines), c.name, host)), c.want) << c.lines;
    }

    // The name bel is declared nowhere. In a snapshot the statement waits as pending, while the
    // same text read whole drops it. Neither state runs, and the message tells which one it was.
    const CheckedAnswer pending = snapshot_answer(bell_program() + "counts = @Sample(bel, 100)\n");
    EXPECT_EQ(json_of(evaluate_named(pending, "counts", host)), "message: counts is pending: nothing to run");
    const CheckedAnswer dropped = parse_answer(bell_program() + "counts = @Sample(bel, 100)\n");
    EXPECT_EQ(json_of(evaluate_named(dropped, "counts", host)), "message: counts is dropped: nothing to run");
}

TEST(AnswerEvaluation, ProgramValueIsItsTextAndPlainDigest) {
    const EvalResult bell = value_of(bell_program(), "bell", keyed_host());
    ASSERT_TRUE(bell.ok());
    // The value is the text between the fence lines, with the last newline kept. The digest is
    // taken over exactly these bytes, so one newline more or less would change it.
    const std::string text = "OPENQASM 3.0;\nqubit[2] q;\nbit[2] c;\nh q[0];\ncx q[0], q[1];\nc = measure q;\n";
    EXPECT_EQ((*bell)["qasm"], text);
    EXPECT_EQ((*bell)["digest"], vop::hex_digest(vop::blake3(text)));
}

TEST(AnswerEvaluation, ChainsStopPastThirtyTwo) {
    std::string text;
    // Builds s1 = Plan(s2) up to s32 = Plan(s33), with s33 = 7 below them. From s1 the walk to s33
    // holds 33 statements, one too many; from s2 it holds 32 and still fits.
    for (int i = 1; i <= 32; ++i) text += "s" + std::to_string(i) + " = Plan(s" + std::to_string(i + 1) + ")\n";
    text += "s33 = 7\n";
    const CheckedAnswer answer = all_ready(text);
    const AnswerHost host = keyed_host();
    Evaluation evaluation(answer, host);
    EXPECT_EQ(json_of(evaluate_statement(evaluation, "s1")),
              "message: s33 is reached through more than 32 statements, each naming the next: name fewer in a chain");
    // The failed walk from s1 has already passed through s2. Asking for s2 in the same evaluation
    // must still give 7, so a failure caused by the depth of one walk may not be kept as the value
    // of the statements on the way.
    EXPECT_EQ(json_of(evaluate_statement(evaluation, "s2")), "7");
    // The depth has to be back at zero after a walk that failed as well as one that succeeded. A
    // count left over would shorten the chain the next statement may use.
    EXPECT_EQ(evaluation.depth, 0u);
    // Cuts the text after its first newline, so s1 is gone and s2 heads the chain. An evaluation
    // with no failed walk behind it must agree with the used one above.
    const CheckedAnswer short_chain = all_ready(text.substr(text.find('\n') + 1));
    Evaluation fresh(short_chain, host);
    EXPECT_EQ(json_of(evaluate_statement(fresh, "s2")), "7");
}

TEST(AnswerEngineCalls, RequestsTheyBuild) {
    struct Case {
        std::string lines;
        const char* name;
        const char* request;  // the request the runner saw, or a message the call gave
    };
    // A missing seed and a null seed both become 1, and a missing or null noise leaves no noise
    // member at all. Noise given by a statement's name arrives as that statement's value. A check
    // asks for one shot with seed 1 and turns the map of bit strings into an intent with a
    // distribution.
    const Case cases[] = {
        {"s = @Sample(bell, 1000)\n", "s", R"({"shots":1000,"seed":1})"},
        {"s = @Sample(bell, 1000, 7, {\"readout\": 0.02})\n", "s", R"({"shots":1000,"seed":7,"noise":{"readout":0.02}})"},
        {"s = @Sample(bell, 1000, null, null)\n", "s", R"({"shots":1000,"seed":1})"},
        {"noise = {\"readout\": 0.02}\ns = @Sample(bell, 1000, null, noise)\n", "s",
         R"({"shots":1000,"seed":1,"noise":{"readout":0.02}})"},
        {"s = @Expect(bell, \"Z0 Z1\")\n", "s", R"({"observables":["Z0 Z1"]})"},
        {"s = @Amplitudes(bell, [\"00\", \"11\"])\n", "s", R"({"amplitudes":["00","11"]})"},
        {"c = @Check(bell, {\"00\": 0.5, \"11\": 0.5})\n", "c",
         R"({"shots":1,"seed":1,"verdict":true,"intent":{"distribution":{"00":0.5,"11":0.5}}})"},
        {"c = @Check(bell, {\"00\": 0.5, \"11\": 0.5}, 0.05)\n", "c",
         R"({"shots":1,"seed":1,"verdict":true,"intent":{"distribution":{"00":0.5,"11":0.5},"tolerance":0.05}})"},
    };
    for (const Case& c : cases) {
        // A new recorder for each row makes the size of one below mean that this one call led to
        // exactly one job.
        RecordingHost recording;
        const EvalResult value = value_of(bell_program() + c.lines, c.name, recording.host);
        ASSERT_TRUE(value.ok()) << c.lines << value.error();
        ASSERT_EQ(recording.requests.size(), 1u) << c.lines;
        Json seen = recording.requests[0];
        EXPECT_TRUE(seen["qasm"].is_string());
        // The program text is only checked to be a string and then taken out, which keeps the
        // expected requests short. What remains is compared as text, so the order of the members
        // counts along with their values.
        seen.erase("qasm");
        EXPECT_EQ(vop::compact_json_text(seen), c.request) << c.lines;
    }
}

TEST(AnswerEngineCalls, RunRecordsAndMessages) {
    RecordingHost recording;
    const std::string ghz = "```qasm ghz\nOPENQASM 3.0;\nqubit[2] q;\nh q[0];\ncx q[0], q[1];\n```\n";
    const std::string text = bell_program() + ghz +
                             "s = @Sample(bell, 10)\nnone = @Sample(bell)\nnull_shots = @Sample(bell, null)\n"
                             "many = @Sample(bell, \"many\")\nc1 = @Check(bell, ghz)\nc2 = @Check(bell, {\"prepares\": ghz})\n"
                             "c3 = @Check(bell, \"ghz\")\nnope = @Nope(bell)\nnope2 = @Nope()\nnope3 = @Nope(5)\n"
                             "q1 = @State(bell, 2)\nq2 = @State(bell, 1.0)\nq3 = @State(bell, -1)\ne1 = @Equivalent(bell)\n";
    const CheckedAnswer answer = parse_answer(text);
    // One evaluation serves all the calls below. The checks on the last recorded request therefore
    // have to stand right after the evaluation that made it, before another job is run.
    Evaluation e(answer, recording.host);
    const EvalResult s = evaluate_statement(e, "s");
    ASSERT_TRUE(s.ok());
    EXPECT_EQ((*s)["method"], "statevector");
    EXPECT_EQ((*s)["why"], "small");
    // The runner did put elapsed_ms into its result, so its absence shows that the engine call
    // removes it. A time that differs from run to run would otherwise make equal runs give unequal
    // records.
    EXPECT_FALSE((*s)["result"].contains("elapsed_ms"));
    EXPECT_EQ((*s)["request"]["shots"], 10);
    // Hands the parsed arguments straight to the engine call, past the status of the statement.
    // The statement many shows the difference: run this way it gives the message about shots,
    // evaluated by name it only says that it is dropped. The name must be declared in the text,
    // since the pointer found is used unchecked.
    auto run_call = [&](const char* call, const char* name) {
        const AnswerStatement* st = answer.find(name);
        return run_engine_call(e, call, st->expr()->args);
    };
    EXPECT_EQ(json_of(run_call("Sample", "none")), "message: @Sample takes the shots");
    EXPECT_EQ(json_of(run_call("Sample", "null_shots")), "message: @Sample takes the shots");
    EXPECT_EQ(json_of(run_call("Sample", "many")), "message: @Sample's shots takes a whole number from 1, not \"many\" [J104]");
    EXPECT_EQ(json_of(evaluate_statement(e, "many")), "message: many is dropped: nothing to run");
    // A program named as the intent turns into an equivalent member holding text, with the
    // program's name beside it. The map form keeps its own key, prepares, and there too the name
    // is replaced by text. A quoted "ghz" is no name, so c3 is refused.
    EXPECT_EQ(json_of(evaluate_statement(e, "c1")), R"("checked")");
    EXPECT_EQ(recording.requests.back()["intent"]["name"], "ghz");
    EXPECT_TRUE(recording.requests.back()["intent"]["equivalent"].is_string());
    EXPECT_EQ(json_of(evaluate_statement(e, "c2")), R"("checked")");
    EXPECT_TRUE(recording.requests.back()["intent"]["prepares"].is_string());
    EXPECT_EQ(json_of(run_call("Check", "c3")), "message: @Check takes an intent");
    // The first argument is looked at before the call's name. Only @Nope(bell), which names a
    // program, gets as far as the unknown call; with no argument or with 5 the message is about
    // the program.
    EXPECT_EQ(json_of(run_call("Nope", "nope")), "message: no engine call @Nope [J102]");
    EXPECT_EQ(json_of(run_call("Nope", "nope2")), "message: give a program's name");
    EXPECT_EQ(json_of(run_call("Nope", "nope3")), "message: give a program's name");
    // Index 2 is well formed and fails only against the program, whose two qubits are 0 and 1. The
    // values 1.0 and -1 are turned away earlier, as no index at all.
    EXPECT_EQ(json_of(evaluate_statement(e, "q1")), "message: the program has 2 qubits; there is no qubit 2");
    EXPECT_EQ(json_of(run_call("State", "q2")), "message: @State takes a qubit's index");
    EXPECT_EQ(json_of(run_call("State", "q3")), "message: @State takes a qubit's index");
    EXPECT_EQ(json_of(run_call("Equivalent", "e1")), "message: give a program's name");
}

TEST(AnswerEngineCalls, RunOnTheEngineItself) {
    vop::verdict::install_job_services();
    const AnswerHost host = keyed_host();
    const std::string text = bell_program() +
                             "counts = @Sample(bell, 100)\nq = @State(bell, 1)\nplan = @Plan(bell)\n"
                             "check = @Check(bell, {\"00\": 0.5, \"11\": 0.5})\ncrit = @Critique(bell)\n"
                             "same = @Equivalent(bell, bell)\n";
    const CheckedAnswer answer = parse_answer(text);
    Evaluation e(answer, host);
    const EvalResult counts = evaluate_statement(e, "counts");
    ASSERT_TRUE(counts.ok()) << counts.error();
    const Json& histogram = (*counts)["result"]["counts"];
    ASSERT_TRUE(histogram.is_object()) << vop::compact_json_text(*counts);
    // The test does not rest on how the shots split. It asks that only the two outcomes of the
    // Bell pair occur and that their counts add up to the 100 shots asked for.
    std::uint64_t total = 0;
    for (const auto& item : histogram.items()) {
        EXPECT_TRUE(item.key() == "00" || item.key() == "11") << item.key();
        total += item.value().get<std::uint64_t>();
    }
    EXPECT_EQ(total, 100u);
    EXPECT_FALSE((*counts)["result"].contains("elapsed_ms"));
    const EvalResult q = evaluate_statement(e, "q");
    ASSERT_TRUE(q.ok()) << q.error();
    EXPECT_EQ((*q)["qubit"], 1);
    EXPECT_FALSE((*q)["bloch"].is_null());
    const EvalResult plan = evaluate_statement(e, "plan");
    ASSERT_TRUE(plan.ok()) << plan.error();
    EXPECT_TRUE((*plan)["method"].is_string());
    EXPECT_FALSE(plan->contains("target"));
    const EvalResult check = evaluate_statement(e, "check");
    ASSERT_TRUE(check.ok()) << check.error();
    // A check's value is the verdict itself, so it is looked at directly. A sample's value is a
    // record of the run with the engine's answer one level down, under its result member.
    EXPECT_TRUE(check->is_object()) << vop::compact_json_text(*check);
    EXPECT_TRUE(evaluate_statement(e, "crit").ok());
    EXPECT_TRUE(evaluate_statement(e, "same").ok());
}

TEST(AnswerEngineCalls, MidCircuitMeasurementIsNotForState) {
    // The bit c[0] decides whether the later x gate runs, so the measurement cannot be put off to
    // the end and the call refuses the program instead of giving a state.
    const std::string text =
        "```qasm mid\nOPENQASM 3.0;\nqubit[1] q;\nbit[1] c;\nc[0] = measure q[0];\nif (c[0]) x q[0];\n```\n"
        "s = @State(mid, 0)\n";
    EXPECT_EQ(json_of(value_of(text, "s", keyed_host())),
              "message: @State takes a program that measures only at its end; the debugger steps through one that "
              "does not (debug_step)");
}

TEST(AnswerEngineCalls, ANamedCallRunsOnce) {
    RecordingHost recording;
    const std::string text = bell_program() +
                             "counts = @Sample(bell, 1000)\nh = Histogram(counts)\nseal = Receipt(@Seal([counts]))\n";
    const CheckedAnswer answer = parse_answer(text);
    Evaluation e(answer, recording.host);
    // Both statements lead to counts, h directly and seal through its list. They go through the
    // same evaluation, and the second must reuse the sample that the first one ran.
    ASSERT_TRUE(evaluate_statement(e, "h").ok());
    ASSERT_TRUE(evaluate_statement(e, "seal").ok());
    EXPECT_EQ(recording.requests.size(), 1u);
}

TEST(AnswerEngineCalls, ShotsBelowOneOrFractionalAreRefused) {
    for (const char* value : {"-5", "0", "2.5", "\"ten\""}) {
        RecordingHost recording;
        // The value goes in through the name n, so s is not dropped while reading and the message
        // comes from evaluating it. The same spelling is pasted into the source and into the
        // expected message, which is why "ten" carries its quotes.
        const std::string text = bell_program() + "n = " + value + "\ns = @Sample(bell, n)\n";
        const EvalResult result = value_of(text, "s", recording.host);
        EXPECT_EQ(json_of(result), std::string("message: @Sample's shots takes a whole number from 1, not ") + value + " [J104]");
        EXPECT_TRUE(recording.requests.empty()) << value;
    }
}

// A cancel is looked at before each statement: the statement in flight ends, no later one runs.
TEST(AnswerEvaluation, ACancelStopsWithinOneStatement) {
    RecordingHost recording;
    bool cancel = false;
    recording.host.cancelled = [&] { return cancel; };
    // The old runner is copied out before run_job is replaced. The new one calls the copy; calling
    // recording.host.run_job from inside it would call itself without end.
    auto runner = recording.host.run_job;
    recording.host.run_job = [&](const Json& request, std::uint64_t bytes) {
        cancel = true;  // the user cancels while the first sample runs
        return runner(request, bytes);
    };
    std::string text = bell_program();
    for (int i = 0; i < 30; ++i) text += "s" + std::to_string(i) + " = Histogram(@Sample(bell, 100))\n";
    auto reply = answer_request("evaluate", Json{{"text", text}}, recording.host);
    ASSERT_TRUE(reply.ok());
    EXPECT_EQ(recording.requests.size(), 1u);
    const Json& results = (*reply)["results"];
    EXPECT_EQ(results["s0"]["ok"], true);
    // The statements that were not run still appear in the results, with "cancelled" as their
    // error. The sample in s0 had begun before the flag was set, so its value is kept.
    for (int i = 1; i < 30; ++i) EXPECT_EQ(results["s" + std::to_string(i)]["error"], "cancelled") << i;
}

// ---- seals ----

TEST(AnswerSeals, SealsAndVerifiesByTheReceiptAlone) {
    const CheckedAnswer answer = parse_answer(std::string(example_answer()));
    RecordingHost recording;
    Evaluation e(answer, recording.host);
    const EvalResult seal = evaluate_statement(e, "seal");
    ASSERT_TRUE(seal.ok()) << seal.error();
    const Json& request = (*seal)["request"];
    EXPECT_EQ(request["format"], "vop.rodavar.answer/1");
    EXPECT_EQ(request["answer"], answer_digest(answer.body));
    EXPECT_EQ(request["sealed"], Json::array({"bell", "counts", "check"}));
    Json result = (*seal)["result"];
    std::vector<std::string> members;
    for (const auto& item : result.items()) members.push_back(item.key());
    EXPECT_EQ(members, (std::vector<std::string>{"statements", "receipt"}));
    const Json receipt = result["receipt"];
    // The receipt is made over the request and the result without the receipt in it. It has to be
    // taken out first, or the result would not be the document that was signed.
    result.erase("receipt");
    EXPECT_TRUE(vop::receipt_verifies(request, result, receipt));
    // Only the digest of the answer differs here, while the result and the receipt stay as they
    // were. That the check fails shows the receipt covers the request too.
    Json changed = request;
    changed["answer"] = answer_digest("something else\n");
    EXPECT_FALSE(vop::receipt_verifies(changed, result, receipt));

    // the same seal again in the same evaluation: the same documents
    const EvalResult again = evaluate_statement(e, "seal");
    EXPECT_EQ(*again, *seal);
}

TEST(AnswerSeals, NamesMessagesAndKeys) {
    RecordingHost recording;
    // The copy differs from the recording host in its key alone; its runner still records into the
    // same list.
    AnswerHost keyless = recording.host;
    keyless.signing_key.reset();
    const std::string text = bell_program() +
                             "counts = @Sample(bell, 5)\ncheck = @Check(bell, bell)\nmany = @State(bell, 5)\n"
                             "a = @Seal([counts, [check, counts]])\nb = @Seal([ghost])\nc = @Seal([many])\n"
                             "d = @Seal(bell)\ne = @Seal()\nf = @Seal([])\n";
    const CheckedAnswer answer = parse_answer(text);
    Evaluation e(answer, recording.host);
    const EvalResult a = evaluate_statement(e, "a");
    ASSERT_TRUE(a.ok()) << a.error();
    // The list [counts, [check, counts]] seals counts and check: inner lists are flattened and a
    // repeated name keeps its first place.
    EXPECT_EQ((*a)["request"]["sealed"], Json::array({"counts", "check"}));
    EXPECT_EQ(json_of(run_seal_call(e, answer.find("b")->expr()->args)), "message: the seal names no statement that is ready");
    // The statement many is ready when read, as index 5 is only found out of range when the call
    // runs. One statement that fails stops the whole seal, and its own message is carried inside
    // the seal's.
    EXPECT_EQ(json_of(evaluate_statement(e, "c")), "message: many cannot be sealed: the program has 2 qubits; there is no qubit 5");
    EXPECT_EQ(json_of(run_seal_call(e, answer.find("d")->expr()->args)),
              "message: @Seal takes a list of the statements to seal");
    EXPECT_EQ(json_of(run_seal_call(e, answer.find("e")->expr()->args)),
              "message: @Seal takes a list of the statements to seal");
    // Without a key the order of the checks shows. An argument that is not a list is refused
    // first, as for d, then the missing key, and only after that what the list names: the empty
    // list of f gives the message about the key.
    Evaluation without(answer, keyless);
    EXPECT_EQ(json_of(run_seal_call(without, answer.find("a")->expr()->args)), "message: no key here to seal with");
    EXPECT_EQ(json_of(run_seal_call(without, answer.find("f")->expr()->args)), "message: no key here to seal with");
    EXPECT_EQ(json_of(run_seal_call(without, answer.find("d")->expr()->args)),
              "message: @Seal takes a list of the statements to seal");
    // without a key the documents are the same all the same
    auto documents = seal_statements(without, answer.find("a")->expr()->args[0].args);
    ASSERT_TRUE(documents.ok());
    Json sealed_result = (*a)["result"];
    sealed_result.erase("receipt");
    EXPECT_EQ(documents->result, sealed_result);
}

// @Equivalent names its basis states as @Amplitudes writes bit strings: the highest qubit first,
// so the input where a cx from q[0] parts from doing nothing has q[0], the rightmost bit, 1 (a t
// gate on both keeps the check off the Clifford tableaus, which name no basis state).
TEST(AnswerEvaluation, EquivalentNamesBasisStatesHighestQubitFirst) {
    const AnswerHost host = keyed_host();
    const std::string text =
        "```qasm flip\nOPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[3] q;\nt q[1];\ncx q[0], q[2];\n```\n"
        "```qasm none\nOPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[3] q;\nt q[1];\n```\n"
        "e = @Equivalent(flip, none)\n";
    const CheckedAnswer answer = parse_answer(text);
    const EvalResult e = evaluate_named(answer, "e", host);
    ASSERT_TRUE(e.ok()) << e.error();
    // When why is no string, the empty text takes its place. The search for the bar then fails
    // with a plain message, where reading the value as a string would throw.
    const std::string why = (*e)["why"].is_string() ? (*e)["why"].get<std::string>() : "";
    const std::size_t bar = why.find('|');
    ASSERT_NE(bar, std::string::npos) << why;
    // The label after the bar has one character for each of the three qubits. With only q[0] set
    // it reads "001" and ends in 1; written lowest qubit first, the same state would read "100"
    // and end in 0.
    const std::string label = why.substr(bar + 1, 3);
    ASSERT_EQ(label.find_first_not_of("01"), std::string::npos) << why;
    // cx q[0], q[2] changes exactly the inputs with q[0] set: the rightmost character.
    EXPECT_EQ(label.back(), '1') << why;
    EXPECT_NE(label, "111") << "a symmetric label shows no order: " << why;
}

}  // namespace
