/*
 * Checks how a job document, a request beside a result that carries its receipt, is classified
 * into a JobReport, and how that report is judged valid. Many tests seal a run with the job_test
 * helpers, change one thing and compare the problem words. The moment of the change matters:
 * content put in before sealing is covered by the receipt and reaches the later checks, while an
 * edit to the result afterwards breaks the digest. The remaining tests cover verify_job, the
 * digests, and the helpers that strip set members and cap problem lists.
 */
#include "job/documents.hpp"

#include <gtest/gtest.h>

#include "job/kind_checks.hpp"
#include "job/job_test_support.hpp"
#include "job/wasmq/wasmq_pairs.hpp"

namespace {

using job_test::Json;
using Words = std::vector<std::string>;

// Wraps 0 in the given number of arrays, so nested(0) is plain 0 and nested(2) is [[0]]. The depth
// tests count on this exact number.
Json nested(std::size_t depth) {
    Json value = 0;
    for (std::size_t i = 0; i < depth; ++i) value = Json::array({value});
    return value;
}

TEST(ClassifyJobDocument, SealedRunHoldsWithItsKeyAndForm) {
    const Json job = job_test::stored_job(job_test::sealed_run());
    const vop::JobReport report = vop::classify_job_document(job);
    EXPECT_EQ(report.problems, Words{});
    EXPECT_EQ(report.key, vop::hex_bytes(job_test::key().public_key));
    // This form belongs to a receipt with a "canon" member; the tests that erase that member get
    // "first" instead.
    EXPECT_EQ(report.receipt_form, "rfc8785");
    EXPECT_FALSE(report.planner);
    EXPECT_TRUE(vop::job_report_valid(report));
}

TEST(ClassifyJobDocument, EditedResultIsADigestMismatch) {
    Json job = job_test::stored_job(job_test::sealed_run());
    // Edited after sealing, so the receipt still holds the digest of the old counts. Comparing the
    // whole list also shows that no second word is added for the same edit.
    job["result"]["counts"]["00"] = 53;
    EXPECT_EQ(vop::classify_job_document(job).problems, Words{"digest_mismatch"});
}

TEST(ClassifyJobDocument, EarlyReportsStandAlone) {
    // These findings end the classification, so one word is the entire report. The last row shows
    // it: its request holds an inexact number, yet only the lack of a receipt is reported.
    const struct {
        Json document;
        const char* word;
    } cases[] = {
        {nested(128), "unreadable"},
        {Json::parse(R"({"request":{},"result":5})"), "not_a_job"},
        {Json::parse(R"({"request":[],"result":{}})"), "not_a_job"},
        {Json::array(), "not_a_job"},
        {Json("text"), "not_a_job"},
        {Json::parse(R"({"request":{"n":9007199254740993},"result":{}})"), "no_receipt"},
    };
    for (const auto& c : cases) {
        const vop::JobReport report = vop::classify_job_document(c.document);
        EXPECT_EQ(report.problems, Words{c.word}) << c.document.dump().substr(0, 80);
        // Nothing was read from a receipt, so key and form stay unset instead of holding empty
        // text.
        EXPECT_FALSE(report.key);
        EXPECT_FALSE(report.receipt_form);
    }
    // 127 deep is judged as any other document.
    EXPECT_EQ(vop::classify_job_document(nested(127)).problems, Words{"not_a_job"});
}

TEST(ClassifyJobDocument, ReceiptThatIsNoObjectStillHasItsNumbersJudged) {
    // 9007199254740993 is 2^53 + 1, which a double cannot hold; it would round to
    // 9007199254740992. The receipt is present but is a number, so unlike a missing receipt it
    // does not end the checks.
    const Json job = Json::parse(R"({"request":{"n":9007199254740993},"result":{"receipt":7}})");
    const vop::JobReport report = vop::classify_job_document(job);
    // The order of the words is part of the expectation. The parentheses keep the comma inside the
    // braces from splitting the macro's arguments.
    EXPECT_EQ(report.problems, (Words{"receipt_form", "inexact_number"}));
    EXPECT_FALSE(report.key);
    EXPECT_FALSE(report.receipt_form);
}

TEST(ClassifyJobDocument, InexactRequestNumberIsReportedUnlessTheReceiptIsOfTheFirstForm) {
    // The number is in the request before sealing, so the digest agrees and the inexact number is
    // the only problem.
    const Json request = Json::parse(R"({"seed":9007199254740993})");
    const Json job = job_test::stored_job(job_test::sealed_run(request));
    EXPECT_EQ(vop::classify_job_document(job).problems, Words{"inexact_number"});

    // A version-1 receipt binds integers exactly, so the same number is no problem there.
    Json first = job;
    // Without "canon" the receipt is read as the first form. It has been altered since it was
    // signed, so the check below asks about one word and leaves the rest of the list open.
    first["result"]["receipt"].erase("canon");
    const vop::JobReport report = vop::classify_job_document(first);
    EXPECT_EQ(report.receipt_form, "first");
    EXPECT_FALSE(report.has("inexact_number"));
}

TEST(ClassifyJobDocument, PlannerRecordIsSummarised) {
    // The summary is gathered from three members of the result: the planner record, the accuracy
    // class and the shadow run. The nested stable.choice comes out flat as stable_choice.
    const Json result = Json::parse(
        R"({"planner":{"choice":"statevector","wanted":"exact","stable":{"choice":"mps"}},"accuracy":{"class":"exact"},"shadow":{"ran":true}})");
    const Json job = job_test::stored_job(job_test::sealed_run(job_test::bell_request(), result));
    const vop::JobReport report = vop::classify_job_document(job);
    ASSERT_TRUE(report.planner);
    // Values the result does not give, here kept and shadow_total_variation, are written as null,
    // so the summary keeps the same members in the same order.
    EXPECT_EQ(report.planner->dump(),
              R"({"choice":"statevector","wanted":"exact","class":"exact","stable_choice":"mps","kept":null,"shadow_ran":true,"shadow_total_variation":null})");
}

TEST(ClassifyJobDocument, DeviceClassOnASimulatedRunIsAProviderProblem) {
    // The class is part of the result that gets sealed, so the digest holds and the one word left
    // is about the class itself.
    const Json result = Json::parse(R"({"accuracy":{"class":"measured"}})");
    const Json job = job_test::stored_job(job_test::sealed_run(job_test::bell_request(), result));
    EXPECT_EQ(vop::classify_job_document(job).problems, Words{"provider_class"});
}

TEST(ClassifyJobDocument, WasmqNotesCompareTheHostsMembersWithTheSealedResult) {
    // The format member is what brings in the wasmq notes. The status sealed here is "ok", which
    // the notes compare with the host's wording as "done".
    const Json result = Json::parse(R"({"format":"vop.rodavar.wasmq.result/1","status":"ok","method":"statevector"})");
    Json job = job_test::stored_job(job_test::sealed_run(job_test::bell_request(), result));
    // Both members are put beside the result, not in it, so they change nothing that is sealed.
    // They lead to notes, one for a conflicting value and one for an unknown name; the missing
    // method gives the third.
    job["status"] = "fault";
    job["extra"] = 1;
    const vop::JobReport report = vop::classify_job_document(job);
    ASSERT_TRUE(report.wasmq);
    EXPECT_EQ((*report.wasmq)["outcome"], "ok");
    EXPECT_EQ((*report.wasmq)["note"],
              Json::array({"the host's unsealed status says \"fault\"; the sealed result says \"done\"",
                           "the host's body holds `extra`, which nothing seals",
                           "the host's body has no `method`; the sealed result gives it"}));
}

TEST(ClassifyJobDocument, PartsAreJudgedAsTheirDocument) {
    const Json sealed = job_test::stored_job(job_test::sealed_run());
    // Classifies the same pair once as a document and once as loose parts, and expects the same
    // problems, key and receipt form. It shows agreement only, so a word that matters has to be
    // checked separately.
    const auto same = [](const Json& request, const Json& result) {
        Json document = Json::object();
        document["request"] = request;
        document["result"] = result;
        const vop::JobReport whole = vop::classify_job_document(document);
        const vop::JobReport parts = vop::classify_job_parts(request, result);
        EXPECT_EQ(parts.problems, whole.problems) << document.dump().substr(0, 200);
        EXPECT_EQ(parts.key, whole.key);
        EXPECT_EQ(parts.receipt_form, whole.receipt_form);
    };
    same(sealed["request"], sealed["result"]);
    // Parts of the wrong type must also be judged as the document would be: a null request here,
    // an array as result below.
    same(nullptr, sealed["result"]);
    same(sealed["request"], Json::array());
    Json tampered = sealed["result"];
    tampered["counts"]["00"] = 1;
    same(sealed["request"], tampered);
    // The depth bound: a part 126 deep is judged, 127 deep makes the document 128 deep.
    for (std::size_t depth : {126u, 127u}) {
        Json deep_request = sealed["request"];
        // The request object adds one level around nested(depth - 1), and the document adds
        // another. At depth 126 the document is 127 deep and is judged; at 127 it is 128 deep and
        // unreadable.
        deep_request["deep"] = nested(depth - 1);
        same(deep_request, sealed["result"]);
    }
    Json deep = sealed["request"];
    // 126 arrays inside the request object make a part 127 deep. The comparison above would pass
    // if both calls gave the same wrong word, so the word itself is checked here.
    deep["deep"] = nested(126);
    EXPECT_EQ(vop::classify_job_parts(deep, sealed["result"]).problems, Words{"unreadable"});
}

TEST(ClassifyJobDocument, WasmqJobIsCheckedByItsRules) {
    // The clean pair of the rule tests, signed with the test key.
    const auto signed_job = [](const Json& request, Json result) {
        // The result is a copy, so the caller's value keeps its receipt. The old receipt goes
        // first, the rest is signed, and the new receipt is attached last.
        result.erase("receipt");
        result["receipt"] = vop::sign_receipt(job_test::key(), request, result);
        Json job = Json::object();
        job["request"] = request;
        job["result"] = result;
        return job;
    };
    const Json request = wasmq_test::clean_request();
    const vop::JobReport clean = vop::classify_job_document(signed_job(request, wasmq_test::clean_result()));
    EXPECT_EQ(clean.problems, Words{});
    ASSERT_TRUE(clean.wasmq);
    // An empty list, not a missing one, shows that the record is there and has no broken rule to
    // name.
    EXPECT_EQ((*clean.wasmq)["problems"], Json::array());
    const vop::JobReport v2 = vop::classify_job_document(signed_job(wasmq_test::clean_request_v2(), wasmq_test::clean_result_v2()));
    EXPECT_EQ(v2.problems, Words{});

    Json broken_result = wasmq_test::clean_result();
    // Broken before signing, so the receipt matches and only the wasmq rules can object. The
    // report gets the general word, and the record names the rule.
    broken_result["qubits"] = 0;
    const vop::JobReport broken = vop::classify_job_document(signed_job(request, broken_result));
    EXPECT_EQ(broken.problems, Words{"wasmq_form"});
    ASSERT_TRUE(broken.wasmq);
    EXPECT_EQ((*broken.wasmq)["problems"], Json::array({"rule 12: the result's qubits are 0"}));
}

TEST(ClassifyJobDocument, LandscapeJobWithAFirstFormReceiptBreaksRuleOne) {
    // The protocol member marks the job as a landscape job; erasing "canon" below then gives its
    // receipt the first form.
    const Json result = Json::parse(R"({"protocol":"vop.rodavar.landscape/1"})");
    Json job = job_test::stored_job(job_test::sealed_run(job_test::bell_request(), result));
    job["result"]["receipt"].erase("canon");
    const vop::JobReport report = vop::classify_job_document(job);
    EXPECT_TRUE(report.has("landscape_form"));
    // The detail record is still filled in when the form is refused.
    ASSERT_TRUE(report.landscape);
}

TEST(JobReportValid, OnlyABooleanFalseRecomputationDisagrees) {
    // Only a JSON false counts as disagreement. The string "no", a "recomputed" that is no object
    // and a landscape that is an array leave the report valid, and so does a "not_recomputed"
    // list.
    const struct {
        const char* landscape;
        bool valid;
    } cases[] = {
        {R"({"recomputed":{"energy":false}})", false}, {R"({"recomputed":{"plan":false}})", false},
        {R"({"recomputed":{"energy":true,"plan":true}})", true}, {R"({"recomputed":{"energy":"no"}})", true},
        {R"({"recomputed":true})", true}, {R"([1])", true},
        {R"({"recomputed":{"energy":true,"plan":true,"verdict":false,"not_recomputed":["report_hash"]}})", false},
        {R"({"recomputed":{"energy":true,"plan":true,"verdict":true,"not_recomputed":["report_hash"]}})", true},
    };
    for (const auto& c : cases) {
        // A fresh report has no problems, so the landscape value alone decides the outcome.
        vop::JobReport report;
        report.landscape = Json::parse(c.landscape);
        EXPECT_EQ(vop::job_report_valid(report), c.valid) << c.landscape;
    }
    vop::JobReport with_problem;
    with_problem.add("bad_key");
    EXPECT_FALSE(vop::job_report_valid(with_problem));
}

TEST(JobReportValid, AProblemOutweighsAgreementAndNoDetailIsValid) {
    vop::JobReport agreeing;
    // One problem is enough to make the report invalid, although energy and plan both agree.
    agreeing.add("set_item");
    agreeing.landscape = Json::parse(R"({"recomputed":{"energy":true,"plan":true}})");
    EXPECT_FALSE(vop::job_report_valid(agreeing));
    // A default report is valid because nothing speaks against it, so the answer means something
    // only for a report that has been filled in.
    EXPECT_TRUE(vop::job_report_valid(vop::JobReport{}));
    vop::JobReport plan_only;
    // A null plan is neither agreement nor disagreement and does not count against the job.
    plan_only.landscape = Json::parse(R"({"recomputed":{"energy":true,"plan":null}})");
    EXPECT_TRUE(vop::job_report_valid(plan_only));
}

TEST(VerifyJob, MessagesAndPairs) {
    // A document that cannot be checked is an error, whereas a receipt that fails the check is a
    // successful call with valid set to false. Here the request is missing, which is reported
    // although a receipt is present.
    const auto not_job = vop::verify_job(Json::parse(R"({"result":{"receipt":{}}})"));
    ASSERT_FALSE(not_job);
    EXPECT_EQ(not_job.error(), "expected a job: {\"request\": ..., \"result\": ...}, the result carrying its receipt");
    const auto no_receipt = vop::verify_job(Json::parse(R"({"request":1,"result":{}})"));
    ASSERT_FALSE(no_receipt);
    EXPECT_EQ(no_receipt.error(), "the result carries no receipt");
    const auto odd = vop::verify_job(Json::parse(R"({"request":1,"result":{"receipt":{"key":7}}})"));
    ASSERT_TRUE(odd);
    EXPECT_FALSE(odd->valid);
    // The key is handed back as the receipt gives it, even as the number 7.
    EXPECT_EQ(odd->key, 7);
    const auto good = vop::verify_job(job_test::stored_job(job_test::sealed_run()));
    ASSERT_TRUE(good);
    EXPECT_TRUE(good->valid);
    EXPECT_EQ(good->key, vop::hex_bytes(job_test::key().public_key));
}

TEST(JobDigest, ReceiptMemberIsLeftOutAndErrorsAreObjects) {
    const Json request = job_test::bell_request();
    Json a = job_test::bell_result();
    Json b = a;
    // The two results differ only in their receipts. Equal digests are what allow a receipt to be
    // stored inside the result it signs.
    a["receipt"] = 1;
    b["receipt"] = "other";
    EXPECT_EQ(vop::job_digest(request, a), vop::job_digest(request, b));
    // A failed job is bound as if its result were an object with the single member "error".
    EXPECT_EQ(vop::job_error_digest(request, "out of memory"),
              vop::receipt_digest(request, Json::parse(R"({"error":"out of memory"})")));
}

TEST(StripSetMembers, KeepsTheRestInOrder) {
    const Json stripped = vop::strip_set_members(Json::parse(R"({"format":1,"items":[],"root":"x","receipt":{}})"));
    EXPECT_EQ(stripped.dump(), R"({"format":1,"root":"x"})");
}

TEST(CapProblemList, BoundsCountAndLength) {
    EXPECT_TRUE(vop::cap_problem_list({}).empty());
    // 64 texts is the most that passes unchanged, with no closing line.
    const std::vector<std::string> sixty_four(64, "x");
    EXPECT_EQ(vop::cap_problem_list(sixty_four), sixty_four);
    // Both limits apply at once: 64 of the 70 texts stay, each cut from 300 to 256 bytes, and a
    // closing entry counts the other 6, which makes 65 entries.
    std::vector<std::string> seventy(70, std::string(300, 'a'));
    const auto capped = vop::cap_problem_list(seventy);
    ASSERT_EQ(capped.size(), 65u);
    EXPECT_EQ(capped[0], std::string(256, 'a') + "\u2026");
    EXPECT_EQ(capped[64], "and 6 more");
    // Exactly 256 bytes is within the limit, so no ellipsis is added.
    EXPECT_EQ(vop::cap_problem_list({std::string(256, 'a')})[0].size(), 256u);
    // A two-byte character across the cut is left out whole.
    const auto cut = vop::cap_problem_list({std::string(255, 'a') + "\u00e9" + "b"});
    EXPECT_EQ(cut[0], std::string(255, 'a') + "\u2026");
}

TEST(CapProblemList, EdgesOfTheCountAndTheCut) {
    // 65 texts: the first 64 and "and 1 more", whatever the 65th said.
    std::vector<std::string> sixty_five;
    for (int i = 0; i < 65; ++i) sixty_five.push_back("text " + std::to_string(i));
    const auto capped = vop::cap_problem_list(sixty_five);
    ASSERT_EQ(capped.size(), 65u);
    EXPECT_EQ(capped[63], "text 63");
    EXPECT_EQ(capped[64], "and 1 more");
    // 257 ASCII bytes become 256 and the ellipsis, 259 bytes in all.
    const auto long_text = vop::cap_problem_list({std::string(257, 'b')});
    EXPECT_EQ(long_text[0], std::string(256, 'b') + "\u2026");
    EXPECT_EQ(long_text[0].size(), 259u);
    // A three-byte character that begins at byte 255 is cut before it.
    const auto three = vop::cap_problem_list({std::string(254, 'a') + "\u2026" + "zz"});
    EXPECT_EQ(three[0], std::string(254, 'a') + "\u2026");
    // A character that ends exactly at byte 256 stays.
    const auto fits = vop::cap_problem_list({std::string(254, 'a') + "\u00e9" + "z"});
    EXPECT_EQ(fits[0], std::string(254, 'a') + "\u00e9" + "\u2026");
    // The closing text counts every text left out and is never shortened.
    const auto many = vop::cap_problem_list(std::vector<std::string>(10064, std::string(400, 'c')));
    ASSERT_EQ(many.size(), 65u);
    // 10064 texts less the 64 kept leaves 10000.
    EXPECT_EQ(many[64], "and 10000 more");
    for (std::size_t i = 0; i < 64; ++i) EXPECT_EQ(many[i].size(), 259u);
}

}  // namespace
