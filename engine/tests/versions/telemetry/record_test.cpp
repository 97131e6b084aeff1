/*
 * Calls run_telemetry_op in process and compares what comes back as dumped text, key order or the
 * full error message. One helper wraps JSON text as the "fields" argument, and another reduces a
 * returned object to its key names. The cases cover the shape of a good record, the codes of both
 * catalogues, and the refusals, and they share no state.
 */
#include "versions/telemetry/record.hpp"

#include <gtest/gtest.h>

#include "job/refusal.hpp"
#include "qasm/catalog.hpp"

namespace vop::versions::telemetry::record_test {
namespace {

// Malformed text throws from the parse instead of coming back as a refusal, so the cases must be
// well-formed JSON.
Result<Json> record(const std::string& fields) {
    return run_telemetry_op("record", Json{{"fields", Json::parse(fields)}});
}

// Joins the keys in iteration order, so a comparison fails on a moved key as well as on a missing
// one.
std::string names(const Json& object) {
    std::string out;
    for (const auto& [k, v] : object.items()) out += (out.empty() ? "" : ",") + k;
    return out;
}

TEST(TelemetryRecord, ShapeAndOrder) {
    EXPECT_EQ(record("{}")->dump(), R"({"format":"vop.rodavar.telemetry/1","codes":[],"repairs":[],"decision":"pending"})");
    // Given fields come first, in a fixed order and not the caller's, then the defaults of the
    // absent ones: repairs is absent here and lands last. The unknown note is dropped.
    EXPECT_EQ(names(*record(R"({"decision": "accepted", "codes": ["J001"], "model": "m", "note": "x"})")),
              "format,model,codes,decision,repairs");
    EXPECT_EQ(names(*record(R"({"receipt": null, "run": {"shots": 5}, "at": 3})")), "format,at,run,codes,repairs,decision");
    // A decision that is not a string becomes pending but keeps the place of a given field, ahead
    // of the two defaults.
    EXPECT_EQ((*record(R"({"decision": 1, "at": 2})")).dump(),
              R"({"format":"vop.rodavar.telemetry/1","at":2,"decision":"pending","codes":[],"repairs":[]})");
    EXPECT_EQ((*record(R"({"verdict": {"level": "proof", "holds": true, "extra": 1}})"))["verdict"].dump(),
              R"({"level":"proof","holds":true})");
    EXPECT_EQ((*record(R"({"verdict": {"level": "parsed"}})"))["verdict"].dump(), R"({"level":"parsed","holds":null})");
    const std::string upper(64, 'A');
    EXPECT_EQ((*record(R"({"receipt": ")" + upper + "\"}"))["receipt"], upper);
}

TEST(TelemetryRecord, EveryCodeOfBothCataloguesIsAccepted) {
    Json codes = Json::array();
    for (const auto& row : qasm::code_catalog()) codes.push_back(std::string(row.code));
    for (const auto& row : job_code_catalog()) codes.push_back(std::string(row.code));
    // Fixed sizes make a change to either catalogue fail here until the numbers follow.
    EXPECT_EQ(codes.size(), 126u + 57u);
    auto r = run_telemetry_op("record", Json{{"fields", {{"codes", codes}, {"repairs", codes}}}});
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ((*r)["codes"], codes);
}

// Rows with two bad fields pin which check speaks first: codes before repairs, repairs before
// verdict, verdict before decision.
TEST(TelemetryRecord, RefusalsInTheOrderOfTheChecks) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"({"codes": "Q001"})", "codes is a list of codes"},
        {R"({"repairs": [5]})", "repairs: 5 is not a code of the reader or of the job layer"},
        {R"({"codes": ["q001"]})", "codes: \"q001\" is not a code of the reader or of the job layer"},
        {R"({"codes": ["Q001", "J999"], "repairs": 3})", "codes: \"J999\" is not a code of the reader or of the job layer"},
        {R"({"repairs": 3, "verdict": "proof"})", "repairs is a list of codes"},
        {R"({"verdict": "proof"})", "verdict takes its level"},
        {R"({"verdict": {"holds": true}})", "verdict takes its level"},
        {R"({"verdict": {"level": "holds"}})", "verdict: no level holds"},
        {R"({"verdict": {"level": "Proof"}, "decision": "x"})", "verdict: no level Proof"},
        {R"({"decision": ""})", "decision:  is not accepted, rejected or pending"},
        {R"({"decision": "Accepted"})", "decision: Accepted is not accepted, rejected or pending"},
        {R"({"receipt": 5})", "receipt is the receipt's digest, 64 hex digits"},
        {R"({"receipt": ")" + std::string(63, 'a') + "\"}", "receipt is the receipt's digest, 64 hex digits"},
        {R"({"receipt": ")" + std::string(65, 'a') + "\"}", "receipt is the receipt's digest, 64 hex digits"},
        {R"({"receipt": ")" + std::string(63, 'a') + "g\"}", "receipt is the receipt's digest, 64 hex digits"},
    };
    for (const auto& [fields, message] : cases) {
        auto r = record(fields);
        ASSERT_FALSE(r) << fields;
        EXPECT_EQ(r.error(), message) << fields;
    }
    for (const Json& args : {Json(nullptr), Json::array(), Json::object(), Json{{"fields", 3}}}) {
        EXPECT_EQ(run_telemetry_op("record", args).error(), "a record is an object");
    }
    // The arguments are bad for a record too, so these also show that the operation's name is
    // judged first.
    for (const char* op : {"Record", "", "summary"}) {
        EXPECT_EQ(run_telemetry_op(op, Json::object()).error(),
                  "no telemetry call " + std::string(op) + ": record or corpus");
    }
}

}  // namespace
}  // namespace vop::versions::telemetry::record_test
