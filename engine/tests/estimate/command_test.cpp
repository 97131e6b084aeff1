/*
 * Estimate requests go in as JSON and come back sealed, and the tests follow the chain of
 * receipts: an outer one over the request and the result, one on the estimate, and one on each
 * frontier entry other than the headline, naming the estimate's as parent. Other cases cover
 * refusals by error code and integers too large for a double.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "estimate/command.hpp"
#include "estimate/receipts/reading.hpp"
#include "job/seal.hpp"
#include "receipt/did_key.hpp"

namespace {

using Json = nlohmann::ordered_json;

// A fixed seed gives the same key on each call, so a test can recompute the signer id and compare
// it with the sealed one.
vop::SigningKey key() {
    std::array<std::uint8_t, 32> seed{};
    seed.fill(11);
    return vop::signing_key_from_seed(seed);
}

// T gates enough that slower machines need fewer factories: a frontier of several entries.
const std::string program =
    "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[2] q;\nh q[0];\nfor int i in [0:39] { t q[0]; t q[1]; }\n"
    "cx q[0], q[1];\nmeasure q;\n";

Json sealed(const Json& request) {
    auto answer = vop::estimate::seal_estimate(request, key());
    EXPECT_TRUE(answer.ok()) << answer.error();
    return answer.ok() ? std::move(*answer) : Json();
}

TEST(EstimateCommand, TheSealedAnswer) {
    const Json request = {{"qasm", program}, {"calibration", "assumed"}};
    const Json answer = sealed(request);
    EXPECT_EQ(answer["request"], request);
    const Json& result = answer["result"];
    std::string keys;
    for (const auto& [k, v] : result.items()) keys += k + " ";
    EXPECT_EQ(keys,
              "ok format program counts epsilon calibration options estimate frontier notes rotations engine schema receipt ");
    EXPECT_EQ(result["engine"], Json::parse("{\"name\": \"vop-quantum\", \"version\": \"0.9.0\"}"));
    EXPECT_EQ(result["schema"], "vop.rodavar.estimate/1");
    // The seal verifies over the request and the document without its receipt.
    Json unsealed = result;
    // The receipt was made over the document before it was added, so it is taken out again for the
    // check; an empty result means no complaint.
    unsealed.erase("receipt");
    EXPECT_TRUE(vop::verify_receipt(request, unsealed, result["receipt"]).empty());

    const auto head = vop::estimate::read_resource_receipt(result["estimate"]["receipt"]);
    ASSERT_TRUE(head.has_value());
    EXPECT_FALSE(head->parent_receipt_hash.has_value());
    EXPECT_EQ(head->signer_id, vop::did_key_text(key().public_key));
    EXPECT_EQ(result["estimate"]["receipt"]["receipt_hash"], vop::hex_digest(vop::resource_receipt_id(*head)));
    std::size_t headlines = 0;
    for (const Json& entry : result["frontier"]) {
        // The headline entry stands for the estimate itself, whose receipt is already in the
        // answer, so it carries none of its own.
        if (entry.contains("headline")) {
            EXPECT_EQ(entry["headline"], true);
            EXPECT_FALSE(entry.contains("receipt"));
            ++headlines;
            continue;
        }
        // Every frontier receipt names the same parent: the id of the estimate's receipt.
        EXPECT_EQ(entry["receipt"]["parent_receipt_hash"], result["estimate"]["receipt"]["receipt_hash"]);
        const auto r = vop::estimate::read_resource_receipt(entry["receipt"]);
        ASSERT_TRUE(r.has_value());
        EXPECT_TRUE(vop::estimate::verify_resource_receipt(*r));
    }
    EXPECT_EQ(headlines, 1u);
    // The program's loop includes both ends of 0:39, so it runs 40 times and gives 80 T gates,
    // enough for more than one entry.
    EXPECT_GT(result["frontier"].size(), 1u);
}

TEST(EstimateCommand, AOneEntryFrontier) {
    // A slowdown limit of 1 leaves no room for slower machines, so just the headline remains.
    const Json answer = sealed(Json{{"qasm", program}, {"calibration", "assumed"}, {"max_slowdown", 1}});
    const Json& result = answer["result"];
    ASSERT_EQ(result["frontier"].size(), 1u);
    EXPECT_EQ(result["frontier"][0]["headline"], true);
    EXPECT_FALSE(result["frontier"][0].contains("receipt"));
    EXPECT_TRUE(result["estimate"].contains("receipt"));
}

TEST(EstimateCommand, RefusalsComeBeforeAnyEstimate) {
    // 9007199254740993 is 2^53 + 1, which a double cannot hold exactly, so the request is refused.
    const Json big = {{"qasm", program}, {"calibration", "assumed"}, {"extra", 9007199254740993ull}};
    const auto answer = vop::estimate::seal_estimate(big, key());
    ASSERT_FALSE(answer.ok());
    EXPECT_NE(answer.error().find("[J005]"), std::string::npos) << answer.error();
    const auto bad = vop::estimate::seal_estimate(Json{{"qasm", program}, {"budget", 3}}, key());
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error(), "\"budget\" is the probability the run may fail, between 0 and 1 (exclusive) [QE08]");
}

TEST(EstimateCommand, CountsPast53BitsAreRoundedBeforeSealing) {
    // The CCZ count is 2^53 - 1, still exact. Four T states per CCZ plus one for the T gate make
    // 36028797018963965; doubles are 4 apart at that size, so the nearest is 36028797018963964.
    const Json request = {{"counts", {{"numQubits", 100}, {"tCount", 1}, {"cczCount", 9007199254740991ull}}},
                          {"calibration", "assumed"}};
    const Json answer = sealed(request);
    const Json& counts = answer["result"]["counts"];
    EXPECT_TRUE(counts["t_states"].is_number_float());
    EXPECT_EQ(counts["t_states"].get<double>(), 36028797018963964.0);
    EXPECT_FALSE(vop::changed_number_path(answer["result"]).has_value());
}

}  // namespace
