/*
 * Tests the "corpus" operation, which turns recorded model answers into a bundle of conformance
 * cases, and refusal_codes, which picks out the codes that count as refusals. A record becomes a
 * case only when there is a reason to keep it, and that reason is the first entry of "covers". The
 * helpers pass records in as JSON text and take out the cases or the reason, and the last test
 * holds refusal_codes against both code catalogues row by row.
 */
#include "versions/telemetry/bundle.hpp"

#include <gtest/gtest.h>

#include "job/refusal.hpp"
#include "qasm/catalog.hpp"
#include "versions/telemetry/record.hpp"

namespace vop::versions::telemetry::bundle_test {
namespace {

// Uses EXPECT because ASSERT cannot return from a function that yields a value. On failure it
// gives back null, which the callers see as empty.
Json cases_of(const std::string& records) {
    auto bundle = run_telemetry_op("corpus", Json{{"records", Json::parse(records)}});
    EXPECT_TRUE(bundle);
    return bundle ? (*bundle)["cases"] : Json();
}

// Runs a single record; "no case" is this helper's own wording for a record that was left out.
std::string reason(const std::string& entry) {
    const Json cases = cases_of("[" + entry + "]");
    return cases.empty() ? "no case" : cases[0]["covers"][0].get<std::string>();
}

TEST(ConformanceBundle, EmptyAndMalformedLists) {
    // Missing records, a list that is not a list and null arguments all give the same bundle with
    // no cases, not an error.
    for (const Json& args : {Json::object(), Json{{"records", Json::array()}}, Json{{"records", 5}}, Json(nullptr)}) {
        auto bundle = run_telemetry_op("corpus", args);
        ASSERT_TRUE(bundle);
        std::string names;
        for (const auto& [k, v] : bundle->items()) names += k + ",";
        EXPECT_EQ(names, "format,about,cases,");
        EXPECT_EQ((*bundle)["format"], "vop.rodavar-intent-conformance-bundle/1");
        EXPECT_EQ((*bundle)["cases"], Json::array());
        // With a start position of 0, rfind can only match at the very beginning, so this is a
        // test for a prefix.
        EXPECT_EQ((*bundle)["about"].get<std::string>().rfind("The answers a model gave that the engine did not check", 0), 0u);
    }
}

TEST(ConformanceBundle, Reasons) {
    // The order of reasons matters: a rejection wins over codes, and drawn codes win over a
    // missing verdict. Of the six codes listed, three are reported, in their given order. At level
    // "executed", a null intent means unchecked, while a missing one lets "holds": false count as
    // a failure. A "holds" that is the string "false" is no failure, and a level that is absent or
    // not a string means no verdict.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"7", "no verdict"},
        {R"({"decision": "rejected", "codes": ["Q001"]})", "the person rejected it"},
        {R"({"codes": ["Q001", "Q012", "J030", "J100", "J001", 3]})", "it drew Q001, J100, J001"},
        {R"({"verdict": {"level": "proof", "holds": true}})", "no case"},
        {R"({"verdict": {"level": "evidence", "holds": false}})", "its intent did not hold"},
        {R"({"verdict": {"level": "executed", "holds": false}, "intent": null})", "its intent went unchecked"},
        {R"({"verdict": {"level": "executed", "holds": false}})", "its intent did not hold"},
        {R"({"verdict": {"level": "executed", "holds": true}})", "no case"},
        {R"({"verdict": {"level": "refused"}})", "checked only as refused"},
        {R"({"verdict": {"level": "parsed"}})", "checked only as parsed"},
        {R"({"verdict": {"holds": false}})", "no verdict"},
        {R"({"verdict": {"level": 3, "holds": false}})", "no verdict"},
        {R"({"verdict": {"level": "proof", "holds": "false"}})", "no case"},
        {R"({"verdict": {"level": "whatever", "holds": false}})", "its intent did not hold"},
    };
    for (const auto& [entry, expected] : cases) EXPECT_EQ(reason(entry), expected) << entry;
}

TEST(ConformanceBundle, CaseMembers) {
    // Names number the cases made, not the records read: the second record holds and is left out,
    // so the third becomes failure-2. A missing run becomes 100 shots, but a null run stays null.
    // Q012 is carried into "expect" although it is not a refusal.
    const Json cases = cases_of(R"([7, {"verdict": {"level": "proof", "holds": true}},
        {"run": null, "program": "p", "task": "t", "receipt": "r", "verdict": {"level": "parsed"}, "codes": ["Q012"]}])");
    ASSERT_EQ(cases.size(), 2u);
    EXPECT_EQ(cases[0].dump(),
              R"({"name":"failure-1","covers":["no verdict"],"run":{"shots":100},"expect":{"level":null,"holds":null,"codes":null}})");
    EXPECT_EQ(cases[1].dump(),
              R"({"name":"failure-2","covers":["checked only as parsed"],"run":null,)"
              R"("expect":{"level":"parsed","holds":null,"codes":["Q012"]},"qasm":"p","ask":"t","receipt":"r"})");
}

TEST(ConformanceBundle, RefusalCodesAreTheRefusedAndDroppedRows) {
    // Each code alone: a case "it drew" exactly when its row is refused (or, in the job layer, dropped).
    for (const auto& row : job_code_catalog()) {
        const bool refusal = row.outcome == JobOutcome::Refused || row.outcome == JobOutcome::Dropped;
        // The verdict holds, so nothing but the code can mark this record.
        const Json entry = Json{{"codes", {std::string(row.code)}}, {"verdict", {{"level", "proof"}, {"holds", true}}}};
        EXPECT_EQ(refusal_codes(entry).size(), refusal ? 1u : 0u) << row.code;
    }
    std::size_t refused_programs = 0;
    for (const auto& row : qasm::code_catalog()) {
        const bool refusal = row.outcome == qasm::Outcome::Refused;
        // Adds 1 for a refused row and 0 otherwise.
        refused_programs += refusal;
        EXPECT_EQ(refusal_codes(Json{{"codes", {std::string(row.code)}}}).size(), refusal ? 1u : 0u) << row.code;
    }
    // A fixed total, so adding a refused row to the catalogue or changing an outcome fails here
    // until the number is updated.
    EXPECT_EQ(refused_programs, 85u);
    std::size_t job_refusals = 0;
    for (const auto& row : job_code_catalog()) job_refusals += !refusal_codes(Json{{"codes", {std::string(row.code)}}}).empty();
    // Covers refused and dropped rows together, the two outcomes the first loop accepts for job
    // codes.
    EXPECT_EQ(job_refusals, 42u + 8u);
    // "codes" must be a list: a bare string gives no codes even when it spells a refusal, and a
    // record that is not an object gives none either.
    EXPECT_TRUE(refusal_codes(Json{{"codes", "Q001"}}).empty());
    EXPECT_TRUE(refusal_codes(Json(3)).empty());
}

}  // namespace
}  // namespace vop::versions::telemetry::bundle_test
