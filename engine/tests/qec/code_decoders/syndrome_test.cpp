/*
 * Drives syndrome decoding from a JSON request to a JSON answer, as a caller would use it. The
 * helper resolves the code's name first and then passes the request on with the resolved code. A
 * request gives either the violated checks or the flipped qubits; with flipped qubits the answer
 * also judges what is left after the correction. The tests pin whole answers, default choices,
 * ignored members and the exact refusal texts.
 */
#include <gtest/gtest.h>

#include "qec/code_decoders/syndrome.hpp"

namespace vop::qec {
namespace {

Json SyndromeJ(const char* text) { return Json::parse(text); }

// An unknown code name is returned as a failure with its own text, before the decoder sees the
// request.
Result<Json> decode(const char* request) {
    const Json r = SyndromeJ(request);
    const auto named = parse_code(r["code"]);
    if (!named) return fail(named.error());
    return decode_code_syndrome(r, *named);
}

TEST(CodeSyndrome, SurfaceThreeErrorOnQubitFour) {
    // Flipping qubit 4 violates checks 0 and 1. Matching joins them by one edge, which gives back
    // qubit 4, so the residual is empty and counts as a product of stabilizers.
    const auto answer = decode(R"({"code": "surface:3", "error": [4]})");
    ASSERT_TRUE(answer.ok()) << answer.error();
    EXPECT_EQ(*answer, SyndromeJ(R"({"decoder": "matching", "code": "surface:3", "syndrome": [0, 1], "correction": [4],
        "weight": 1, "explains": true, "detail": {"edges": [[0, 1]]}, "error": [4],
        "residual": {"qubits": [], "logical": false,
                     "reading": "the residual is a product of stabilizers: the logical state is unharmed"}})"));
    // Collecting the keys as they are iterated pins the order of the answer's members too.
    std::vector<std::string> keys;
    for (const auto& [k, v] : answer->items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"decoder", "code", "syndrome", "correction", "weight", "explains", "detail",
                                              "error", "residual"}));
}

TEST(CodeSyndrome, SearchOfTheEmptySyndrome) {
    // No `error` was given, so the answer has no `residual`. The weight limit of 1 is the default
    // for distance 3.
    const auto answer = decode(R"({"code": "surface:3", "syndrome": [], "decoder": "search"})");
    ASSERT_TRUE(answer.ok()) << answer.error();
    EXPECT_EQ(*answer, SyndromeJ(R"({"decoder": "search", "code": "surface:3", "syndrome": [], "correction": [], "weight": 0,
        "explains": true, "detail": {"max_weight": 1, "found": true}})"));
}

TEST(CodeSyndrome, DefaultDecodersByFamily) {
    EXPECT_EQ((*decode(R"({"code": "bb:144", "syndrome": [0]})"))["decoder"], "relay_bp");
    EXPECT_EQ((*decode(R"({"code": "steane", "syndrome": [0]})"))["decoder"], "color");
    EXPECT_EQ((*decode(R"({"code": "color:5", "syndrome": [0]})"))["decoder"], "color");
    // Two checks are needed here: a single one on a torus has no partner and no boundary, and
    // matching would refuse it.
    EXPECT_EQ((*decode(R"({"code": "toric:3", "syndrome": [0, 1]})"))["decoder"], "matching");
    // A decoder that is not text is ignored.
    EXPECT_EQ((*decode(R"({"code": "surface:3", "syndrome": [0], "decoder": 5})"))["decoder"], "matching");
}

// In these lists the default decoder of the family comes first, and matching and union-find are
// offered for the surface and toric codes but not for the colour or `bb` codes.
TEST(CodeSyndrome, DecoderLists) {
    EXPECT_EQ(code_decoders(*parse_code("surface:5")),
              (std::vector<std::string>{"matching", "union_find", "relay_bp", "search"}));
    EXPECT_EQ(code_decoders(*parse_code("toric:4")),
              (std::vector<std::string>{"matching", "union_find", "relay_bp", "search"}));
    EXPECT_EQ(code_decoders(*parse_code("steane")), (std::vector<std::string>{"color", "relay_bp", "search"}));
    EXPECT_EQ(code_decoders(*parse_code("bb:72")), (std::vector<std::string>{"relay_bp", "search"}));
}

TEST(CodeSyndrome, TogglesAndNullMembers) {
    // Indices toggle, so a check or qubit named twice cancels out: [2, 2] becomes empty and [1, 1,
    // 3] becomes [3].
    const auto cancelled = decode(R"({"code": "surface:3", "syndrome": [2, 2]})");
    ASSERT_TRUE(cancelled.ok());
    EXPECT_EQ((*cancelled)["syndrome"], SyndromeJ("[]"));
    const auto error = decode(R"({"code": "surface:3", "error": [1, 1, 3]})");
    ASSERT_TRUE(error.ok());
    EXPECT_EQ((*error)["error"], SyndromeJ("[3]"));
    // A null member counts as absent; otherwise this request would be refused for giving both
    // members.
    const auto null_syndrome = decode(R"({"code": "surface:3", "error": [4], "syndrome": null})");
    ASSERT_TRUE(null_syndrome.ok());
    EXPECT_EQ((*null_syndrome)["correction"], SyndromeJ("[4]"));
}

TEST(CodeSyndrome, MaxWeightAndSeed) {
    // A limit above 8 is lowered to 8 and not refused.
    const auto capped = decode(R"({"code": "surface:5", "syndrome": [0], "decoder": "search", "max_weight": 20})");
    ASSERT_TRUE(capped.ok());
    EXPECT_EQ((*capped)["detail"]["max_weight"], 8);
    // A value that is not a non-negative integer, even 2.0, is ignored, and the default for
    // distance 5 is used, which is 2.
    for (const char* ignored : {R"({"code": "surface:5", "syndrome": [], "decoder": "search", "max_weight": 2.0})",
                                R"({"code": "surface:5", "syndrome": [], "decoder": "search", "max_weight": -1})"}) {
        const auto answer = decode(ignored);
        ASSERT_TRUE(answer.ok());
        EXPECT_EQ((*answer)["detail"]["max_weight"], 2);
    }
    const auto relay = decode(R"({"code": "surface:3", "error": [4], "decoder": "relay_bp", "seed": "x"})");
    ASSERT_TRUE(relay.ok());
    // The seed given as text is ignored. The four checks of this code have 12 edges in all, so one
    // iteration sends 24 messages.
    EXPECT_EQ((*relay)["detail"], SyndromeJ(R"({"converged": true, "legs": 1, "iterations": 1, "messages": 24})"));
    const auto uf = decode(R"({"code": "surface:3", "error": [4], "decoder": "union_find"})");
    ASSERT_TRUE(uf.ok());
    EXPECT_EQ((*uf)["detail"], SyndromeJ("{}"));
    EXPECT_EQ((*uf)["correction"], SyndromeJ("[4]"));
}

TEST(CodeSyndrome, ResidualReadings) {
    // On surface:3 a weight-2 error on the left column is decoded to the third qubit of that column:
    // together a logical operator.
    const auto logical = decode(R"({"code": "surface:3", "error": [0, 3], "decoder": "search"})");
    ASSERT_TRUE(logical.ok());
    EXPECT_EQ((*logical)["residual"]["logical"], true);
    EXPECT_EQ((*logical)["residual"]["reading"], "the residual is a logical operator: the decoder made a logical error");
}

TEST(CodeSyndrome, Refusals) {
    struct Case {
        const char* request;
        const char* message;
    };
    // Some rows fix the order of the checks. An unsuitable decoder is reported before a malformed
    // syndrome, and an index out of range in `error` before the complaint that both members are
    // given. Bounds are exclusive: `surface:3` has 4 checks and 9 qubits, so 4 and 9 are the first
    // refused indices. The value 0.0 is refused although it is whole, because it is not written as
    // an integer.
    const Case cases[] = {
        {R"({"code": "surface:5", "decoder": "color", "syndrome": [0]})",
         "decoder color does not take surface:5: it takes matching, union_find, relay_bp, search [J009]"},
        {R"({"code": "bb:144", "decoder": "matching", "syndrome": [0]})",
         "decoder matching does not take bb:144: it takes relay_bp, search [J009]"},
        {R"({"code": "surface:5", "decoder": "color", "syndrome": 7})",
         "decoder color does not take surface:5: it takes matching, union_find, relay_bp, search [J009]"},
        {R"({"code": "toric:4", "syndrome": [0]})", "matching: Unmatchable [J009]"},
        {R"({"code": "surface:3", "syndrome": [4]})", "\"syndrome\": 4 is not below 4 [J009]"},
        {R"({"code": "surface:3", "syndrome": "0"})", "\"syndrome\" is a list of indices [J009]"},
        {R"({"code": "surface:3", "syndrome": [0.0]})", "\"syndrome\" holds whole numbers [J009]"},
        {R"({"code": "surface:3", "syndrome": [-1]})", "\"syndrome\" holds whole numbers [J009]"},
        {R"({"code": "surface:3", "error": [9]})", "\"error\": 9 is not below 9 [J009]"},
        {R"({"code": "surface:3", "error": [9], "syndrome": [0]})", "\"error\": 9 is not below 9 [J009]"},
        {R"({"code": "surface:3", "error": [1], "syndrome": [0]})", "give \"syndrome\" or \"error\", not both [J009]"},
        {R"({"code": "surface:3"})", "give \"syndrome\" (the violated checks) or \"error\" (the flipped qubits) [J009]"},
        {R"({"code": "surface:5", "syndrome": [0, 1, 2, 3, 4, 5], "decoder": "search", "max_weight": 1})",
         "search: no error of weight at most 1 has this syndrome; give a larger \"max_weight\" (up to 8) [J009]"},
    };
    for (const Case& c : cases) {
        const auto answer = decode(c.request);
        ASSERT_FALSE(answer.ok()) << c.request;
        EXPECT_EQ(answer.error(), c.message) << c.request;
    }
}

TEST(CodeSyndrome, CorrectionsThatDoNotExplain) {
    // Relay BP on an unsatisfiable request cannot happen on a real code, so drive "explains"
    // false through union-find on a torus whose odd syndrome no correction explains.
    const auto answer = decode(R"({"code": "toric:3", "syndrome": [0], "decoder": "union_find"})");
    ASSERT_TRUE(answer.ok());
    EXPECT_EQ((*answer)["explains"], false);
}

}  // namespace
}  // namespace vop::qec
