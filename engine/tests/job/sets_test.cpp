#include "job/sets.hpp"

#include <gtest/gtest.h>

#include "job/kind_checks.hpp"
#include "job/job_test_support.hpp"
#include "qasm/unroll.hpp"
#include "receipt/merkle.hpp"

namespace {

using job_test::Json;
using Words = std::vector<std::string>;

// The sealed result of one item's run.
Json item_result(const Json& request, std::uint8_t key_fill) {
    return job_test::sealed_run(request, job_test::bell_result(), key_fill)["result"];
}

// A set over the given item requests, every item sealed with the key of `key_fills[i]` (3,
// the set's own key, when none is given), root and paths computed, the set receipt signed.
Json make_set(const Json& request, const std::vector<Json>& item_requests, std::vector<std::uint8_t> key_fills = {},
              const std::vector<Json>& points = {}) {
    key_fills.resize(item_requests.size(), 3);
    Json items = Json::array();
    std::vector<vop::Digest32> leaves;
    for (std::size_t i = 0; i < item_requests.size(); ++i) {
        Json item = Json::object();
        item["index"] = i;
        item["request"] = item_requests[i];
        if (i < points.size()) item["point"] = points[i];
        item["result"] = item_result(item_requests[i], key_fills[i]);
        leaves.push_back(vop::job_digest(item["request"], item["result"]));
        items.push_back(item);
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        Json path = Json::array();
        const auto hashes = vop::merkle_path(leaves, i);
        for (const vop::Digest32& h : *hashes) path.push_back(vop::hex_digest(h));
        items[i]["path"] = path;
    }
    Json result = Json::object();
    result["format"] = "vop.rodavar.set/1";
    result["count"] = items.size();
    result["root"] = vop::hex_digest(vop::merkle_root(leaves));
    result["items"] = items;
    result["receipt"] = vop::sign_receipt(job_test::key(), request, vop::strip_set_members(result));
    Json document = Json::object();
    document["request"] = request;
    document["result"] = result;
    return document;
}

Json sweep_request() {
    return Json::parse(R"({"qasm":"OPENQASM 3; input int theta; input int phi;","shots":10,"sweep":{"theta":[1,2],"phi":[1,2,3]}})");
}

std::vector<Json> sweep_items(std::size_t n) {
    std::vector<Json> items;
    for (std::size_t i = 0; i < n; ++i) {
        Json r = Json::parse(R"({"qasm":"","shots":10})");
        r["qasm"] = "OPENQASM 3; // point " + std::to_string(i);
        items.push_back(r);
    }
    return items;
}

Words problems(const Json& document) { return vop::classify_job_document(document).problems; }

TEST(JobSets, SweepOfSixPointsHolds) {
    const Json set = make_set(sweep_request(), sweep_items(6));
    EXPECT_EQ(problems(set), Words{});
    EXPECT_EQ(problems(make_set(sweep_request(), sweep_items(5))), Words{"set_items"});
    EXPECT_EQ(problems(make_set(sweep_request(), sweep_items(7))), Words{"set_items"});
}

TEST(JobSets, ItemSignedByAnotherKeyIsABadItem) {
    EXPECT_EQ(problems(make_set(sweep_request(), sweep_items(6), {3, 3, 9})), Words{"set_item"});
}

TEST(JobSets, ItemThatIsItselfASetIsABadItem) {
    Json request = Json::parse(R"({"programs":[{"shots":10}]})");
    const Json inner = make_set(sweep_request(), sweep_items(6));
    Json set = make_set(request, {Json::parse(R"({"shots":10})")});
    // Replace the item's result by a sealed set result and reseal the outer set around it.
    std::vector<vop::Digest32> leaves{vop::job_digest(inner["request"], inner["result"])};
    Json& item = set["result"]["items"][0];
    item["request"] = inner["request"];
    item["result"] = inner["result"];
    request["programs"] = Json::array({inner["request"]});
    set["request"] = request;
    set["result"]["root"] = vop::hex_digest(vop::merkle_root(leaves));
    set["result"]["receipt"] = vop::sign_receipt(job_test::key(), request, vop::strip_set_members(set["result"]));
    EXPECT_EQ(problems(set), Words{"set_item"});
}

TEST(JobSets, ShapeFaultsEndTheSetChecks) {
    const Json good = make_set(sweep_request(), sweep_items(6));
    const auto with = [&](auto change) {
        Json set = good;
        change(set["result"]);
        set["result"]["receipt"] = vop::sign_receipt(job_test::key(), set["request"], vop::strip_set_members(set["result"]));
        return problems(set);
    };
    EXPECT_EQ(with([](Json& r) { r["items"] = Json::array(); }), Words{"set_items"});
    EXPECT_EQ(with([](Json& r) { r["items"][0]["index"] = 1; }), Words{"set_items"});
    EXPECT_EQ(with([](Json& r) { r["items"][0]["error"] = "failed"; }), Words{"set_items"});
    EXPECT_EQ(with([](Json& r) { r["items"][0].erase("result"); }), Words{"set_items"});
    EXPECT_EQ(with([](Json& r) {
                  std::string& step = r["items"][0]["path"][0].get_ref<std::string&>();
                  for (char& c : step) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
              }),
              Words{"set_items"});
    EXPECT_EQ(with([](Json& r) { r["count"] = 7; }), Words{"set_items"});
    EXPECT_EQ(with([](Json& r) { r["count"] = -6; }), Words{"set_items"});
    EXPECT_EQ(with([](Json& r) {
                  std::string& root = r["root"].get_ref<std::string&>();
                  for (char& c : root) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
              }),
              Words{"set_root"});
    EXPECT_EQ(with([](Json& r) { std::swap(r["items"][0]["path"], r["items"][1]["path"]); }), Words{"set_root"});
}

TEST(JobSets, ProgramsAndSweepTogether) {
    Json both = sweep_request();
    both["programs"] = Json::array({"a"});
    EXPECT_EQ(problems(make_set(both, sweep_items(6))), Words{"set_items"});
    Json null_sweep = Json::parse(R"({"programs":["OPENQASM 3;",{"shots":10}],"sweep":null,"shots":5})");
    const std::vector<Json> items{Json::parse(R"({"shots":5,"qasm":"OPENQASM 3;"})"), Json::parse(R"({"shots":10})")};
    EXPECT_EQ(problems(make_set(null_sweep, items)), Words{});
}

TEST(JobSets, ItemWithAnErrorTakesPartThroughItsMessage) {
    Json set = make_set(Json::parse(R"({"programs":["a"]})"), {Json::parse(R"({"qasm":"a"})")});
    Json& result = set["result"];
    Json& item = result["items"][0];
    item.erase("result");
    item["error"] = "out of memory";
    result["root"] = vop::hex_digest(vop::merkle_root(std::vector<vop::Digest32>{vop::job_error_digest(item["request"], "out of memory")}));
    result["receipt"] = vop::sign_receipt(job_test::key(), set["request"], vop::strip_set_members(result));
    EXPECT_EQ(problems(set), Words{});
    EXPECT_TRUE(result["items"][0]["path"].empty());
}

// A count or an index written as a floating-point number (6.0) is read one way by both checks:
// neither calls the set valid, so the answer never says valid beside items not sealed.
TEST(JobSets, ACountOrIndexWrittenAsAFractionIsReadAlikeByBothChecks) {
    const Json good = make_set(sweep_request(), sweep_items(6));
    ASSERT_EQ(vop::verify_set(good)["items_sealed"], true);
    ASSERT_TRUE(vop::job_report_valid(vop::classify_job_document(good)));
    const struct {
        const char* what;
        void (*change)(Json&);
    } cases[] = {
        {"count 6.0", [](Json& r) { r["count"] = 6.0; }},
        {"index 1.0", [](Json& r) { r["items"][1]["index"] = 1.0; }},
        {"index 0.0", [](Json& r) { r["items"][0]["index"] = 0.0; }},
    };
    for (const auto& c : cases) {
        Json set = good;
        c.change(set["result"]);
        set["result"]["receipt"] = vop::sign_receipt(job_test::key(), set["request"], vop::strip_set_members(set["result"]));
        const Words words = problems(set);
        EXPECT_NE(std::find(words.begin(), words.end(), "set_items"), words.end()) << c.what;
        EXPECT_FALSE(vop::job_report_valid(vop::classify_job_document(set))) << c.what;
        const Json answer = vop::verify_set(set);
        EXPECT_EQ(answer["valid"], false) << c.what;
        EXPECT_EQ(answer["items_sealed"], false) << c.what;
    }
}

TEST(JsonValuesEqual, MemberOrderFreeNumberKindStrict) {
    EXPECT_TRUE(vop::json_values_identical(Json::parse(R"({"a":1,"b":[2]})"), Json::parse(R"({"b":[2],"a":1})")));
    EXPECT_FALSE(vop::json_values_identical(Json::parse("1"), Json::parse("1.0")));
    EXPECT_FALSE(vop::json_values_identical(Json::parse("[1,2]"), Json::parse("[2,1]")));
    EXPECT_TRUE(vop::json_values_identical(Json(-3), Json::parse("-3")));
}

TEST(VerifySetDefault, ReportsWhatItCanCheck) {
    const Json answer = vop::verify_set(make_set(sweep_request(), sweep_items(6)));
    EXPECT_EQ(answer["signed"], true);
    EXPECT_EQ(answer["items"], 6);
    EXPECT_EQ(answer["items_sealed"], true);
    EXPECT_EQ(answer["root"], true);
    EXPECT_EQ(answer["key"], vop::hex_bytes(job_test::key().public_key));
}

// ---- the derivation of a set's items ----

// The program entries' jobs: the set's request without its set members, with each program.
std::vector<Json> program_jobs(const Json& request) {
    std::vector<Json> jobs;
    for (const Json& entry : request["programs"]) {
        Json job = request;
        job.erase("programs");
        job.erase("dry_run");
        if (entry.is_string()) job["qasm"] = entry;
        else for (auto it = entry.begin(); it != entry.end(); ++it) job[it.key()] = it.value();
        jobs.push_back(job);
    }
    return jobs;
}

Json programs_request(std::size_t n) {
    Json request = Json::parse(R"({"shots": 100, "seed": 5, "programs": [], "dry_run": false})");
    for (std::size_t i = 0; i < n; ++i)
        request["programs"].push_back("OPENQASM 3; qubit[2] q; h q[0]; // program " + std::to_string(i));
    return request;
}

Json set_answer(const Json& request, const std::vector<Json>& jobs, const std::vector<Json>& points = {}) {
    return vop::verify_set(make_set(request, jobs, {}, points));
}

void expect_derived_and_valid(const Json& answer, std::size_t items) {
    EXPECT_EQ(answer["valid"], true) << answer.dump();
    EXPECT_EQ(answer["signed"], true);
    EXPECT_EQ(answer["derived"], true);
    EXPECT_EQ(answer["items"], items);
    EXPECT_EQ(answer["items_sealed"], true);
    EXPECT_EQ(answer["root"], true);
}

TEST(VerifySetDerived, ProgramSetsOfTwoAndOneHundred) {
    for (std::size_t n : {2u, 100u}) {
        const Json request = programs_request(n);
        expect_derived_and_valid(set_answer(request, program_jobs(request)), n);
    }
    // A job entry overrides the set's shots for that item only; the member order inside the
    // item's request does not matter.
    Json request = programs_request(1);
    request["programs"].push_back(Json::parse(R"({"qasm": "OPENQASM 3;", "shots": 10})"));
    std::vector<Json> jobs = program_jobs(request);
    EXPECT_EQ(jobs[1]["shots"], 10);
    EXPECT_EQ(jobs[0]["shots"], 100);
    Json reordered = Json::object();
    for (auto it = jobs[1].rbegin(); it != jobs[1].rend(); ++it) reordered[it.key()] = it.value();
    jobs[1] = reordered;
    expect_derived_and_valid(set_answer(request, jobs), 2);
}

TEST(VerifySetDerived, WhatIsNotDerived) {
    const Json request = programs_request(3);
    std::vector<Json> jobs = program_jobs(request);
    std::swap(jobs[0], jobs[1]);
    Json answer = set_answer(request, jobs);
    EXPECT_EQ(answer["derived"], false);
    EXPECT_EQ(answer["valid"], false);
    EXPECT_EQ(answer["root"], true);
    EXPECT_EQ(answer["items_sealed"], true);

    std::vector<Json> fewer = program_jobs(request);
    fewer.pop_back();
    EXPECT_EQ(set_answer(request, fewer)["derived"], false);

    // 101 programs are refused, so nothing derives.
    const Json too_many = programs_request(101);
    answer = set_answer(too_many, program_jobs(too_many));
    EXPECT_EQ(answer["derived"], false);
    EXPECT_EQ(answer["valid"], false);

    // A contract in the set's request or in one entry.
    Json with_contract = programs_request(2);
    with_contract["contract"] = Json::parse(R"({"exactness": "exact"})");
    EXPECT_EQ(set_answer(with_contract, program_jobs(with_contract))["derived"], false);
    Json entry_contract = programs_request(1);
    entry_contract["programs"].push_back(Json::parse(R"({"qasm": "OPENQASM 3;", "contract": {"max_joules": 1}})"));
    EXPECT_EQ(set_answer(entry_contract, program_jobs(entry_contract))["derived"], false);
    Json null_contract = programs_request(2);
    null_contract["contract"] = nullptr;
    expect_derived_and_valid(set_answer(null_contract, program_jobs(null_contract)), 2);

    // An index written as 1.0 is no integer index.
    Json set = make_set(request, program_jobs(request));
    set["result"]["items"][1]["index"] = 1.0;
    set["result"]["receipt"] = vop::sign_receipt(job_test::key(), set["request"], vop::strip_set_members(set["result"]));
    EXPECT_EQ(vop::verify_set(set)["derived"], false);

    // A count that is not the number of items leaves "derived" but not "valid".
    set = make_set(request, program_jobs(request));
    set["result"]["count"] = 4;
    set["result"]["receipt"] = vop::sign_receipt(job_test::key(), set["request"], vop::strip_set_members(set["result"]));
    answer = vop::verify_set(set);
    EXPECT_EQ(answer["derived"], true);
    EXPECT_EQ(answer["valid"], false);

    // A receipt that fails: not signed, so not derived either.
    set = make_set(request, program_jobs(request));
    set["result"]["count"] = 4;
    answer = vop::verify_set(set);
    EXPECT_EQ(answer["signed"], false);
    EXPECT_EQ(answer["derived"], false);
    EXPECT_EQ(answer["items_sealed"], false);
    EXPECT_EQ(answer["valid"], false);
}

TEST(VerifySetDerived, EmptyAndMalformedSets) {
    // No items: sealed vacuously, the root holds only as 64 zeros, nothing is derived.
    const Json request = programs_request(1);
    Json empty = make_set(request, {});
    Json answer = vop::verify_set(empty);
    EXPECT_EQ(answer["items"], 0);
    EXPECT_EQ(answer["items_sealed"], true);
    EXPECT_EQ(answer["root"], true);
    EXPECT_EQ(answer["derived"], false);
    EXPECT_EQ(answer["valid"], false);
    empty["result"]["root"] = std::string(63, '0') + "1";
    empty["result"]["receipt"] = vop::sign_receipt(job_test::key(), empty["request"], vop::strip_set_members(empty["result"]));
    EXPECT_EQ(vop::verify_set(empty)["root"], false);

    // A root in upper-case digits.
    Json set = make_set(request, program_jobs(request));
    std::string& root = set["result"]["root"].get_ref<std::string&>();
    for (char& ch : root) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    set["result"]["receipt"] = vop::sign_receipt(job_test::key(), set["request"], vop::strip_set_members(set["result"]));
    answer = vop::verify_set(set);
    EXPECT_EQ(answer["root"], false);
    EXPECT_EQ(answer["items_sealed"], false);
    EXPECT_EQ(answer["derived"], true);
    EXPECT_EQ(answer["valid"], false);

    // An item with both an error and a result.
    set = make_set(request, program_jobs(request));
    set["result"]["items"][0]["error"] = "failed";
    answer = vop::verify_set(set);
    EXPECT_EQ(answer["root"], false);
    EXPECT_EQ(answer["items_sealed"], false);

    // No numeric count.
    set = make_set(request, program_jobs(request));
    set["result"].erase("count");
    set["result"]["receipt"] = vop::sign_receipt(job_test::key(), set["request"], vop::strip_set_members(set["result"]));
    answer = vop::verify_set(set);
    EXPECT_EQ(answer["items_sealed"], false);
    EXPECT_EQ(answer["valid"], false);
}

TEST(VerifySetDerived, IntegerSweepTwoByTwo) {
    const std::string program = "OPENQASM 3; input int a; input int b; qubit[1] q; x q[0];";
    Json request = Json::parse(R"({"shots": 10, "sweep": {"b": [1, 2], "a": [10, 20]}})");
    request["qasm"] = program;
    const auto derived = vop::derive_set_items(request);
    ASSERT_TRUE(derived) << derived.error();
    ASSERT_EQ(derived->size(), 4u);
    const std::pair<std::int64_t, std::int64_t> order[] = {{10, 1}, {10, 2}, {20, 1}, {20, 2}};
    std::vector<Json> jobs;
    std::vector<Json> points;
    for (std::size_t i = 0; i < 4; ++i) {
        const auto [a, b] = order[i];
        Json point = Json::object();
        point["a"] = a;
        point["b"] = b;
        EXPECT_EQ((*derived)[i].point->dump(), point.dump()) << i;
        const auto text = vop::qasm::qasm_instantiate(program, {{"a", a}, {"b", b}});
        ASSERT_TRUE(text);
        Json job = Json::parse(R"({"shots": 10})");
        job["qasm"] = *text;
        jobs.push_back(job);
        points.push_back(point);
    }
    expect_derived_and_valid(set_answer(request, jobs, points), 4);
    // A point written with its members in another order is the same point; a wrong value is not.
    points[0] = Json::parse(R"({"b": 1, "a": 10})");
    expect_derived_and_valid(set_answer(request, jobs, points), 4);
    points[0] = Json::parse(R"({"a": 10, "b": 2})");
    EXPECT_EQ(set_answer(request, jobs, points)["derived"], false);
}

TEST(VerifySetDerived, FloatSweep) {
    const std::string program = "OPENQASM 3; input float theta; qubit[1] q; rx(theta) q[0];";
    Json request = Json::parse(R"({"shots": 10, "sweep": {"theta": [1, 0.5, 2.25]}})");
    request["qasm"] = program;
    std::vector<Json> jobs;
    std::vector<Json> points;
    for (double theta : {1.0, 0.5, 2.25}) {
        const auto text = vop::qasm::qasm_bind_inputs(program, {{"theta", theta}});
        ASSERT_TRUE(text);
        Json job = Json::parse(R"({"shots": 10})");
        job["qasm"] = *text;
        jobs.push_back(job);
        points.push_back(Json{{"theta", theta}});
    }
    const auto derived = vop::derive_set_items(request);
    ASSERT_TRUE(derived);
    EXPECT_TRUE((*derived)[0].point->at("theta").is_number_float());
    expect_derived_and_valid(set_answer(request, jobs, points), 3);
    // 1 and 1.0 have one canonical text.
    points[0] = Json{{"theta", 1}};
    expect_derived_and_valid(set_answer(request, jobs, points), 3);
}

TEST(VerifySetDerived, SweepSizes) {
    Json request = Json::parse(R"({"qasm": "OPENQASM 3; input float x; input float y;", "sweep": {}})");
    Json ten = Json::array();
    for (int i = 0; i < 10; ++i) ten.push_back(i);
    Json eleven = ten;
    eleven.push_back(10);
    request["sweep"]["x"] = ten;
    request["sweep"]["y"] = ten;
    const auto hundred = vop::derive_set_items(request);
    ASSERT_TRUE(hundred) << hundred.error();
    EXPECT_EQ(hundred->size(), 100u);
    request["sweep"]["y"] = eleven;
    const auto refused = vop::derive_set_items(request);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "the sweep has more points than a set holds (100) [J007]");
    EXPECT_EQ(vop::derive_set_items(programs_request(100))->size(), 100u);
}

TEST(DeriveSetItems, EveryRefusal) {
    const std::string two_ints = "OPENQASM 3; input int a; input int b;";
    const struct {
        std::string request;
        std::string message;
    } cases[] = {
        {R"({"programs": ["x"], "sweep": {"a": [1]}})", R"(a set gives "programs" or a "sweep", not both [J007])"},
        {R"({"programs": null, "sweep": null, "qasm": "x"})",
         R"(a set gives "programs" (a list of programs or jobs) or a "sweep" (values for the program's inputs) [J007])"},
        {R"(["not", "an", "object"])",
         R"(a set gives "programs" (a list of programs or jobs) or a "sweep" (values for the program's inputs) [J007])"},
        {R"({"programs": "x"})", R"("programs" is a list, each a program's text or a job [J007])"},
        {R"({"programs": []})", R"("programs" lists no program [J007])"},
        {programs_request(101).dump(), "101 programs; a set holds at most 100 [J007]"},
        {R"({"programs": ["x"], "qasm": "y"})",
         R"(a set of programs gives each item's "qasm" in "programs", not one at the top [J007])"},
        {R"({"programs": ["x", 5]})", "item 1: a program's text or a job ({\"qasm\", \u2026}) [J007]"},
        {R"({"programs": [{"qasm": "x", "sweep": {"a": [1]}}]})", "item 0: a set's item is one job, not a set [J007]"},
        {R"({"programs": ["x", {"qasm": "x", "programs": ["y"]}]})", "item 1: a set's item is one job, not a set [J007]"},
        {R"({"programs": [{"shots": 3}]})", R"(item 0: a job needs "qasm": an OpenQASM program [J007])"},
        {R"({"sweep": {"a": [1]}})", R"(a sweep runs the request's "qasm" at each point: give it [J007])"},
        {R"({"qasm": "OPENQASM 3;", "sweep": [1]})", R"("sweep" is an object: each input's name and its list of values [J007])"},
        {R"({"qasm": "OPENQASM 3;", "sweep": {}})", R"("sweep" names no input [J007])"},
        {R"({"qasm": "OPENQASM 3; input float t;", "sweep": {"t": [1]}, "params": {"t": 2}})",
         R"(`t` is both swept and fixed in "params": give it in one of them [J007])"},
        {R"({"qasm": ")" + two_ints + R"(", "sweep": {"a": [1]}})",
         R"(the program takes `input b`; the sweep gives it no values (a list of one fixes it, or "params" fixes a parameter) [J007])"},
        {R"({"qasm": "OPENQASM 3; input float t; input float u;", "sweep": {"t": [1]}})",
         R"(the program takes `input u`; the sweep gives it no values (a list of one fixes it, or "params" fixes a parameter) [J007])"},
        {R"({"qasm": ")" + two_ints + R"(", "sweep": {"a": [1], "b": []}})", "sweep b: a list of values, at least one [J007]"},
        {R"({"qasm": ")" + two_ints + R"(", "sweep": {"b": 3, "a": [1]}})", "sweep b: a list of values, at least one [J007]"},
        {R"({"qasm": ")" + two_ints + R"(", "sweep": {"a": [2.0], "b": [1]}})",
         "sweep a: `a` is an integer input; 2.0 is not a whole number [J007]"},
        {R"({"qasm": ")" + two_ints + R"(", "sweep": {"a": [9223372036854775808], "b": [1]}})",
         "sweep a: `a` is an integer input; 9223372036854775808 is not a whole number [J007]"},
        {R"({"qasm": ")" + two_ints + R"(", "sweep": {"a": ["1"], "b": [1]}})",
         "sweep a: `a` is an integer input; \"1\" is not a whole number [J007]"},
        {R"({"qasm": "OPENQASM 3; input float t;", "sweep": {"t": [1, "x"]}})", "sweep t: \"x\" is not a number [J007]"},
        {R"({"qasm": "OPENQASM 3; input float t;", "sweep": {"t": [1], "z": [1]}})",
         "sweep z: the program declares no `input z` (an integer, float or angle input) [J007]"},
        {R"({"programs": ["x"], "contract": {"exactness": "exact"}})",
         "a contract is one job's: send each program alone under its own, since a set's receipt binds no planner's "
         "reasoning [J073]"},
    };
    for (const auto& c : cases) {
        const auto derived = vop::derive_set_items(Json::parse(c.request));
        ASSERT_FALSE(derived) << c.request;
        EXPECT_EQ(derived.error(), c.message) << c.request;
    }
    // Integer inputs accept the widest signed values; a fixed "params" name needs no axis.
    const auto wide = vop::derive_set_items(Json::parse(
        R"({"qasm": ")" + two_ints + R"(", "sweep": {"a": [-9223372036854775808, 9223372036854775807], "b": [0]}})"));
    ASSERT_TRUE(wide) << wide.error();
    EXPECT_EQ((*wide)[0].point->dump(), R"({"a":-9223372036854775808,"b":0})");
    const auto fixed = vop::derive_set_items(
        Json::parse(R"({"qasm": "OPENQASM 3; input float t; input float u;", "sweep": {"t": [1]}, "params": {"u": 2}})"));
    ASSERT_TRUE(fixed) << fixed.error();
    EXPECT_EQ((*fixed)[0].job["params"], Json::parse(R"({"u": 2})"));
    // A text that does not lex passes the reader's own message through.
    const auto unlexed = vop::derive_set_items(Json::parse(R"({"qasm": "OPENQASM 3; \"", "sweep": {"t": [1]}})"));
    ASSERT_FALSE(unlexed);
    EXPECT_NE(unlexed.error().find('['), std::string::npos) << unlexed.error();
}

}  // namespace
