/*
 * Exercises sealing and opening of study documents, then the intake of a cohort of sealed records.
 * The tests seal with fixed keys, open or analyse the result, and compare refusals with their
 * exact sentences, so the wording and the order of the checks are both under test. A document is
 * altered after sealing to make its seal stale, or signed directly with sign_receipt to reach
 * checks that the sealing functions would have stopped earlier. The intake fixture shares one
 * sealed protocol, and its records must carry that protocol's digest to be counted.
 */
#include "study/seals.hpp"

#include <gtest/gtest.h>
#include <sodium.h>

#include "study/analysis.hpp"
#include "study/measures/participant.hpp"
#include "study_fixtures.hpp"

namespace vop::study {
namespace {

using namespace testing;

// libsodium's own check of a receipt's signature over the receipt digest of its two documents.
bool sodium_accepts(const Json& request, const Json& result, const Json& seal) {
    // The digest is recomputed from the two documents, so a seal that merely states another digest
    // fails here whatever its signature says.
    const Digest32 digest = receipt_digest(request, result);
    auto key = lower_hex_decode(seal["key"].get<std::string>(), 32);
    auto signature = lower_hex_decode(seal["signature"].get<std::string>(), 64);
    // The decodes must have succeeded before the next line, because libsodium reads 32 key bytes
    // and 64 signature bytes through bare pointers.
    if (!key || !signature || seal["digest"] != hex_digest(digest)) return false;
    return crypto_sign_verify_detached(signature->data(), digest.data(), digest.size(), key->data()) == 0;
}

TEST(StudySeals, ProtocolSealVerifiesAndOpens) {
    const SigningKey key = seeded_test_key(1);
    auto sealed = seal_protocol(sample_protocol(), key);
    ASSERT_TRUE(sealed);
    // Json keeps insertion order, so this fixes "protocol" as the first member of the written
    // document.
    EXPECT_EQ(sealed->begin().key(), "protocol");
    EXPECT_TRUE(sodium_accepts(protocol_seal_request(), (*sealed)["protocol"], (*sealed)["seal"]));
    auto opened = open_sealed_protocol(*sealed);
    ASSERT_TRUE(opened) << opened.error();
    EXPECT_EQ(opened->digest, (*sealed)["seal"]["digest"]);
    EXPECT_EQ(opened->digest.size(), 64u);
    // Comparing dumps rather than values makes the order of the members part of the check.
    EXPECT_EQ(opened_protocol_answer(opened->protocol, opened->digest).dump(),
              Json({{"protocol", opened->protocol}, {"digest", opened->digest}}).dump());
    // Sealing the same protocol with the same key again gives an identical seal, so nothing random
    // or time-dependent may enter it.
    EXPECT_EQ((*seal_protocol(sample_protocol(), key))["seal"], (*sealed)["seal"]);

    // Reordered members keep the seal: the digest covers canonical JSON.
    Json reordered = *sealed;
    // The copy is taken before the erase, since a reference into the object would not survive it.
    // Putting the member back appends it at the end.
    const Json study = reordered["protocol"]["study"];
    reordered["protocol"].erase("study");
    reordered["protocol"]["study"] = study;
    EXPECT_TRUE(open_sealed_protocol(reordered));
}

TEST(StudySeals, OpeningRefusesInOrder) {
    const SigningKey key = seeded_test_key(1);
    const Json sealed = *seal_protocol(sample_protocol(), key);
    // The altered hypothesis is still a string, so the protocol passes validation and only the
    // seal can object.
    Json hypothesis = sealed;
    hypothesis["protocol"]["hypotheses"][0] = "critique makes edits dearer";
    Json signature = sealed;
    std::string s = signature["seal"]["signature"];
    // One hex digit is swapped for another hex digit, so the signature keeps its length and
    // alphabet and fails in verification, not in decoding.
    s[0] = s[0] == '0' ? '1' : '0';
    signature["seal"]["signature"] = s;
    Json unsealed = sealed;
    unsealed.erase("seal");
    // This copy has two defects, a numeric primary and no seal. The expected sentence names the
    // primary, which shows that the protocol is validated before its seal is looked for.
    Json broken = unsealed;
    broken["protocol"]["primary"] = 5;
    const struct {
        Json sealed;
        const char* message;
    } cases[] = {
        {Json(3), "a sealed protocol is {protocol, seal}"},
        {Json::object(), "a sealed protocol is {protocol, seal}"},
        {broken, "primary: a measure's name"},
        {unsealed, "the protocol is not sealed"},
        {hypothesis, "the protocol's seal does not verify: it changed after it was sealed"},
        {signature, "the protocol's seal does not verify: it changed after it was sealed"},
    };
    for (const auto& c : cases) {
        auto opened = open_sealed_protocol(c.sealed);
        ASSERT_FALSE(opened) << c.sealed.dump();
        EXPECT_EQ(opened.error(), c.message);
    }
    // Sealing validates too, so an incomplete protocol gets no seal at all.
    EXPECT_EQ(seal_protocol(Json::object(), key).error(), "the protocol needs \"study\"");
}

// A seal canonicalises numbers as doubles, so past 2^53 - 1 neighbouring seeds would share one
// study id: such a seed is refused by name, and the largest exact one still seals and opens.
TEST(StudySeals, SeedsPastTwoToTheFiftyThreeAreRefused) {
    const SigningKey key = seeded_test_key(1);
    const std::uint64_t largest = (std::uint64_t(1) << 53) - 1;
    const std::string refusal =
        "analysis.seed: an integer past 2^53 - 1 in size, which a seal cannot tell from its neighbours; "
        "give one from -9007199254740991 to 9007199254740991";
    // The seeds are 2^53 + 1, 2^53 and 2^64 - 1. As doubles the first rounds to the second, which
    // is the collision the refusal prevents.
    for (std::uint64_t seed : {largest + 2, largest + 1, std::uint64_t(18446744073709551615u)}) {
        Json protocol = sample_protocol();
        protocol["analysis"]["seed"] = seed;
        EXPECT_EQ(seal_protocol(protocol, key).error(), refusal) << seed;
        Json forged = Json::object();
        forged["protocol"] = protocol;
        // seal_protocol would refuse this seed, so the receipt is signed directly. The signature
        // fits the document, and opening must still refuse the number by itself.
        forged["seal"] = sign_receipt(key, protocol_seal_request(), protocol);
        EXPECT_EQ(open_sealed_protocol(forged).error(), refusal) << seed;
    }
    // The two seeds that used to share a digest do not once both are exact.
    Json protocol = sample_protocol();
    protocol["analysis"]["seed"] = largest;
    auto sealed = seal_protocol(protocol, key);
    ASSERT_TRUE(sealed) << sealed.error();
    auto opened = open_sealed_protocol(*sealed);
    ASSERT_TRUE(opened) << opened.error();
    EXPECT_EQ(opened->protocol["analysis"]["seed"], largest);
    // 2^53 - 2 is still exact, so the number check lets it through and the changed digest is what
    // gives it away.
    Json neighbour = *sealed;
    neighbour["protocol"]["analysis"]["seed"] = largest - 1;
    EXPECT_EQ(open_sealed_protocol(neighbour).error(), "the protocol's seal does not verify: it changed after it was sealed");
    // A count and a negative number are bound the same way, and a record's own numbers too.
    Json counted = sample_protocol();
    // The value is -(2^53 + 1). The expected path, extra[1], shows that the search goes into
    // arrays, passes the harmless 1 and names the index.
    counted["extra"] = Json::array({1, std::int64_t(-9007199254740993)});
    EXPECT_EQ(seal_protocol(counted, key).error().substr(0, 10), "extra[1]: ");
    const Json record = Json::parse(R"({"protocol": "abc", "answers": [{"items": [9007199254740993]}]})");
    EXPECT_EQ(seal_record(record, key).error(), "the record's answers[0].items[0]: an integer past 2^53 - 1 in size, "
                                                "which a seal cannot tell from its neighbours; give one from "
                                                "-9007199254740991 to 9007199254740991");
}

TEST(StudySeals, RecordSealSetsParticipantAndVerifies) {
    const SigningKey key = seeded_test_key(2);
    // The claimed participant is replaced by the did of the sealing key. It keeps its place as
    // first member, while the added "record" member goes last, as the dump below shows.
    const Json record = Json::parse(R"({"participant": "someone else", "protocol": "abc", "x": 1})");
    auto sealed = seal_record(record, key);
    ASSERT_TRUE(sealed);
    const Json& r = (*sealed)["record"];
    EXPECT_EQ(r.dump(), R"({"participant":")" + did_of(key) + R"(","protocol":"abc","x":1,"record":1})");
    EXPECT_TRUE(sodium_accepts(record_seal_request("abc", did_of(key)), r, (*sealed)["seal"]));
    EXPECT_EQ((*seal_record(record, key))["seal"], (*sealed)["seal"]);
    // With no participant and another member order the digest is still the same, because the
    // participant is filled in before signing and the digest ignores order.
    Json reordered = Json::parse(R"({"x": 1, "protocol": "abc"})");
    EXPECT_EQ((*seal_record(reordered, key))["seal"]["digest"], (*sealed)["seal"]["digest"]);

    // A protocol of the wrong type counts as absent: null, an empty object, a number and an object
    // all end in the same sentence.
    const Json refused[] = {Json(nullptr), Json::object(), Json::parse(R"({"protocol": 5})"),
                            Json::parse(R"({"protocol": {}})")};
    for (const Json& bad : refused) EXPECT_EQ(seal_record(bad, key).error(), "the record names no protocol") << bad.dump();
    // An array cannot hold named members, so it gets its own refusal and not the one about a
    // missing protocol.
    auto listed = seal_record(Json::array(), key);
    ASSERT_FALSE(listed);
    EXPECT_NE(listed.error().find("a record is an object"), std::string::npos);
}

class StudyIntake : public ::testing::Test {
protected:
    // The order of these three members matters: the protocol is sealed with the researcher's key,
    // and the digest is read from the sealed protocol.
    SigningKey researcher = seeded_test_key(9);
    Json sealed = *seal_protocol(sample_protocol(), researcher);
    std::string digest = sealed["seal"]["digest"];

    // Builds a record that intake accepts: its condition is assigned to the very key that seals
    // it. Distinct values of who give distinct participants, and reusing one makes a duplicate.
    Json good(std::uint8_t who, Json items = Json::array({4, 4, 4, 4, 4})) {
        const SigningKey key = seeded_test_key(who);
        return sealed_for(assigned_record(sealed, key, std::move(items)), key);
    }

    // The dereference expects the analysis as a whole to succeed. A bad record is listed in the
    // answer's "refused" array and does not fail the call.
    Json analyse(const std::vector<Json>& records) { return *analyse_cohort(sealed, records); }
};

TEST_F(StudyIntake, RefusesEachBadRecordWithItsSentence) {
    Json changed = good(1);
    changed["record"]["note"] = "added";
    Json other_study = good(2);
    other_study["record"]["protocol"] = std::string(64, 'f');
    other_study.erase("seal");  // refused for the study before the seal is looked at
    other_study["seal"] = 5;
    Json unsealed = good(3);
    unsealed.erase("seal");
    // The change also makes the seal stale, yet the expected refusal is about the participant, so
    // the name is checked before the signature.
    Json not_participant = good(4);
    not_participant["record"]["participant"] = 5;
    // Sealed correctly by key 6 but claiming participant 5: the request changes with it.
    Json rewritten = good(6);
    rewritten["record"]["participant"] = did_of(seeded_test_key(5));
    // Verifies under key 8 while naming participant 7.
    const SigningKey seven = seeded_test_key(7), eight = seeded_test_key(8);
    // seal_record would write key 8's own did over participant 7, so the members it normally adds
    // are set by hand and the receipt is signed directly.
    Json borrowed_record = assigned_record(sealed, seven, Json::array({1, 1, 1, 1, 1}));
    borrowed_record["record"] = 1;
    borrowed_record["participant"] = did_of(seven);
    Json borrowed = Json::object();
    borrowed["record"] = borrowed_record;
    borrowed["seal"] = sign_receipt(eight, record_seal_request(digest, did_of(seven)), borrowed_record);
    // The wrong condition, sealed properly.
    const SigningKey ten = seeded_test_key(10);
    Json wrong_condition = assigned_record(sealed, ten, Json::array({1, 1, 1, 1, 1}));
    const std::string assigned = wrong_condition["condition"];
    // Sets whichever of the two conditions was not assigned, so the test does not depend on how
    // the assignment falls.
    wrong_condition["condition"] = assigned == "control" ? "critique" : "control";
    const Json wrong = sealed_for(wrong_condition, ten);
    Json bad_inputs = assigned_record(sealed, seeded_test_key(11), Json::array({1, 1, 1, 1, 1}));
    // Sealed before the sealer refused such numbers: the seal would hold for 2^53 as well.
    Json inexact_record = assigned_record(sealed, seeded_test_key(12), Json::array({1, 1, 1, 1, 1}));
    inexact_record["record"] = 1;
    inexact_record["participant"] = did_of(seeded_test_key(12));
    inexact_record["steps"] = std::uint64_t(9007199254740993u);
    Json inexact = Json::object();
    inexact["record"] = inexact_record;
    inexact["seal"] = sign_receipt(seeded_test_key(12), record_seal_request(digest, did_of(seeded_test_key(12))), inexact_record);
    // The inputs change before this record is sealed in the list below, so its seal holds and only
    // the measure can refuse it.
    bad_inputs["inputs"] = Json::parse(R"({"n": 2.5})");

    // A record's position here is the number its refusal reports, so an insertion shifts the table
    // below. Index 0 is the one good record, and index 10 repeats its participant with other
    // answers.
    const std::vector<Json> records{
        good(1), changed, other_study, unsealed, Json("text"), not_participant, rewritten, borrowed, wrong,
        sealed_for(bad_inputs, seeded_test_key(11)), good(1, Json::array({7, 7, 7, 7, 7})), Json::parse(R"({"record": "x", "seal": 1})"),
        inexact,
    };
    const Json answer = analyse(records);
    // wrong_condition was already switched above, so this names the condition the record claims,
    // while assigned holds the one drawn for the participant.
    const std::string expected_condition = "its condition is \"" + wrong_condition["condition"].get<std::string>() +
                                           "\", and the participant is assigned \"" + assigned + "\"";
    const std::vector<std::pair<int, std::string>> refusals{
        {1, "its seal does not verify: it changed after it was sealed"},
        {2, "it was made for another study"},
        {3, "the record is not sealed"},
        {4, "a sealed record is {record, seal}"},
        {5, "the record names no participant"},
        {6, "its seal does not verify: it changed after it was sealed"},
        {7, "it is sealed by a key other than its participant's"},
        {8, expected_condition},
        {9, measure_participant(Json::parse(R"({"inputs": {"n": 2.5}})")).error()},
        {10, "a second record from " + did_of(seeded_test_key(1)) + ": one record per participant"},
        {11, "the record names no participant"},
        {12, "its steps: an integer past 2^53 - 1 in size, which a seal cannot tell from its neighbours; give one "
             "from -9007199254740991 to 9007199254740991"},
    };
    // The sizes must agree before the loop indexes both lists, hence the assertion that stops the
    // test.
    ASSERT_EQ(answer["refused"].size(), refusals.size()) << answer["refused"].dump();
    for (std::size_t i = 0; i < refusals.size(); ++i) {
        EXPECT_EQ(answer["refused"][i]["record"], refusals[i].first);
        EXPECT_EQ(answer["refused"][i]["why"], refusals[i].second);
    }
    EXPECT_EQ(answer["records"], records.size());
    EXPECT_EQ(answer["included"], 1);
    // Every record is either included or refused: here 13 records split into 1 and 12.
    EXPECT_EQ(answer["records"].get<std::size_t>(), answer["included"].get<std::size_t>() + answer["refused"].size());
}

}  // namespace
}  // namespace vop::study
