// The whole version-1 check: the clean pair, the documents as wholes (rules 1, 2 and 9), the
// order of the rules, one-member changes of the clean pair with their texts, and the cap.
#include "job/wasmq/check.hpp"

#include <gtest/gtest.h>

#include "wasmq_pairs.hpp"

namespace {

using wasmq_test::Json;
using wasmq_test::Texts;
using wasmq_test::with;
using wasmq_test::without;
namespace wq = vop::wasmq;

// Taking the smaller of n and the size keeps the end iterator inside the list. A list shorter than
// n comes back whole, and the comparison then fails on its length instead of reading past the end.
Texts first_of(const Texts& texts, std::size_t n) { return Texts(texts.begin(), texts.begin() + std::min(n, texts.size())); }

// An empty list is how verify_wasmq_job reports a pass. The tests below lean on this one: they
// change the same pair, so a text they get can be put down to the change.
TEST(WasmqCheck, CleanPairPasses) {
    EXPECT_EQ(wq::verify_wasmq_job(wasmq_test::clean_request(), wasmq_test::clean_result()), Texts{});
}

TEST(WasmqCheck, EmptyRequestBeginsWithRuleTwo) {
    const Texts texts = wq::verify_wasmq_job(Json::object(), wasmq_test::clean_result());
    // A missing envelope_blake3 is reported twice, once as a missing member and once as a value,
    // because an absent member is read as null and null is no digest. Four texts are compared and
    // the rest left out, since the null contract goes on to give the long list spelled out in
    // WasmqContract.NotAnObject.
    EXPECT_EQ(first_of(texts, 4), (Texts{"rule 2: the request has no `wasmq`", "rule 2: the request has no `envelope_blake3`",
                                         "rule 2: the request's envelope_blake3 is null, not a digest",
                                         "rule 3: the contract: it is not an object"}));
    // With a result member too many, rule 9 comes between them.
    const Texts with_note = wq::verify_wasmq_job(Json::object(), with(wasmq_test::clean_result(), "/note", 1));
    EXPECT_EQ(first_of(with_note, 4),
              (Texts{"rule 2: the request has no `wasmq`", "rule 2: the request has no `envelope_blake3`",
                     "rule 2: the request's envelope_blake3 is null, not a digest",
                     "rule 9: the result holds `note`, which the text does not define"}));
    // The members of both documents are checked before the contract is, so the one text about
    // `note` moves the first contract text from index 3 to index 4.
    EXPECT_EQ(with_note[4], "rule 3: the contract: it is not an object");
}

TEST(WasmqCheck, DocumentsAsWholes) {
    const Json q = wasmq_test::clean_request();
    const Json r = wasmq_test::clean_result();
    const Texts not_object = wq::verify_wasmq_job(Json::array(), r);
    EXPECT_EQ(first_of(not_object, 2),
              (Texts{"rule 2: the request is not an object", "rule 2: the request's envelope_blake3 is null, not a digest"}));
    // The comparison above sees just the first two texts. This walks the whole list, to show that
    // a request that is no object is not also told which members it lacks.
    for (const std::string& t : not_object) EXPECT_EQ(t.find("rule 2: the request has no"), std::string::npos) << t;

    // The count is parsed from text and is 2^53 + 1, which a double cannot hold: it would become
    // 9007199254740992, and the expected text ending in 993 would not match. A count past the
    // limit also leaves no total, written None. The 1e300 gives no text, so the number limit of
    // rule 1 does not reach into the receipt.
    const struct {
        const char* name;
        Json request;
        // The seed case changes both documents alike, so rule 11, which compares the result's copy
        // with the contract, stays quiet. The shots case changes the contract alone: 5 is a valid
        // number of shots, so the one text is about the copy. Rule 18 is quiet there because the 4
        // shots run match the result's own shots.
        Json result;
        // The list must match in full and in order. The result that is no object shows that later
        // rules still run: its members are read as null, a sum over no counts is Some(0), and rule
        // 9 does not list the missing members.
        Texts want;
    } cases[] = {
        {"count past 2^53 - 1", q, with(r, "/counts/0110", Json::parse("9007199254740993")),
         {"rule 1: the result's `counts.0110` is past 2^53 - 1", "rule 19: outcomes of 2 and 4 bits",
          "rule 19: a count of 9007199254740993 for \"0110\"", "rule 19: counts sum to None, not the 4 shots run"}},
        {"a large number in the receipt", q, with(r, "/receipt/n", 1e300), {}},
        {"request number past 2^53 - 1", with(q, "/wasmq/run/seed", 1e17), with(r, "/seed", 1e17),
         {"rule 1: the request's `wasmq.run.seed` is past 2^53 - 1", "rule 1: the result's `seed` is past 2^53 - 1",
          "rule 8: the contract: its seed is 1e+17"}},
        {"envelope upper case", with(q, "/envelope_blake3", std::string(64, 'A')), r,
         {"rule 2: the request's envelope_blake3 is \"" + std::string(64, 'A') + "\", not a digest"}},
        {"envelope of 63", with(q, "/envelope_blake3", std::string(63, 'a')), r,
         {"rule 2: the request's envelope_blake3 is \"" + std::string(63, 'a') + "\", not a digest"}},
        {"request member too many", with(q, "/x", 1), r, {"rule 2: the request holds `x`, which the text does not define"}},
        {"result note", q, with(r, "/note", "n"), {"rule 9: the result holds `note`, which the text does not define"}},
        {"result without status", q, without(r, "/status"), {"rule 9: the result has no `status`", "rule 18: status null"}},
        {"result not an object", q, Json::array(),
         {"rule 9: the result is not an object", "rule 10: the receipt's canon is null, not rfc8785",
          "rule 11: the result's format is null, not \"vop.rodavar.wasmq.result/1\"",
          "rule 11: the result's profile is null, not \"vop.rodavar.wasmq/1\"",
          "rule 11: the result's method is null, not \"stabilizer\"", "rule 11: the result's shots is null, not 4",
          "rule 11: the result's seed is null, not 7", "rule 11: the result's accuracy is null, not {\"class\":\"exact\"}",
          "rule 11: the result's energy is null, not {\"unmetered\":\"the runner reads no energy meter; fuel is the "
          "profile's measure of work\"}",
          "rule 12: the result's qubits are null", "rule 12: the result's transcript_blake3 is null, not a digest",
          "rule 13: the fuel is not an object",
          "rule 13: the fuel's budget is null, where the contract gives {\"per_call\":1000,\"per_job\":100000,"
          "\"per_instance\":500}",
          "rule 13: fuel used null is past the run's budget 100000",
          "rule 14: the fuel of the callouts is null, not an object",
          "rule 15: fuel used null, where the instances and the calls add up to None",
          "rule 15: null callouts, where the fuel counts Some(0)",
          "rule 16: the result's modules are not the ones the contract pins",
          "rule 17: the instances' fuel, null, is past what 0 of them could be given", "rule 18: status null",
          "rule 19: the result's counts are null", "rule 19: counts sum to Some(0), not the null shots run",
          "rule 21: the instances' fuel, null, is less than the 0 making 0 whole sets of instances, and the part a fault "
          "stopped, took at least"}},
        {"profile of the contract", with(q, "/wasmq/profile", "x"), r,
         {"rule 4: the contract: its profile is \"x\", not vop.rodavar.wasmq/1"}},
        {"run shots and the result's copy", with(q, "/wasmq/run/shots", 5), r,
         {"rule 11: the result's shots is 4, not 5"}},
    };
    for (const auto& t : cases) EXPECT_EQ(wq::verify_wasmq_job(t.request, t.result), t.want) << t.name;
}

TEST(WasmqCheck, OneMemberOfTheCleanPairRemoved) {
    // Every member of the request's contract and of the result, removed one at a time: each
    // removal gives at least its member-check text, and the first text names the member.
    const Json q = wasmq_test::clean_request();
    const Json r = wasmq_test::clean_result();
    // Just the first text is fixed, because a removed member is then read as null and a later rule
    // may object to that too, as rule 8 does after rule 3 for a missing budget.
    const struct {
        const char* pointer;
        const char* first;
    } request_cases[] = {
        {"/wasmq/profile", "rule 3: the contract: it has no `profile`"},
        {"/wasmq/program", "rule 3: the contract: it has no `program`"},
        {"/wasmq/modules", "rule 3: the contract: it has no `modules`"},
        {"/wasmq/callouts", "rule 3: the contract: it has no `callouts`"},
        {"/wasmq/run", "rule 3: the contract: it has no `run`"},
        {"/wasmq/program/blake3", "rule 3: the contract: its program has no `blake3`"},
        {"/wasmq/program/inputs", "rule 3: the contract: its program has no `inputs`"},
        {"/wasmq/run/state", "rule 3: the contract: its run has no `state`"},
        {"/wasmq/run/fuel/per_call", "rule 3: the contract: its budgets has no `per_call`"},
        {"/envelope_blake3", "rule 2: the request has no `envelope_blake3`"},
    };
    for (const auto& c : request_cases) {
        const Texts texts = wq::verify_wasmq_job(without(q, c.pointer), r);
        // A fatal check, since texts[0] on an empty list would be undefined. It ends the whole
        // test, so the pointers after it are not tried.
        ASSERT_FALSE(texts.empty()) << c.pointer;
        EXPECT_EQ(texts[0], c.first) << c.pointer;
    }
    // Walking the clean result itself means a member added to it is covered here without a new
    // case. It also means the clean result can hold no optional member at its top level, as its
    // removal would give no text.
    for (auto it = r.begin(); it != r.end(); ++it) {
        const Texts texts = wq::verify_wasmq_job(q, without(r, "/" + it.key()));
        ASSERT_FALSE(texts.empty()) << it.key();
        EXPECT_EQ(texts[0], "rule 9: the result has no `" + it.key() + "`") << it.key();
    }
}

TEST(WasmqCheck, SeventyFindingsAreCapped) {
    Json r = wasmq_test::clean_result();
    // The members go in as x0 to x69, and the texts are expected in that order. An object that
    // sorted its keys would put x10 before x2, and index 63 would not name x63.
    for (int i = 0; i < 70; ++i) r["x" + std::to_string(i)] = i;
    const Texts texts = wq::verify_wasmq_job(wasmq_test::clean_request(), r);
    // The 70 findings become 64 texts and one closing line that counts the rest, 70 - 64 = 6, so
    // the list has 65 entries and the closing line is at index 64.
    ASSERT_EQ(texts.size(), 65u);
    EXPECT_EQ(texts[0], "rule 9: the result holds `x0`, which the text does not define");
    EXPECT_EQ(texts[63], "rule 9: the result holds `x63`, which the text does not define");
    EXPECT_EQ(texts[64], "and 6 more");
}

TEST(WasmqCheck, LongTextsAreCut) {
    const std::string name(300, 'n');
    const Texts texts = wq::verify_wasmq_job(wasmq_test::clean_request(), with(wasmq_test::clean_result(), "/" + name, 1));
    ASSERT_EQ(texts.size(), 1u);
    // The opening words and the backtick take 26 bytes, so 230 of the 300 letters survive the cut
    // at 256. The ellipsis is added after the cut and not counted in it, and the end of the
    // sentence is lost.
    EXPECT_EQ(texts[0], ("rule 9: the result holds `" + name).substr(0, 256) + "\u2026");
}

}  // namespace
