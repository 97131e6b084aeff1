/*
 * Checks the command that takes a stored job as text and reports whether its receipt vouches for
 * the request and result. Tests seal a job with the test key, or build a receipt by hand, turn it
 * into text, sometimes alter it, and compare the reasons that come back. An empty reasons list
 * goes with valid being true. Edits to numbers are made in the text itself, because a parsed Json
 * value may already have rounded them.
 */
#include "job/verify.hpp"

#include <gtest/gtest.h>

#include "job/job_test_support.hpp"
#include "receipt/did_key.hpp"

namespace {

using job_test::Json;

Json verify(const std::string& text) { return vop::verify_command(text); }

// Derives the expected signer from the test key's public half. The dereference relies on that hex
// being accepted as a key.
std::string signer() { return *vop::public_key_from_hex(vop::hex_bytes(job_test::key().public_key)); }

TEST(VerifyCommand, UnreadableTexts) {
    // Even for unreadable text the answer has its full set of members, with null or empty values,
    // so a caller can read them without testing for presence.
    EXPECT_EQ(verify("{").dump(), R"({"valid":false,"reasons":["unreadable"],"key":null,"form":null,"signer":null,"vouches_for":[],"outside":[]})");
    // In turn: a repeated member name, extra text after a complete document, and a byte that can
    // never occur in UTF-8.
    for (const char* text : {R"({"a":1,"a":2})", "{} x", "\xff"}) EXPECT_EQ(verify(text)["reasons"], Json::array({"unreadable"})) << text;
}

TEST(VerifyCommand, EarlyReportsGetNoNumberCheck) {
    EXPECT_EQ(verify("[]")["reasons"], Json::array({"not_a_job"}));
    // 9007199254740993 is 2^53 + 1, which a double cannot hold, yet the missing receipt is the
    // only reason given.
    EXPECT_EQ(verify(R"({"request":{"n":9007199254740993},"result":{}})")["reasons"], Json::array({"no_receipt"}));
}

TEST(VerifyCommand, SealedRunIsValid) {
    const Json answer = verify(job_test::stored_job(job_test::sealed_run()).dump());
    EXPECT_EQ(answer.dump(), Json({{"valid", true},
                                   {"reasons", Json::array()},
                                   {"key", vop::hex_bytes(job_test::key().public_key)},
                                   {"form", "rfc8785"},
                                   {"signer", signer()},
                                   {"vouches_for", {"request", "result"}},
                                   {"outside", Json::array()}})
                                 .dump());
    // Members beside the request and result are named as outside the receipt, in their order.
    Json enveloped = job_test::stored_job(job_test::sealed_run());
    // These members are added after sealing and the job stays valid, since the digest covers only
    // the request and the result.
    enveloped["status"] = "done";
    enveloped["method"] = "exact";
    const Json around = verify(enveloped.dump());
    EXPECT_EQ(around["valid"], true);
    EXPECT_EQ(around["vouches_for"], Json::array({"request", "result"}));
    EXPECT_EQ(around["outside"], Json::array({"status", "method"}));
}

TEST(VerifyCommand, NumbersOfEveryKindVerify) {
    // Covers the edges of the 64-bit ranges, 2^64 - 1 and -2^63, along with negative zero, a large
    // exponent and nested values. The job goes through text and back, so sealing and verifying
    // must arrive at the same bytes for each of them.
    const Json result = Json::parse(
        R"({"a":-5,"b":1.5,"c":1e300,"d":[true,null,"x",{}],"e":18446744073709551615,"f":-0.0,"g":-9223372036854775808})");
    const Json answer = verify(job_test::stored_job(job_test::sealed_run(job_test::bell_request(), result)).dump());
    EXPECT_EQ(answer["reasons"], Json::array()) << answer.dump();
    EXPECT_EQ(answer["valid"], true);
}

TEST(VerifyCommand, EditedResultAndSortedReasons) {
    Json job = job_test::stored_job(job_test::sealed_run());
    // The signature is made over the stated digest, which this edit leaves alone, so only the
    // recomputed digest disagrees and bad_signature is not reported.
    job["result"]["counts"]["00"] = 51;
    EXPECT_EQ(verify(job.dump())["reasons"], Json::array({"digest_mismatch"}));
    EXPECT_EQ(verify(job.dump())["valid"], false);
    // A changed stated digest also breaks the signature; the words come out sorted.
    Json digest = job_test::stored_job(job_test::sealed_run());
    // A reference into the document, so changing the character below changes the job that is
    // verified. The swap picks a digit different from the one there, whatever the digest starts
    // with.
    std::string& d = digest["result"]["receipt"]["digest"].get_ref<std::string&>();
    d[0] = d[0] == '0' ? '1' : '0';
    EXPECT_EQ(verify(digest.dump())["reasons"], Json::array({"bad_signature", "digest_mismatch"}));
}

TEST(VerifyCommand, IntegersAreJudgedAsWritten) {
    const Json job = job_test::stored_job(job_test::sealed_run(Json::parse(R"({"seed":1})")));
    std::string text = job.dump();
    const auto seed = text.find("\"seed\":1");
    ASSERT_NE(seed, std::string::npos);
    const auto with_seed = [&](const std::string& digits) {
        std::string t = text;
        // 8 is the length of "seed":1 with its quotes, so exactly that member is replaced and the
        // rest of the sealed text stays as it was.
        t.replace(seed, 8, "\"seed\":" + digits);
        return t;
    };
    // The general reader alone would not see this one: 2^64 + 1 becomes a double there.
    const Json answer = verify(with_seed("18446744073709551617"));
    // The new seed also changes the digest, so other reasons may stand beside this one and the
    // test looks for membership only. Form and signer are still reported for a job that fails.
    EXPECT_TRUE(std::find(answer["reasons"].begin(), answer["reasons"].end(), "inexact_number") != answer["reasons"].end());
    EXPECT_EQ(answer["form"], "rfc8785");
    EXPECT_EQ(answer["signer"], signer());
    // Only integers written as plain digits can fail the written-text test; this one reads as
    // the double 1, whose canonical text the receipt bound.
    EXPECT_EQ(verify(with_seed("1.0000000000000000001"))["reasons"], Json::array());
}

TEST(VerifyCommand, FirstFormReceiptsTakeIntegersThatFit64Bits) {
    // A version-1 receipt over a request holding 2^53 + 1, made by hand.
    const Json request = Json::parse(R"({"seed":9007199254740993})");
    const Json result = Json::parse(R"({"counts":{"0":1}})");
    std::string request_text, result_text;
    vop::receipt_json_v1(request, request_text);
    vop::receipt_json_v1(result, result_text);
    vop::Blake3 h;
    // The hashed bytes are a fixed label, the version byte 1, then each text preceded by its
    // length as a big-endian 64-bit number. The lengths fix where the request ends and the result
    // begins. Changing the order or any of these parts gives another digest and the receipt no
    // longer verifies.
    h.update(std::string_view("vop:quantum-service-receipt"));
    h.update_byte(1);
    h.update_u64_be(request_text.size());
    h.update(request_text);
    h.update_u64_be(result_text.size());
    h.update(result_text);
    const vop::Digest32 digest = h.finish();
    const vop::SigningKey key = job_test::key();
    Json receipt = Json::object();
    receipt["alg"] = "ed25519";
    receipt["key"] = vop::hex_bytes(key.public_key);
    receipt["digest"] = vop::hex_digest(digest);
    receipt["signature"] = vop::hex_bytes(vop::ed25519_sign(key, digest));
    Json job = Json::object();
    job["request"] = request;
    job["result"] = result;
    // The receipt goes in after the result was hashed, so the digest covers the result without it
    // and the verifier has to leave it out when it recomputes.
    job["result"]["receipt"] = receipt;
    const Json answer = verify(job.dump());
    EXPECT_EQ(answer["reasons"], Json::array());
    EXPECT_EQ(answer["form"], "first");
    EXPECT_EQ(answer["valid"], true);

    std::string beyond = job.dump();
    // Swaps the 16 digits of 2^53 + 1 for 2^64 + 1, which no 64-bit integer can hold, so even the
    // first form must flag it.
    beyond.replace(beyond.find("9007199254740993"), 16, "18446744073709551617");
    const Json flagged = verify(beyond);
    EXPECT_TRUE(std::find(flagged["reasons"].begin(), flagged["reasons"].end(), "inexact_number") != flagged["reasons"].end());
}

TEST(IjsonHasChangedNumber, FirstFormBounds) {
    // The first form accepts whatever fits a signed or unsigned 64-bit integer, so -2^63 passes
    // and one less does not. Otherwise the limit is what a double keeps exactly: 2^53 + 1 would
    // turn into 2^53 and counts as changed. The nested row shows that arrays and objects are
    // searched too, and 12.5 shows that a fraction is not flagged.
    const struct {
        const char* text;
        bool first_form;
        bool changed;
    } cases[] = {
        {"9007199254740993", false, true},      {"9007199254740993", true, false},
        {"18446744073709551615", true, false},  {"18446744073709551617", true, true},
        {"-9223372036854775808", true, false},  {"-9223372036854775809", true, true},
        {"[1, {\"a\": -9007199254740993}]", false, true}, {"12.5", false, false},
    };
    for (const auto& c : cases) {
        const auto read = vop::ijson_read_document(c.text, true);
        ASSERT_TRUE(read) << c.text;
        EXPECT_EQ(vop::ijson_has_changed_number(read.value(), c.first_form), c.changed) << c.text;
    }
}

TEST(VerifyCommand, SetWithAnInexactItemGetsSetItem) {
    // A set whose receipt and root do not verify is still read as a set: the answer carries
    // the set members.
    const std::string text =
        R"({"request":{"programs":["a"]},"result":{"format":"vop.rodavar.set/1","count":1,"root":"00","items":[{"index":0,"request":{"qasm":"a","n":9007199254740993},"error":"x","path":[]}],"receipt":{}}})";
    const Json answer = verify(text);
    EXPECT_TRUE(answer.contains("derived"));
    EXPECT_TRUE(answer.contains("items_sealed"));
    const Json& reasons = answer["reasons"];
    EXPECT_TRUE(std::find(reasons.begin(), reasons.end(), "set_item") != reasons.end()) << answer.dump();
    EXPECT_EQ(answer["valid"], false);
    EXPECT_EQ(answer["signer"], nullptr);
}

}  // namespace
