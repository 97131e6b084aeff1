/*
 * Seals estimates with a fixed test key, edits the resulting JSON in chosen ways, and checks what
 * verify_estimate says about each document. A request goes through seal_estimate, the answer is
 * written as compact text and verified, and the verdict's four booleans are folded into one string
 * that a test compares. The signature, the receipts and the re-run are separate findings, so an
 * edit can break some and leave another standing. Text that is no sealed estimate is expected to
 * come back as an error instead of a verdict.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "estimate/command.hpp"
#include "estimate/verify.hpp"
#include "job/seal.hpp"
#include "json/json_write.hpp"
#include "receipt/did_key.hpp"

namespace {

using Json = nlohmann::ordered_json;

// The seed is fixed, so each call gives the same key, and a test can call this again to learn the
// public key that sealed its document.
vop::SigningKey estimate_verify_key() {
    std::array<std::uint8_t, 32> seed{};
    seed.fill(5);
    return vop::signing_key_from_seed(seed);
}

// T gates enough that slower machines need fewer factories: a frontier of several entries.
const std::string estimate_verify_program =
    "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[2] q;\nh q[0];\nfor int i in [0:39] { t q[0]; t q[1]; }\n"
    "cx q[0], q[1];\nmeasure q;\n";
// Both ends of the loop's range 0:39 count, so the program above runs 40 rounds of two, or 80, T
// gates.
const Json request = {{"qasm", estimate_verify_program}, {"calibration", "assumed"}, {"max_slowdown", 8}};

// EXPECT does not stop the test, so a failed seal gives back a null value instead of reading an
// answer that is not there.
Json estimate_verify_sealed(const Json& r = request) {
    auto answer = vop::estimate::seal_estimate(r, estimate_verify_key());
    EXPECT_TRUE(answer.ok()) << answer.error();
    return answer.ok() ? std::move(*answer) : Json();
}

// A tampered document still verifies to an ok result, with its false findings inside the verdict.
// An error here means the text was not taken as a sealed estimate at all.
Json verdict_of(const Json& document) {
    auto v = vop::estimate::verify_estimate(vop::compact_json_text(document));
    EXPECT_TRUE(v.ok()) << v.error();
    return v.ok() ? *v : Json();
}

// The first three words bring their own trailing space, so receipts alone reads "receipts " with
// the space, while reproduced alone has none. The four keys must exist in the verdict.
std::string flags(const Json& v) {
    return std::string(v["valid"] ? "valid " : "") + (v["signed"] ? "signed " : "") + (v["receipts"] ? "receipts " : "") +
           (v["reproduced"] ? "reproduced" : "");
}

// The index of the entry that carries `headline`.
std::size_t headline_index(const Json& result) {
    for (std::size_t i = 0; i < result["frontier"].size(); ++i) {
        if (result["frontier"][i].contains("headline")) return i;
    }
    // Without a headline the result is 0, the same as for a headline in the first entry.
    return 0;
}

// Objects with their members in reverse order, all the way down.
Json reversed(const Json& value) {
    // The order of an array is part of its value, so items keep their places and only the objects
    // inside them are turned round.
    if (value.is_array()) {
        Json out = Json::array();
        for (const Json& item : value) out.push_back(reversed(item));
        return out;
    }
    if (!value.is_object()) return value;
    // This works because ordered_json keeps insertion order; a type that sorts its keys would
    // write the same text as before.
    Json out = Json::object();
    std::vector<std::pair<std::string, Json>> members;
    for (const auto& [k, v] : value.items()) members.emplace_back(k, reversed(v));
    for (auto it = members.rbegin(); it != members.rend(); ++it) out[it->first] = it->second;
    return out;
}

TEST(EstimateVerify, AnUnchangedAnswerVerifies) {
    const Json answer = estimate_verify_sealed();
    const Json v = verdict_of(answer);
    std::string keys;
    for (const auto& [k, value] : v.items()) keys += k + " ";
    // The joined string pins the order of the verdict's members as well as their names.
    EXPECT_EQ(keys, "valid signed receipts reproduced rerun_error key signer estimates ");
    EXPECT_EQ(flags(v), "valid signed receipts reproduced");
    EXPECT_EQ(v["rerun_error"], nullptr);
    EXPECT_EQ(v["estimates"], answer["result"]["frontier"].size());
    EXPECT_EQ(v["signer"], vop::did_key_text(estimate_verify_key().public_key));
    EXPECT_EQ(v["key"], vop::hex_bytes(estimate_verify_key().public_key));
    // Neither the signature nor the receipts may depend on the order in which members are written.
    EXPECT_EQ(flags(verdict_of(reversed(answer))), "valid signed receipts reproduced");
    const Json clocked = estimate_verify_sealed(Json{{"qasm", estimate_verify_program}, {"calibration", "assumed"}, {"clock", {{"reaction_us", 1}}}, {"max_slowdown", 4}});
    EXPECT_EQ(flags(verdict_of(clocked)), "valid signed receipts reproduced");
}

TEST(EstimateVerify, Tamperings) {
    const Json answer = estimate_verify_sealed();
    const std::size_t h = headline_index(answer["result"]);
    ASSERT_GT(answer["result"]["frontier"].size(), 1u);
    // An entry other than the headline's, which is why the frontier must hold at least two.
    const std::size_t other = h == 0 ? 1 : 0;

    Json steps = answer;
    steps["result"]["frontier"][other]["steps"] = steps["result"]["frontier"][other]["steps"].get<std::uint64_t>() + 1;
    // The entry's own receipt was not touched and still checks, but the signature and the re-run
    // both disagree with the new count.
    EXPECT_EQ(flags(verdict_of(steps)), "receipts ");

    Json note = answer;
    note["result"]["notes"][0] = "edited";
    EXPECT_EQ(flags(verdict_of(note)), "receipts ");

    Json headline = answer;
    headline["result"]["frontier"][h].erase("headline");
    // The reverse of the edits above: the re-run comparison passes without the headline, while the
    // signature and the receipts fail.
    EXPECT_EQ(flags(verdict_of(headline)), "reproduced");

    Json receipt_steps = answer;
    receipt_steps["result"]["frontier"][other]["receipt"]["estimate"]["steps"] = 1;
    // The estimate itself is unchanged, so it reproduces, yet the signature fails too: an edit
    // inside an entry's receipt also breaks the outer seal.
    EXPECT_EQ(flags(verdict_of(receipt_steps)), "reproduced");

    Json upper = answer;
    std::string k = upper["result"]["receipt"]["key"].get<std::string>();
    // toupper is undefined for negative values, so each char passes through unsigned char first.
    for (char& c : k) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    upper["result"]["receipt"]["key"] = k;
    const Json v = verdict_of(upper);
    // Upper-case hex is not accepted as a key, so no signer is named, but the verdict still
    // repeats the key text as it was given.
    EXPECT_EQ(v["signer"], nullptr);
    EXPECT_EQ(v["receipts"], false);
    EXPECT_EQ(v["key"], k);

    Json clock = answer;
    // Zero lies outside the accepted range, so the re-run itself is refused. Its message lands in
    // rerun_error and no estimates are counted, while the signer is still read from the intact
    // key.
    clock["request"]["clock"] = Json{{"reaction_us", 0}};
    const Json rerun = verdict_of(clock);
    EXPECT_EQ(flags(rerun), "");
    EXPECT_EQ(rerun["estimates"], 0);
    EXPECT_EQ(rerun["rerun_error"],
              "\"clock\" is \"steps\" (the default: three logical steps a Toffoli) or {\"reaction_us\": t}: a Toffoli a "
              "tick of the reaction time, t \u00b5s, above 0 and below 1e9 [QE08]");
    EXPECT_EQ(rerun["signer"], vop::did_key_text(estimate_verify_key().public_key));
}

TEST(EstimateVerify, WhatIsNoSealedEstimateAtAll) {
    const Json answer = estimate_verify_sealed();
    const std::string text = vop::compact_json_text(answer);
    auto trailing = vop::estimate::verify_estimate(text + " x");
    ASSERT_FALSE(trailing.ok());
    // rfind from position 0 tests for a prefix only, leaving the rest of the parser's message
    // free.
    EXPECT_EQ(trailing.error().rfind("not JSON: ", 0), 0u);
    EXPECT_TRUE(vop::estimate::verify_estimate(" \n" + text + "\n ").ok());

    Json job = answer;
    job["result"]["format"] = "vop.rodavar.job-result/1";
    auto other = vop::estimate::verify_estimate(vop::compact_json_text(job));
    ASSERT_FALSE(other.ok());
    EXPECT_EQ(other.error(), "not an estimate: its result's format is not vop.rodavar.estimate/1");
    // The format is still wrong here, yet the error changes to the missing receipt, so the receipt
    // is looked for before the format.
    job["result"].erase("receipt");
    auto bare = vop::estimate::verify_estimate(vop::compact_json_text(job));
    ASSERT_FALSE(bare.ok());
    EXPECT_EQ(bare.error(), "the result carries no receipt");
    auto no_job = vop::estimate::verify_estimate("{\"result\": {}}");
    ASSERT_FALSE(no_job.ok());
    EXPECT_EQ(no_job.error(), "expected a job: {\"request\": ..., \"result\": ...}, the result carrying its receipt");
}

TEST(EstimateVerify, ANumberPast53BitsStillReproduces) {
    // 9007199254740991 is 2^53 - 1, so the input is exact as a double, while totals computed from
    // it can pass the point where doubles skip integers.
    const Json big = {{"counts", {{"numQubits", 100}, {"tCount", 1}, {"cczCount", 9007199254740991ull}}},
                      {"calibration", "assumed"}, {"max_slowdown", 2}};
    auto run = vop::estimate::run_estimate(big);
    ASSERT_TRUE(run.ok()) << run.error();
    ASSERT_TRUE(vop::changed_number_path(run->body).has_value());
    const Json answer = estimate_verify_sealed(big);
    // The comparison rounds the re-run as the seal rounded the document. The receipts cannot
    // hold their counts past 2^53 once rounded, and so do not verify.
    EXPECT_EQ(flags(verdict_of(answer)), "signed reproduced");
    Json edited = answer;
    // This is 2^55 - 8. Doubles just below 2^55 lie 4 apart, so the number is held exactly and the
    // edit is not lost to rounding.
    edited["result"]["counts"]["t_states"] = 36028797018963960.0;
    EXPECT_EQ(verdict_of(edited)["reproduced"], false);
}

}  // namespace
