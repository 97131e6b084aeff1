// The kept record: each limit's figures and flag, the later call carrying the time forward,
// and the checks of a stored record and of a stop at the energy ceiling.
#include "planner/kept.hpp"

#include <gtest/gtest.h>

namespace kept_tests {

using vop::planner::Json;
using vop::planner::kept_record_holds;
using vop::planner::planner_kept_record;
using vop::planner::stopped_record_holds;

Json job_with(const char* contract) { return Json{{"qasm", ""}, {"contract", Json::parse(contract)}}; }

// Adds an empty planner document when the result has none, because the writer leaves a result
// without one alone. An elapsed time left out is passed on as "not given", which is different from
// 0 milliseconds. "(none)" marks a result that got no record.
Json kept_after(const char* contract, Json result, std::optional<std::uint64_t> elapsed = std::nullopt) {
    if (!result.contains("planner")) result["planner"] = Json::object();
    planner_kept_record(job_with(contract), result, elapsed.has_value(), elapsed.value_or(0));
    return result["planner"].contains("kept") ? result["planner"]["kept"] : Json("(none)");
}

// Opens both the Result and the optional unchecked, so the text must be a contract the reader
// accepts.
vop::planner::Contract contract_of(const char* text) { return **vop::planner::read_contract(job_with(text)); }

TEST(KeptRecord, Deadline) {
    // A contract without limits still gets a record, an empty one.
    EXPECT_EQ(kept_after(R"({"exactness": "exact"})", Json::object()), Json::object());
    // The limit itself still counts as kept: 2 seconds are 2000 ms, and 2001 ms is the first value
    // over it.
    EXPECT_EQ(kept_after(R"({"deadline_seconds": 2})", Json::object(), 2000).dump(),
              R"({"deadline":{"seconds":2.0,"elapsed_ms":2000,"kept":true}})");
    EXPECT_EQ(kept_after(R"({"deadline_seconds": 2})", Json::object(), 2001)["deadline"]["kept"], false);
    // With no time known, the flag is null and not false, so an unknown is not reported as a
    // broken limit.
    EXPECT_EQ(kept_after(R"({"deadline_seconds": 2})", Json::object()).dump(),
              R"({"deadline":{"seconds":2.0,"elapsed_ms":null,"kept":null}})");
    // When the caller gives no time, the result's own elapsed_ms is used, but just if it is an
    // integer: 1500.0 on the next line is treated as unknown.
    EXPECT_EQ(kept_after(R"({"deadline_seconds": 2})", Json{{"elapsed_ms", 1500}})["deadline"]["elapsed_ms"], 1500);
    EXPECT_TRUE(kept_after(R"({"deadline_seconds": 2})", Json{{"elapsed_ms", 1500.0}})["deadline"]["elapsed_ms"].is_null());

    // A second call without a time keeps the first call's.
    Json result{{"planner", Json::object()}};
    const Json request = job_with(R"({"deadline_seconds": 2})");
    planner_kept_record(request, result, true, 1999);
    planner_kept_record(request, result, false, 0);
    EXPECT_EQ(result["planner"]["kept"]["deadline"]["elapsed_ms"], 1999);
}

TEST(KeptRecord, EnergyAndCost) {
    const char* joules = R"({"max_joules": 5})";
    // A stopped run supplies its own joules, and 7 against a ceiling of 5 is not kept.
    EXPECT_EQ(kept_after(joules, Json{{"stopped", {{"joules", 7}}}}).dump(),
              R"({"energy":{"max_joules":5.0,"joules":7.0,"kept":false}})");
    // The reading is in millionths of a joule: 5000000 is exactly 5.0 and still within the
    // ceiling, and one millionth more is over it.
    EXPECT_EQ(kept_after(joules, Json{{"energy", {{"joules_micro", 5000000}}}})["energy"]["kept"], true);
    EXPECT_EQ(kept_after(joules, Json{{"energy", {{"joules_micro", 5000001}}}})["energy"]["kept"], false);
    EXPECT_EQ(kept_after(joules, Json::object()).dump(), R"({"energy":{"max_joules":5.0,"joules":null,"kept":null}})");
    EXPECT_TRUE(kept_after(joules, Json{{"energy", {{"joules_micro", "5"}}}})["energy"]["joules"].is_null());

    const char* euros = R"({"max_cost": {"amount": "3.5", "currency": "EUR"}})";
    // The flag has three values. No cost at all or a free job is kept, and a charge in the same
    // currency is compared by value, so "3.50" equals the ceiling "3.5" while "3.51" breaks it.
    // Where no comparison is possible, as with another currency, 65 digits or a charge that is not
    // an object, it is null.
    const struct {
        Json result;
        Json kept;
    } cases[] = {
        {Json::object(), true},
        {Json{{"cost", {{"free", true}}}}, true},
        {Json{{"cost", {{"free", false}}}}, nullptr},
        {Json{{"cost", {{"free", "no"}}}}, nullptr},
        {Json{{"cost", {{"charged", {{"amount", "3.50"}, {"currency", "EUR"}}}}}}, true},
        {Json{{"cost", {{"charged", {{"amount", "3.51"}, {"currency", "EUR"}}}}}}, false},
        {Json{{"cost", {{"charged", {{"amount", "3.00"}, {"currency", "USD"}}}}}}, nullptr},
        {Json{{"cost", {{"charged", {{"amount", std::string(65, '1')}, {"currency", "EUR"}}}}}}, nullptr},
        {Json{{"cost", {{"charged", "three"}}}}, nullptr},
    };
    for (const auto& c : cases) {
        const Json kept = kept_after(euros, c.result);
        EXPECT_EQ(kept["cost"]["kept"], c.kept) << c.result;
        // The charge is copied into the record as it came, even when it is malformed, and is null
        // when the result has none.
        const Json charged = c.result.contains("/cost/charged"_json_pointer) ? c.result["cost"]["charged"] : Json(nullptr);
        EXPECT_EQ(kept["cost"]["charged"], charged);
        EXPECT_EQ(kept["cost"]["max_cost"].dump(), R"({"amount":"3.5","currency":"EUR"})");
    }
}

TEST(KeptRecord, NothingWritten) {
    Json result{{"planner", Json::object()}};
    // Neither a job without a contract nor one whose contract is refused gets a record, even
    // though a time is given.
    planner_kept_record(Json{{"qasm", ""}}, result, true, 5);
    planner_kept_record(job_with(R"({"speed": 1})"), result, true, 5);
    EXPECT_FALSE(result["planner"].contains("kept"));
    Json no_planner = Json::object();
    // The writer does not create a planner document of its own; the result stays empty.
    planner_kept_record(job_with(R"({"deadline_seconds": 1})"), no_planner, true, 5);
    EXPECT_EQ(no_planner, Json::object());
}

TEST(KeptRecordHolds, AgreesWithWhatTheWriterWrites) {
    const char* contract = R"({"deadline_seconds": 61, "max_joules": 5, "max_cost": {"amount": "1", "currency": "USD"}})";
    // The inputs keep the deadline and the energy ceiling: 1200 ms against 61 seconds, and 4000000
    // millionths, or 4 joules, against 5. With no cost member the cost limit counts as kept too.
    Json result{{"elapsed_ms", 1200}, {"energy", {{"joules_micro", 4000000}}}, {"planner", Json::object()}};
    planner_kept_record(job_with(contract), result, false, 0);
    const auto terms = contract_of(contract);
    EXPECT_TRUE(kept_record_holds(terms, result["planner"], result));

    // Each row changes one value of a record that holds. A ceiling of "1.0" is refused against
    // "1": the ceiling must repeat the contract's text, although the amounts are equal. A flag
    // that disagrees with its own figures is refused as well.
    const struct {
        const char* label;
        const char* pointer;
        Json value;
    } breaks[] = {{"extra member", "/kept/deadline/extra", 1},
                  {"seconds 60 against 61", "/kept/deadline/seconds", 60},
                  {"fractional elapsed", "/kept/deadline/elapsed_ms", 1.5},
                  {"elapsed differs from the result's", "/kept/deadline/elapsed_ms", 1300},
                  {"joules", "/kept/energy/joules", 4.5},
                  {"flag", "/kept/energy/kept", false},
                  {"charged", "/kept/cost/charged", Json{{"amount", "1"}}},
                  {"ceiling", "/kept/cost/max_cost/amount", "1.0"}};
    for (const auto& b : breaks) {
        Json changed = result;
        changed["planner"][Json::json_pointer(b.pointer)] = b.value;
        EXPECT_FALSE(kept_record_holds(terms, changed["planner"], changed)) << b.label;
    }
    Json equal_seconds = result;
    // Seconds are compared as numbers, so an integer in the stored record is as good as the
    // writer's 61.0.
    equal_seconds["planner"]["kept"]["deadline"]["seconds"] = 61;  // 61 equals 61.0
    EXPECT_TRUE(kept_record_holds(terms, equal_seconds["planner"], equal_seconds));
    // The record needs an entry for each limit the contract sets, not just correct entries for
    // those it has.
    Json missing = result;
    missing["planner"]["kept"].erase("cost");
    EXPECT_FALSE(kept_record_holds(terms, missing["planner"], missing));

    // A provider job's elapsed time may differ from the record's; a local job's may not.
    Json provider = result;
    provider["method"] = "provider";
    provider["elapsed_ms"] = 9999;
    EXPECT_TRUE(kept_record_holds(terms, provider["planner"], provider));
    provider["method"] = "statevector";
    EXPECT_FALSE(kept_record_holds(terms, provider["planner"], provider));
}

// A run stopped at a ceiling of 5 after using 7 joules. The figures appear twice and must agree: 7
// joules with 7000000 millionths, and 120 ms in both places.
Json stopped_result() {
    return Json::parse(R"({"method": "statevector", "qubits": 2, "energy": {"joules_micro": 7000000},
        "stopped": {"at": "max_joules", "joules": 7, "max_joules": 5, "elapsed_ms": 120, "read": "rapl"},
        "planner": {}, "accuracy": {"class": "none"}, "elapsed_ms": 120})");
}

TEST(StoppedRecord, Holds) {
    EXPECT_TRUE(stopped_record_holds(true, 5, stopped_result()));
    // The same result is refused when the first argument is false, so good figures alone are not
    // enough for a stop to hold.
    EXPECT_FALSE(stopped_record_holds(false, 5, stopped_result()));
    const struct {
        const char* label;
        const char* pointer;
        Json value;
    } breaks[] = {{"joules below the ceiling", "/stopped/joules", 4},
                  {"counts", "/counts", Json{{"00", 1}}},
                  {"class", "/accuracy/class", "exact"},
                  {"at", "/stopped/at", "deadline"},
                  {"max_joules", "/stopped/max_joules", 6},
                  {"elapsed fraction", "/stopped/elapsed_ms", 1.5},
                  {"read", "/stopped/read", 1},
                  {"extra member", "/stopped/extra", 1},
                  {"provider", "/method", "provider"},
                  {"micro below", "/energy/joules_micro", 6999998},
                  {"elapsed differs", "/elapsed_ms", 121}};
    for (const auto& b : breaks) {
        Json result = stopped_result();
        // The pointer adds a member that is not there yet, as with "/counts" and "/stopped/extra",
        // and otherwise replaces the value. A stopped result may carry no counts.
        result[Json::json_pointer(b.pointer)] = b.value;
        EXPECT_FALSE(stopped_record_holds(true, 5, result)) << b.label;
    }
    Json one_below = stopped_result();
    // One millionth below 7 joules is accepted as rounding between the two figures, while 6999998
    // in the table above is already too far off.
    one_below["energy"]["joules_micro"] = 6999999;
    EXPECT_TRUE(stopped_record_holds(true, 5, one_below));
    EXPECT_TRUE(vop::planner::stopped_members_allowed(Json::object()));
    // A missing flag, passed as a null pointer, matches when no value is expected. A flag that is
    // there without an expected value does not.
    EXPECT_TRUE(vop::planner::kept_flag_matches(nullptr, std::nullopt));
    const Json yes = true;
    EXPECT_FALSE(vop::planner::kept_flag_matches(&yes, std::nullopt));
    EXPECT_TRUE(vop::planner::kept_flag_matches(&yes, true));
}

}  // namespace kept_tests
