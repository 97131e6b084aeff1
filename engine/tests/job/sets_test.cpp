#include "job/sets.hpp"

#include <gtest/gtest.h>

#include "job/kind_checks.hpp"
#include "job/job_test_support.hpp"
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
Json make_set(const Json& request, const std::vector<Json>& item_requests, std::vector<std::uint8_t> key_fills = {}) {
    key_fills.resize(item_requests.size(), 3);
    Json items = Json::array();
    std::vector<vop::Digest32> leaves;
    for (std::size_t i = 0; i < item_requests.size(); ++i) {
        Json item = Json::object();
        item["index"] = i;
        item["request"] = item_requests[i];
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

}  // namespace
