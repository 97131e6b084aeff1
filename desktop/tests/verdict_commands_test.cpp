// The commands of the intents and verdicts, called through the dispatcher as the page calls them.
#include <gtest/gtest.h>

#include "job/seal.hpp"
#include "job/verify.hpp"
#include "main/dispatcher.hpp"
#include "support/main_loop.hpp"
#include "verdict/job_check.hpp"

namespace vop::desktop {
namespace {

using testing::Answered;
using testing::TestLoop;

const std::string verdict_commands_bell = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[2] q;\nbit[2] c;\nh q[0];\ncx q[0], q[1];\nc = measure q;\n";

std::string locks_call(const std::string& name, const std::string& args) {
    Caldra caldra;
    Answered a;
    EXPECT_TRUE(dispatch_command(caldra, "locks", Json{{"name", name}, {"args", args}}.dump(), a.slot()));
    EXPECT_TRUE(a.reply && a.reply->ok);
    return a.reply ? a.reply->text : "";
}

// The reply of one `verdict` call, run on the blocking pool and answered on the test's loop.
std::string verdict_call(const std::string& job, const std::string& intent, std::uint64_t job_bytes = std::uint64_t{1} << 30) {
    TestLoop loop;
    Caldra caldra;
    caldra.job_bytes = job_bytes;
    Answered a;
    EXPECT_TRUE(dispatch_command(caldra, "verdict", Json{{"job", job}, {"intent", intent}}.dump(), a.slot()));
    loop.run_until([&] { return a.reply.has_value(); });
    EXPECT_TRUE(a.reply && a.reply->ok);
    return a.reply ? a.reply->text : "";
}

TEST(LocksCommand, ThroughTheDispatcher) {
    const Json held = Json::parse(locks_call(
        "check", Json{{"base", "a\n// @lock\nb\n// @unlock\nc"}, {"proposed", "a\n// @lock\nnew\nb\n// @unlock\nc"}}.dump()));
    EXPECT_EQ(held["changes"][0]["breaches"][0]["why"], "lines 2 to 4 are held (// @lock \u2026 // @unlock)");
    const std::string base = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[1] q;\n";
    const Json gates = Json::parse(
        locks_call("check", Json{{"base", base}, {"proposed", base + "h q[0];\n"}, {"locks", {{"gates", Json::array()}}}}.dump()));
    EXPECT_EQ(gates["changes"][0]["breaches"][0]["why"], "it adds `h`, and only  may be used");
    EXPECT_EQ(locks_call("check", R"({"base": "x"})"), R"({"error":"check: give \"proposed\""})");
    EXPECT_EQ(locks_call("unlock", "{}"), R"({"error":"unlock: no such call on the rules"})");
    // The non-ASCII of a held breach is written as UTF-8.
    EXPECT_NE(locks_call("check", Json{{"base", "// @lock\nx"}, {"proposed", "// @lock\ny"}}.dump()).find("\u2026"),
              std::string::npos);

    // A missing argument is refused before the command runs.
    Caldra caldra;
    Answered refused;
    EXPECT_TRUE(dispatch_command(caldra, "locks", R"({"name": "held"})", refused.slot()));
    ASSERT_TRUE(refused.reply);
    EXPECT_FALSE(refused.reply->ok);
}

TEST(VerdictCommand, RefusalsInOrder) {
    const std::string not_a_job = "{\"error\":\"expected a job: {\\\"request\\\": \u2026, \\\"result\\\": \u2026} [J001]\"}";
    EXPECT_EQ(verdict_call("[1]", ""), not_a_job);
    EXPECT_EQ(verdict_call(R"({"request": {"qasm": "x"}})", ""), not_a_job);
    EXPECT_TRUE(verdict_call("{", "{").starts_with(R"({"error":"the job is not JSON: )"));
    // The intent is read before the job's error is looked at.
    EXPECT_TRUE(verdict_call(R"({"request": {}, "error": "boom"})", "{").starts_with(R"({"error":"the intent is not JSON: )"));
    EXPECT_EQ(verdict_call(R"({"request": [1], "result": {}})", "null"),
              R"({"error":"the job's request carries no \"qasm\" [J001]"})");
    EXPECT_EQ(verdict_call(R"({"result": {}})", ""), R"({"error":"the job's request carries no \"qasm\" [J001]"})");
    // The check's own message, unchanged.
    const Json job{{"request", {{"qasm", verdict_commands_bell}}}, {"result", {{"method", "statevector"}}}};
    EXPECT_EQ(verdict_call(job.dump(), "[]"), R"({"error":"\"intent\" is an empty list: give at least one intent [J020]"})");
}

// A stored program that does not read here is the job's matter, told with the reader's reason.
TEST(VerdictCommand, AStoredProgramThatDoesNotRead) {
    const Json job{{"request", {{"qasm", "OPENQASM 3.0;\nqubit q\nh q;"}}}, {"result", {{"method", "statevector"}}}};
    EXPECT_EQ(verdict_call(job.dump(), ""),
              R"({"error":"the stored job's program does not read, so no verdict can be made of it: line 3: )"
              R"(expected `;` [Q004]"})");
    const Json repaired{{"request", {{"qasm", verdict_commands_bell}}}, {"result", {{"repaired", {{"qasm", "qubit q; h q"}}}}}};
    EXPECT_EQ(verdict_call(repaired.dump(), R"({"distribution": {"00": 1}})"),
              R"({"error":"the stored job's repaired program (its result's \"repaired\" \"qasm\") does not read, so )"
              R"(no verdict can be made of it: line 1: expected `;` [Q004]"})");
}

TEST(VerdictCommand, StoredOrMadeNow) {
    const Json stored{{"schema", "vop.rodavar.verdict/1"}, {"level", "executed"}, {"sealed", "old"}};
    Json job{{"request", {{"qasm", verdict_commands_bell}, {"shots", 10}}},
             {"result", {{"method", "statevector"}, {"accuracy", {{"class", "exact"}}}, {"verdict", stored}}}};
    // No intent, blank or white space: the stored verdict, sealed only with a receipt, and saying
    // so when the receipt is gone.
    for (const char* blank : {"", " \n\t"}) {
        EXPECT_EQ(verdict_call(job.dump(), blank),
                  R"({"schema":"vop.rodavar.verdict/1","level":"executed","sealed":false,)"
                  R"("sealed_why":"the job carries no receipt, so nothing vouches for the verdict it holds"})");
    }
    // A receipt that does not verify seals nothing, and says why.
    job["result"]["receipt"] = Json{{"alg", "ed25519"}};
    EXPECT_EQ(verdict_call(job.dump(), ""),
              R"({"schema":"vop.rodavar.verdict/1","level":"executed","sealed":false,)"
              R"x("sealed_why":"the receipt does not verify (receipt_form)"})x");

    // An intent of null makes the verdict again, with no intent.
    const Json again = Json::parse(verdict_call(job.dump(), "null"));
    EXPECT_EQ(again["level"], "executed");
    EXPECT_EQ(again["statement"], "Executed on statevector (exact); no intent was given, so nothing was checked against one.");
    EXPECT_EQ(again["sealed"], false);

    // A stored verdict that is not a document counts as none.
    job["result"]["verdict"] = "holds";
    EXPECT_EQ(Json::parse(verdict_call(job.dump(), ""))["level"], "executed");

    // The page's intent, checked against the stored job.
    const Json proof = Json::parse(verdict_call(job.dump(), R"({"distribution": {"00": 0.5, "11": 0.5}})"));
    EXPECT_EQ(proof["level"], "proof");
    EXPECT_EQ(proof["holds"], true);
    EXPECT_EQ(proof["sealed"], false);
    // "sealed" and why not close the document, as for a stored verdict.
    EXPECT_EQ((--proof.end()).key(), "sealed_why");
    EXPECT_EQ((--(--proof.end())).key(), "sealed");
    EXPECT_EQ(proof["sealed_why"], "the verdict is made now against the intent given, and is not signed");

    // A sampled intent re-runs the job within the window's job memory, or is left unchecked.
    const char* sampled = R"({"sampled": {"00": 0.5, "11": 0.5}, "test": "g_test", "alpha": 0.01, "shots": 200})";
    const Json roomy = Json::parse(verdict_call(job.dump(), sampled));
    EXPECT_EQ(roomy["intent"][0]["outcome"], "holds") << roomy.dump();
    const Json tight = Json::parse(verdict_call(job.dump(), sampled, 1024));
    EXPECT_EQ(tight["intent"][0]["outcome"], "unchecked") << tight.dump();
    EXPECT_EQ(tight["holds"], nullptr);
}

// A Bell job that ran, its verdict made by the engine against its intent, sealed with a key
// of the test as the desktop seals a run.
Json genuine_bell_job() {
    std::array<std::uint8_t, 32> seed{};
    seed.fill(7);
    const SigningKey key = signing_key_from_seed(seed);
    const Json request{{"qasm", verdict_commands_bell}, {"shots", 10}, {"intent", {{"distribution", {{"00", 0.5}, {"11", 0.5}}}}}};
    Json result{{"method", "statevector"}, {"accuracy", {{"class", "exact"}}}, {"counts", {{"00", 6}, {"11", 4}}}};
    auto verdict = verdict::check_intent_for(request, result, std::uint64_t{1} << 30);
    EXPECT_TRUE(verdict.ok()) << (verdict ? "" : verdict.error());
    result["verdict"] = verdict ? *verdict : Json(nullptr);
    auto job = seal_job_result(request, SealPlan{"statevector", "the test chose it", 1024, 1}, result, key, unmetered_energy());
    EXPECT_TRUE(job.ok()) << (job ? "" : job.error());
    return job ? *job : Json(nullptr);
}

TEST(VerdictCommand, SealedOnlyWhenTheReceiptVerifies) {
    const Json genuine = genuine_bell_job();
    ASSERT_EQ(verify_command(genuine.dump())["valid"], true);
    const Json sealed = Json::parse(verdict_call(genuine.dump(), ""));
    EXPECT_EQ(sealed["level"], "proof");
    EXPECT_EQ(sealed["holds"], true);
    EXPECT_EQ(sealed["sealed"], true);
    EXPECT_FALSE(sealed.contains("sealed_why"));

    // The genuine job with its receipt taken away: its verdict is no longer vouched for.
    Json bare = genuine;
    bare["result"].erase("receipt");
    const Json unsealed = Json::parse(verdict_call(bare.dump(), ""));
    EXPECT_EQ(unsealed["sealed"], false);
    EXPECT_EQ(unsealed["sealed_why"], "the job carries no receipt, so nothing vouches for the verdict it holds");

    // The genuine job with its counts changed, its signature kept or replaced.
    Json recounted = genuine;
    recounted["result"]["counts"]["00"] = 10;
    recounted["result"]["counts"].erase("11");
    Json altered = recounted;
    altered["result"]["receipt"]["signature"] = "AAAA";
    // A verdict written by hand, with an empty receipt or one that is no object.
    const Json stored{{"schema", "vop.rodavar.verdict/1"}, {"level", "proof"}, {"rank", 4}, {"holds", true}};
    const Json empty{{"request", {{"qasm", verdict_commands_bell}}}, {"result", {{"verdict", stored}, {"receipt", Json::object()}}}};
    const Json blank{{"request", {{"qasm", verdict_commands_bell}}}, {"result", {{"verdict", stored}, {"receipt", ""}}}};
    for (const Json& forged : {recounted, altered, empty, blank}) {
        SCOPED_TRACE(forged.dump());
        // `verify` rejects it, and the verdict is not sealed.
        const Json check = verify_command(forged.dump());
        ASSERT_EQ(check["valid"], false);
        const Json verdict = Json::parse(verdict_call(forged.dump(), ""));
        EXPECT_EQ(verdict["sealed"], false);
        std::string words;
        for (const Json& w : check["reasons"]) words += (words.empty() ? "" : ", ") + w.get<std::string>();
        EXPECT_EQ(verdict["sealed_why"], "the receipt does not verify (" + words + ")");
        EXPECT_EQ(verdict["level"], forged["result"]["verdict"]["level"]);
    }
    // The recounted job no longer matches its digest; a signature of four characters is no
    // receipt's signature at all.
    EXPECT_EQ(verify_command(recounted.dump())["reasons"], Json::array({"digest_mismatch"}));
    EXPECT_EQ(verify_command(altered.dump())["reasons"], Json::array({"receipt_form"}));
}

// A validly sealed job whose result holds no verdict: the verdict is made now, and says it is
// not signed; so does one made against an intent given.
TEST(VerdictCommand, AVerdictMadeNowIsNotSigned) {
    std::array<std::uint8_t, 32> seed{};
    seed.fill(9);
    const SigningKey key = signing_key_from_seed(seed);
    const Json request{{"qasm", verdict_commands_bell}, {"shots", 10}, {"intent", {{"distribution", {{"00", 0.5}, {"11", 0.5}}}}}};
    const Json result{{"method", "statevector"}, {"accuracy", {{"class", "exact"}}}, {"counts", {{"00", 6}, {"11", 4}}}};
    auto job = seal_job_result(request, SealPlan{"statevector", "the test chose it", 1024, 1}, result, key, unmetered_energy());
    ASSERT_TRUE(job.ok()) << (job ? "" : job.error());
    ASSERT_EQ(verify_command(job->dump())["valid"], true);
    ASSERT_FALSE((*job)["result"].contains("verdict"));
    const Json now = Json::parse(verdict_call(job->dump(), ""));
    EXPECT_EQ(now["holds"], true);
    EXPECT_EQ(now["sealed"], false);
    EXPECT_EQ(now["sealed_why"], "the job holds no verdict, so this one is made now and is not signed");
    const Json asked = Json::parse(verdict_call(job->dump(), R"({"distribution": {"00": 1}})"));
    EXPECT_EQ(asked["sealed"], false);
    EXPECT_EQ(asked["sealed_why"], "the verdict is made now against the intent given, and is not signed");
}

TEST(VerdictCommand, AFailedJob) {
    const Json job{{"request", {{"qasm", verdict_commands_bell}, {"method", "nosuch"}}},
                   {"error", "unknown method nosuch; GET /v1/methods lists them [J010]"}};
    const Json verdict = Json::parse(verdict_call(job.dump(), R"({"distribution": {"00": 1}})"));
    EXPECT_EQ(verdict["parsed"]["ok"], true);
    EXPECT_EQ(verdict["refusal"]["code"], "J010");
    EXPECT_EQ(verdict["sealed"], false);
    EXPECT_EQ(verdict["intent"], Json::array());
}

}  // namespace
}  // namespace vop::desktop
