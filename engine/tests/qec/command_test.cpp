/*
 * Drives run_qec from request text to answer text, as a caller would. The request is read and its
 * numbers are checked before the operation is chosen; the outcome is then either an object with a
 * lone error, or the request beside a result that ends in a signed receipt. The helpers answer_of
 * and error_of enforce those shapes, and verify_command closes the loop by checking the text that
 * was produced.
 */
#include "qec/command.hpp"

#include <gtest/gtest.h>

#include "job/verify.hpp"
#include "json/json_text.hpp"

namespace vop::qec {
namespace {

SigningKey test_key() {
    std::array<std::uint8_t, 32> seed{};
    // The largest value is 7 * 31 + 1 = 218, so the cast to a byte loses nothing, and every run
    // gets the same key.
    for (std::size_t i = 0; i < seed.size(); ++i) seed[i] = static_cast<std::uint8_t>(7 * i + 1);
    return signing_key_from_seed(seed);
}

Json answer_of(const std::string& op, std::string_view args) {
    const std::string text = run_qec(op, args, test_key());
    auto value = read_json_text(text);
    if (!value) {
        // ADD_FAILURE does not leave the function, so a JSON null is returned for callers to go on
        // with.
        ADD_FAILURE() << text;
        return nullptr;
    }
    // Written compactly: no white space between tokens.
    EXPECT_EQ(value->dump(-1, ' ', false, Json::error_handler_t::replace), text);
    return *value;
}

std::string error_of(const std::string& op, std::string_view args) {
    const Json answer = answer_of(op, args);
    // An error must be the answer's only key, so a partial result next to an error fails here.
    // Testing is_object first keeps the later lookups on a value that has keys.
    if (!answer.is_object() || !answer.contains("error") || answer.size() != 1) {
        ADD_FAILURE() << answer.dump();
        return "";
    }
    return answer["error"].get<std::string>();
}

TEST(RunQec, Refusals) {
    EXPECT_EQ(run_qec("Decode", "{}", test_key()),
              R"({"error":"no error-correction call Decode: code, decode or threshold [J009]"})");
    EXPECT_EQ(error_of("decode ", "{}"), "no error-correction call decode : code, decode or threshold [J009]");
    EXPECT_EQ(run_qec("decode", "{}", test_key()),
              R"({"error":"give \"code\" (with \"syndrome\" or \"error\"), or \"memory\", \"circuit\" or \"model\" (with \"detectors\" or \"shots\") [J009]"})");
    // The request is read first, then its numbers, then the operation's name.
    EXPECT_EQ(error_of("estimate", "{nope").substr(0, 21), "the job is not JSON: ");
    const std::string seed =
        "`seed`: a whole number here must be within \u00b19007199254740991 (2^53 \u2212 1), so that every JSON reader "
        "reads it alike and the receipt binds it [J005]";
    for (const char* op : {"code", "decode", "threshold", "other"}) {
        // 9007199254740993 is 2^53 + 1, which a double cannot hold exactly. Even the unknown
        // operation "other" gets this message, because the numbers are checked before the name.
        EXPECT_EQ(error_of(op, R"({"seed": 9007199254740993, "memory": true})"), seed) << op;
    }
    EXPECT_EQ(error_of("decode", R"({"memory": {"p": [1, 18446744073709551615]}})").substr(0, 14), "`memory.p[1]`:");
    EXPECT_EQ(error_of("threshold", R"({"p": [0.6]})"), "\"p\" holds rates from 0 to 0.5 [J009]");
}

TEST(RunQec, SealedAnswersVerify) {
    const std::vector<std::pair<std::string, std::string>> calls{
        {"code", R"({"code": "surface:3"})"},
        {"decode", R"({"code": "steane", "error": [2]})"},
        {"decode", R"({"memory": {"distance": 3, "p": 0.01}, "shots": 200, "seed": 4})"},
        {"decode", R"({"model": "error(0.1) D0 L0\nerror(0.2) D0 D1\n", "detectors": [1], "decoder": "correlated"})"},
        {"threshold", R"({"family": "toric", "distances": [2, 3], "p": [0.05], "shots": 50})"},
        {"threshold", R"({"distances": [3], "p": [0.004], "shots": 20})"},
    };
    for (const auto& [op, args] : calls) {
        // The call runs twice, once here for the raw text and once inside answer_of, which also
        // checks that the text is compact. The checks below use one or the other and never compare
        // the two.
        const std::string text = run_qec(op, args, test_key());
        const Json answer = answer_of(op, args);
        ASSERT_TRUE(answer.contains("result")) << text;
        EXPECT_EQ(answer.size(), 2u);
        EXPECT_EQ(answer.begin().key(), "request");
        EXPECT_EQ(answer["request"], *read_json_text(args));
        const Json& result = answer["result"];
        std::vector<std::string> last;
        for (auto it = result.begin(); it != result.end(); ++it) last.push_back(it.key());
        // At least four keys are needed: the range below steps back three from the end, and
        // last.front() must be a field ahead of the engine, schema and receipt.
        ASSERT_GE(last.size(), 4u);
        EXPECT_EQ(std::vector<std::string>(last.end() - 3, last.end()),
                  (std::vector<std::string>{"engine", "schema", "receipt"}));
        EXPECT_EQ(result["schema"], "vop.rodavar.qec/1");
        EXPECT_EQ(result["engine"], Json({{"name", "vop-quantum"}, {"version", "0.9.0"}}));
        Json unsigned_result = result;
        // The receipt cannot cover itself, so it is taken out before the check. An empty return
        // from verify_receipt means that nothing was found wrong.
        unsigned_result.erase("receipt");
        EXPECT_TRUE(verify_receipt(answer["request"], unsigned_result, result["receipt"]).empty()) << op;
        const Json verdict = verify_command(text);
        EXPECT_EQ(verdict["valid"], true) << op << " " << verdict.dump();
        // A changed figure no longer verifies.
        Json tampered = answer;
        tampered["result"][last.front()] = "changed";
        EXPECT_EQ(verify_command(tampered.dump())["valid"], false) << op;
    }
}

TEST(RunQec, TheReaderResolvesTheRequest) {
    const RequestReader resolving = [](std::string_view text) -> Result<Json> {
        auto value = read_qec_request(text);
        if (!value) return value;
        // The reader replaces the target before the operation runs, and the answer echoes this
        // rewritten request, not the text that was passed in.
        if (value->contains("target")) (*value)["target"] = Json{{"resolved", true}};
        return value;
    };
    const std::string text = run_qec("decode", R"({"target": "x", "code": "surface:3", "error": [4]})", test_key(), resolving);
    const Json answer = *read_json_text(text);
    EXPECT_EQ(answer["request"]["target"], Json({{"resolved", true}}));
    const RequestReader refusing = [](std::string_view) -> Result<Json> { return fail("no target x"); };
    // The reader's refusal becomes the whole answer. With the default reader the same "{}" gets
    // the decode operation's own message, so a refusal here ends the call before that.
    EXPECT_EQ(run_qec("decode", "{}", test_key(), refusing), R"({"error":"no target x"})");
}

}  // namespace
}  // namespace vop::qec
