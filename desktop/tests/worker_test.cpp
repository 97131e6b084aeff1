/*
 * Checks the worker's one-line JSON protocol at two levels. Most tests pass a job text to
 * `worker_answer` in this process and compare the refusal or look for a plan; the last group
 * starts the built executable and also looks at its exit status and error stream. Between them
 * stand tests of the pieces around the worker: reading a job request, reading a plan back from
 * text, and choosing the program's mode from its arguments. Many expected errors are compared word
 * for word and carry byte offsets, so a change to a message or to the shared request text shows up
 * here.
 */
#include "main/worker.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "main/job_request.hpp"
#include "main/modes.hpp"
#include "main/worker_plan.hpp"
#include "equiv/job_services.hpp"
#include "mitigate/job_services.hpp"
#include "verdict/job_services.hpp"
#include "support/wrong_kinds.hpp"
#include "worker_exe.hpp"

namespace vop::desktop {
namespace {

// Holds each in-process answer to the framing a parent relies on: the only newline is the last
// byte, so one line is one answer. The checks are EXPECT because gtest's fatal ASSERT cannot be
// used in a function that returns a value.
Json answer_of(std::string_view input) {
    const std::string text = worker_answer(input);
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(text.find('\n'), text.size() - 1);
    return Json::parse(text);
}

// A depth of 2 gives `[[]]`, so the text is twice the depth in bytes.
std::string nested_arrays(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// A bare member without braces or a trailing comma, so that a test can splice it into a request
// object and append more members. It is 53 bytes long, and the offsets expected below count on
// that.
constexpr std::string_view one_qubit = R"("qasm":"OPENQASM 3.0; qubit q; bit c; c = measure q;")";

TEST(WorkerProtocol, JobThatDidNotArrive) {
    // The last: the reader's message quotes the bytes it read, ending inside the "é".
    for (std::string_view input : {std::string_view(""), std::string_view("{"), std::string_view("{} x"),
                                   std::string_view("\"\xff\""), std::string_view("{\"a\":\"\\\xC3\xA9\"}")}) {
        // Parsing the answer is part of the test: the JSON parser refuses invalid UTF-8, so broken
        // input bytes quoted raw in the message would fail here.
        Json a = answer_of(input);
        ASSERT_TRUE(a.contains("error")) << input;
        EXPECT_TRUE(a["error"].get<std::string>().starts_with("the job did not arrive: ")) << a.dump();
    }
}

// What the general reader would take but the engine must not is refused before the job is read,
// in the strict reader's words, at the byte where it stands.
TEST(WorkerProtocol, StrictReaderRefusalsComeFirst) {
    // Offsets in the messages count from 0. This prefix is 12 + 53 = 65 bytes; `,"shots":5,` takes
    // 65 to 75, so the second name opens at byte 76. For the depth cases `,"x":` ends at byte 69,
    // the arrays start at 70, and with two objects already open the 126th bracket, at 70 + 125 =
    // 195, is the 128th container.
    const std::string request = std::string(R"({"request":{)") + std::string(one_qubit);
    const struct {
        std::string input;
        std::string error;
    } cases[] = {
        {request + R"(,"shots":5,"shots":7},"job_bytes":1000000})",
         "the job did not arrive: duplicate member at byte 76: give each name once in an object"},
        {request + R"(,"shots":5,"\u0073hots":7}})",
         "the job did not arrive: duplicate member at byte 76: give each name once in an object"},
        {R"({"job_bytes":1,"job_bytes":2})",
         "the job did not arrive: duplicate member at byte 15: give each name once in an object"},
        // The document and the request are two of the 128 nested containers.
        {request + R"(,"x":)" + nested_arrays(126) + "}}",
         "the job did not arrive: depth at byte 195: nest at most 127 arrays and objects"},
        {request + R"(,"x":)" + nested_arrays(50000) + "}}",
         "the job did not arrive: depth at byte 195: nest at most 127 arrays and objects"},
        // The general reader's own faults keep its words.
        {R"({"request":1e400})", "the job did not arrive: number overflow parsing '1e400'"},
    };
    for (const auto& c : cases) {
        Json a = answer_of(c.input);
        // A single member means that no plan or result accompanies the refusal.
        ASSERT_EQ(a.size(), 1u) << a.dump();
        EXPECT_EQ(a["error"], c.error) << c.input.substr(0, 120);
    }
    // 127 containers are taken; the request check then has its say.
    Json deep = answer_of(request + R"(,"shots":5,"x":)" + nested_arrays(125) + "}}");
    // Two objects and 125 arrays make exactly 127. The request also shows that an unknown member
    // `x` and an absent `job_bytes` do not stop a plan from being made.
    EXPECT_TRUE(deep.contains("plan")) << deep.dump().substr(0, 200);
}

// Numbers are read by the general reader, so the request check answers for those no double holds.
TEST(WorkerProtocol, IntegerBeyondADoubleIsTheRequestChecksRefusal) {
    // The seed is 2^53 + 1, which a double would round to 2^53, so the value would change silently
    // if it were let through.
    Json a = answer_of(std::string(R"({"request":{)") + std::string(one_qubit) +
                       R"(,"shots":5,"seed":9007199254740993},"job_bytes":1000000000})");
    EXPECT_EQ(a["error"],
              "`seed`: a whole number here must be within \u00b19007199254740991 (2^53 \u2212 1), so that every JSON "
              "reader reads it alike and the receipt binds it [J005]");
}

// A member of the wrong kind is refused in the worker's answer, naming it, never run on the
// default; what is taken as written still runs.
TEST(WorkerProtocol, MembersOfTheWrongKindAreRefused) {
    // As the program does at start-up.
    equiv::install_job_services();
    mitigate::install_job_services();
    verdict::install_job_services();
    for (const auto& c : testing::wrong_kind_cases()) {
        Json a = answer_of(std::string(R"({"request":{)") + std::string(one_qubit) + "," + c.members +
                           R"(},"job_bytes":1000000000})");
        // The whole answer is compared, so a plan or result beside the error fails too.
        EXPECT_EQ(a, Json({{"error", c.error}})) << c.members;
    }
    for (const std::string& members : testing::taken_member_cases()) {
        Json a = answer_of(std::string(R"({"request":{)") + std::string(one_qubit) + "," + members +
                           R"(},"job_bytes":1000000000})");
        EXPECT_TRUE(a.contains("plan")) << members << ": " << a.dump().substr(0, 300);
    }
}

// A member written null answers as the same request without it, at any depth: the same plan and
// result, or the same refusal.
TEST(WorkerProtocol, NullMembersAnswerAsLeftOut) {
    // Installed again here so that the test also works when it is run alone.
    equiv::install_job_services();
    mitigate::install_job_services();
    verdict::install_job_services();
    const auto answer = [](const Json& request) {
        Json a = answer_of(Json{{"request", request}, {"job_bytes", 1000000000}}.dump());
        // The elapsed time differs from run to run, so it is dropped before two answers are
        // compared.
        if (a.contains("result")) a["result"].erase("elapsed_ms");
        return a;
    };
    for (const auto& c : testing::null_member_cases()) {
        const Json left_out = answer(c.left_out);
        EXPECT_EQ(answer(c.with_null), left_out) << c.path;
        // Without this, two identical refusals would pass as equal and hide a base request that
        // never ran. Paths under `intent.` and `contract.` are exempt, since leaving out a member
        // there may itself be refused.
        EXPECT_TRUE(left_out.contains("plan") || c.path.starts_with("intent.") || c.path.starts_with("contract."))
            << c.path << ": " << left_out.dump().substr(0, 300);
    }
}

TEST(WorkerProtocol, ByteOrderMarkIsSkipped) {
    Json a = answer_of("\xEF\xBB\xBF" + std::string(R"({"request":{)") + std::string(one_qubit) +
                       R"(,"shots":5},"job_bytes":1000000000})");
    EXPECT_TRUE(a.contains("plan")) << a.dump();
}

TEST(WorkerProtocol, ArrayDocumentIsANullRequest) {
    // The text is valid JSON, so it counts as arrived; the error has to come from the check of the
    // request instead.
    Json a = answer_of("[1, 2]");
    ASSERT_TRUE(a.contains("error"));
    EXPECT_FALSE(a["error"].get<std::string>().starts_with("the job did not arrive"));
}

TEST(JobRequest, Reading) {
    EXPECT_TRUE(parse_job_request("").error().starts_with("the job is not JSON: "));
    auto number = parse_job_request("3");
    ASSERT_TRUE(number);
    // Reading does not insist on an object: a bare number passes. A `target`, however, is refused
    // when it is a string.
    EXPECT_EQ(*number, 3);
    auto with_object = parse_job_request(R"({"target": {"anything": 1}})");
    ASSERT_TRUE(with_object);
    EXPECT_EQ((*with_object)["target"]["anything"], 1);
    EXPECT_FALSE(parse_job_request(R"({"target": "somewhere"})"));
    EXPECT_EQ(parse_job_request(R"({"shots":1,"shots":2})").error(),
              "the job is not JSON: duplicate member at byte 11: give each name once in an object");
}

TEST(PlanDocument, ReadingText) {
    // Left without its closing brace so that each case can add members and close it.
    const std::string plan = R"({"method":"m","why":"w","memory_bytes":1,"work":2,"qubits":3)";
    auto read = read_plan_text(plan + "}");
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->work, 2u);
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {plan + R"(,"work":5})", "duplicate field `work`"},
        {plan + R"(,"target":{"a":1,"\u0061":2}})", "duplicate field `a`"},
        {plan + R"(,"note":1,"note":2})", "duplicate field `note`"},
        {R"({"method":"m"})", "missing field `why`"},
        {"[", "parse error at line 1, column 2: syntax error while parsing value - unexpected end of input; "
              "expected '[', '{', or a literal"},
    };
    for (const auto& c : cases) EXPECT_EQ(read_plan_text(c.text).error(), c.error) << c.text;
}

TEST(Modes, ChosenByTheFirstWordAlone) {
    using S = std::vector<std::string>;
    // The match is exact and case-sensitive; no arguments or an unknown first word opens the
    // window, and words after the first change nothing.
    EXPECT_EQ(choose_mode(S{}), Mode::Window);
    EXPECT_EQ(choose_mode(S{"WORKER"}), Mode::Window);
    EXPECT_EQ(choose_mode(S{"Check"}), Mode::Window);
    EXPECT_EQ(choose_mode(S{"--worker"}), Mode::Window);
    EXPECT_EQ(choose_mode(S{"worker", "x"}), Mode::Worker);
    EXPECT_EQ(choose_mode(S{"check", "x"}), Mode::Check);
    EXPECT_EQ(choose_mode(S{"update-status"}), Mode::UpdateStatus);
    EXPECT_EQ(choose_mode(S{"verify-update"}), Mode::VerifyUpdate);
}

TEST(Modes, VerifyUpdateUsage) {
    // One operand too few and one too many around the required three.
    for (std::size_t operands : {2u, 4u}) {
        std::vector<std::string> args{"verify-update"};
        for (std::size_t i = 0; i < operands; ++i) args.push_back("x");
        std::istringstream in;
        std::ostringstream out, err;
        EXPECT_EQ(run_desktop(args, in, out, err), 1);
        EXPECT_EQ(err.str(), "verify-update failed: usage: vop-quantum-desktop verify-update FILE SIG VERSION\n");
        EXPECT_EQ(out.str(), "");
    }
}

// The executable, as its parent runs it.

TEST(WorkerExecutable, AnswersTheExampleThroughAPipe) {
    Json answer = Json::parse(test::worker_answer_of_file(std::string(VOP_EXAMPLES_DIR) + "/bell.json"));
    ASSERT_TRUE(answer.contains("plan")) << answer.dump();
    // Exactly two members, with the plan ahead of the result.
    ASSERT_EQ(answer.size(), 2u);
    EXPECT_EQ(answer.begin().key(), "plan");
    const Json& plan = answer["plan"];
    EXPECT_EQ(plan["method"], "statevector");
    EXPECT_EQ(plan["why"], "dense double-precision state vector of 2 qubits");
    EXPECT_EQ(plan["qubits"], 2);
    // Memory and work are checked for kind alone, so the estimates may change without breaking
    // this test.
    EXPECT_TRUE(plan["memory_bytes"].is_number_unsigned());
    EXPECT_TRUE(plan["work"].is_number_unsigned());
    ASSERT_TRUE(read_plan(plan));
    const Json& result = answer["result"];
    EXPECT_EQ(result["schema"], "vop.rodavar.job-result/1");
    EXPECT_EQ(result["method"], "statevector");
    EXPECT_EQ(result["qubits"], 2);
    EXPECT_TRUE(result["counts"].is_object());
    ASSERT_EQ(result["expectations"].size(), 1u);
    EXPECT_EQ(result["expectations"][0]["observable"], "Z0 Z1");
    // A value of 1 means that the two bits of the pair always agree.
    EXPECT_NEAR(result["expectations"][0]["value"].get<double>(), 1.0, 1e-12);
}

TEST(WorkerExecutable, EmptyInputStillExitsZero) {
    const std::string text = test::worker_answer_of_file("/dev/null");
    EXPECT_TRUE(text.starts_with("{\"error\":\"the job did not arrive: ")) << text;
}

TEST(WorkerExecutable, UnreadableInputIsAnswered) {
    // A directory can be opened for reading but the read itself fails, which tests a read error as
    // distinct from empty input.
    EXPECT_EQ(test::worker_answer_of_file("/"),
              "{\"error\":\"the job did not arrive: standard input could not be read: is a directory\"}\n");
}

TEST(WorkerExecutable, DeepNestingThroughAPipeIsAnswered) {
    test::WorkerStreams streams;
    // The shorter program puts the first bracket at byte 48, so the 128th container opens at 48 +
    // 125 = 173.
    streams.input_text = R"({"request":{"qasm":"OPENQASM 3.0; qubit q;","x":)" + nested_arrays(50000) + "}}";
    const test::WorkerExit run = test::run_worker_exe(streams);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, "{\"error\":\"the job did not arrive: depth at byte 173: nest at most 127 arrays and objects\"}\n");
}

// An answer that reaches no one leaves the parent a failed worker, not a silent success.
TEST(WorkerExecutable, AnswerThatCannotBeWrittenExitsOne) {
    test::WorkerStreams streams;
    streams.input_file = std::string(VOP_EXAMPLES_DIR) + "/bell.json";
    // On Linux each write to this device fails as if the disk were full, though opening it
    // succeeds. With buffered output the failure may appear only at the flush, so the worker has
    // to check that before choosing its exit status.
    streams.output_file = "/dev/full";
    const test::WorkerExit run = test::run_worker_exe(streams);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "worker failed: the answer could not be written to standard output\n");
}

}  // namespace
}  // namespace vop::desktop
