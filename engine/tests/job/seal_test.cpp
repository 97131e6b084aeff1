#include "job/seal.hpp"

#include <gtest/gtest.h>

#include "job/documents.hpp"
#include "job/job_test_support.hpp"
#include "test_support.hpp"

namespace {

using job_test::Json;

TEST(SealJobResult, DocumentStartsDoneAndResultEndsWithReceipt) {
    const Json sealed = job_test::sealed_run();
    std::vector<std::string> names;
    for (auto it = sealed.begin(); it != sealed.end(); ++it) names.push_back(it.key());
    EXPECT_EQ(names, (std::vector<std::string>{"status", "method", "why", "estimate", "request", "result"}));
    EXPECT_EQ(sealed["status"], "done");
    EXPECT_EQ(sealed["method"], "statevector");
    EXPECT_EQ(sealed["estimate"].dump(), R"({"memory_bytes":64,"work":8})");
    EXPECT_EQ(sealed["request"], job_test::bell_request());
    const Json& result = sealed["result"];
    std::vector<std::string> members;
    for (auto it = result.begin(); it != result.end(); ++it) members.push_back(it.key());
    EXPECT_EQ(members, (std::vector<std::string>{"counts", "accuracy", "energy", "receipt"}));
    EXPECT_EQ(result["energy"]["unmetered"], "the desktop app does not meter a run's energy");

    Json unsealed = result;
    const auto receipt = vop::remove_receipt_member(unsealed);
    ASSERT_TRUE(receipt);
    EXPECT_TRUE(vop::verify_receipt(sealed["request"], unsealed, *receipt).empty());
}

TEST(SealJobResult, ExistingEnergyKeepsItsPlace) {
    const Json sealed = job_test::sealed_run(job_test::bell_request(), Json::parse(R"({"energy":1,"counts":{}})"));
    EXPECT_EQ(sealed["result"].begin().key(), "energy");
    EXPECT_TRUE(sealed["result"]["energy"].is_object());
}

TEST(SealJobResult, NullResultHoldsOnlyEnergyAndReceipt) {
    const Json sealed = job_test::sealed_run(job_test::bell_request(), Json(nullptr));
    ASSERT_EQ(sealed["result"].size(), 2u);
    EXPECT_TRUE(sealed["result"].contains("energy"));
    EXPECT_TRUE(sealed["result"].contains("receipt"));
}

TEST(SealJobResult, ResultThatIsNoObjectIsRefused) {
    const vop::SealPlan plan{"statevector", "why", 1, 1};
    const auto sealed = vop::seal_job_result(Json::object(), plan, Json::array(), job_test::key(), vop::unmetered_energy());
    ASSERT_FALSE(sealed);
    EXPECT_EQ(sealed.error(), "the worker's result is not a JSON object, so it cannot be sealed: the run failed");
}

TEST(SealJobResult, ChangedNumbersOfTheResultBecomeDoublesAndTheRequestStays) {
    const Json request = Json::parse(R"({"seed":9007199254740993})");
    const Json result = Json::parse(
        R"({"counts":{"00":9007199254740993,"11":9007199254740992},"big":9223372036854776000,"x":1.5,"s":"9007199254740993"})");
    const Json sealed = job_test::sealed_run(request, result);
    const Json& r = sealed["result"];
    EXPECT_TRUE(r["counts"]["00"].is_number_float());
    EXPECT_EQ(r["counts"]["00"].get<double>(), 9007199254740992.0);
    EXPECT_TRUE(r["counts"]["11"].is_number_unsigned());
    EXPECT_TRUE(r["big"].is_number_unsigned());
    EXPECT_EQ(r["x"], 1.5);
    EXPECT_EQ(r["s"], "9007199254740993");
    EXPECT_TRUE(sealed["request"]["seed"].is_number_unsigned());
    EXPECT_EQ(sealed["request"]["seed"].get<std::uint64_t>(), 9007199254740993u);
}

TEST(ChangedNumberPath, NamesTheFirstChangedNumber) {
    const struct {
        const char* json;
        std::optional<std::string> path;
    } cases[] = {
        {R"({"a":[1,{"b":9007199254740993}]})", "a[1].b"},
        {R"([9007199254740993])", "[0]"},
        {R"(9007199254740993)", ""},
        {R"({"a":1})", std::nullopt},
        {R"({"result":{"counts":-9007199254740993}})", "result.counts"},
    };
    for (const auto& c : cases) EXPECT_EQ(vop::changed_number_path(Json::parse(c.json)), c.path) << c.json;
}

TEST(SealJobResult, SameInputsSealAlike) {
    EXPECT_EQ(job_test::sealed_run().dump(), job_test::sealed_run().dump());
}

// Rounding holds its own stack: a nesting far beyond any reader's bound is rounded whole.
TEST(RoundInexactNumbers, DeepDocument) {
    constexpr std::size_t depth = 200000;
    Json deep = vop_test::deep_json(depth, Json::array({9007199254740993ull, 7}));
    vop::round_inexact_numbers(deep);
    const Json* at = &deep;
    for (std::size_t i = 0; i < depth; ++i) at = &(*at)[0];
    EXPECT_TRUE((*at)[0].is_number_float());
    EXPECT_TRUE((*at)[1].is_number_integer());
    EXPECT_EQ((*at)[1], 7);
}

}  // namespace
