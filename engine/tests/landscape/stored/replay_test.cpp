// The landscape record of `verify`: the engine's documents of every example that reads, under
// every operation, pass and recompute; and the cases where the recomputation gives false or
// nothing.
#include <gtest/gtest.h>

#include "job/documents.hpp"
#include "landscape/program/reader.hpp"
#include "landscape/stored/replay.hpp"
#include "stored_support.hpp"

namespace vop::landscape {
namespace {

using stored_testing::example_program;
using stored_testing::program_request;
using stored_testing::sealed_landscape_job;

class LandscapeStoredReplay : public stored_testing::StoredLandscapeTest {};

const Json kBothTrue = Json{{"energy", true}, {"plan", true}};

TEST_F(LandscapeStoredReplay, EveryExampleUnderEveryOperationPasses) {
    int read = 0;
    for (const auto& example : landscape_examples()) {
        if (!parse_landscape_program(example.program)) continue;
        ++read;
        for (const char* op : {"run", "replay", "sweep", "compare"}) {
            const Json job = sealed_landscape_job(op, program_request(example.program));
            const JobReport report = classify_job_document(job);
            EXPECT_TRUE(report.problems.empty()) << example.name << " " << op << ": " << Json(report.problems).dump();
            ASSERT_TRUE(report.landscape) << example.name << " " << op;
            const Json& record = *report.landscape;
            EXPECT_EQ(record["op"], op);
            EXPECT_EQ(record["member"], "cpu:reference");
            EXPECT_EQ(record["problems"], Json::array()) << example.name << " " << op << ": " << record["problems"].dump();
            const bool recomputes = std::string(op) == "run" || std::string(op) == "replay";
            EXPECT_EQ(record["recomputed"], recomputes ? kBothTrue : Json(nullptr)) << example.name << " " << op;
            std::vector<std::string> keys;
            for (auto it = record.begin(); it != record.end(); ++it) keys.push_back(it.key());
            EXPECT_EQ(keys, (std::vector<std::string>{"op", "member", "parities", "problems", "recomputed"}));
            for (const auto& p : record["parities"]) EXPECT_EQ(p["parity"], "reference");
        }
    }
    EXPECT_EQ(read, 13);
}

TEST_F(LandscapeStoredReplay, AMutatedDocumentIsAProblemAndRecomputesNothing) {
    Json job = sealed_landscape_job("run", program_request(example_program("chain")));
    job["result"]["receipt"]["canon"] = "jcs";
    const JobReport report = classify_job_document(job);
    EXPECT_TRUE(report.has("landscape_form"));
    ASSERT_TRUE(report.landscape);
    EXPECT_EQ((*report.landscape)["problems"], Json::array({"rule 1: the receipt's canon is not rfc8785"}));
    EXPECT_EQ((*report.landscape)["recomputed"], nullptr);
}

TEST_F(LandscapeStoredReplay, SweepAndCompareListEveryKernel) {
    const Json sweep = sealed_landscape_job("sweep", program_request(example_program("chain")));
    const Json record = replay_landscape_job(sweep["request"], sweep["result"], {});
    EXPECT_EQ(record["recomputed"], nullptr);
    EXPECT_EQ(record["parities"].size(), sweep["result"]["member"]["kernels"].size());
}

TEST_F(LandscapeStoredReplay, MemberAndPairsOfOddMembers) {
    Json job = sealed_landscape_job("run", program_request(example_program("chain")));
    Json result = job["result"];
    result["member"].erase("id");
    result["member"].erase("kernel");
    const Json record = replay_landscape_job(job["request"], result, {});
    EXPECT_EQ(record["member"], nullptr);
    EXPECT_EQ(record["parities"], Json::array({Json{{"kernel", ""}, {"parity", "reference"}}}));
    EXPECT_EQ(replay_landscape_job(Json(1), Json(2), {"x"}),
              Json::parse(R"({"op": null, "member": null, "parities": [], "problems": ["x"], "recomputed": null})"));
}

TEST_F(LandscapeStoredReplay, RunRecomputations) {
    const Json job = sealed_landscape_job("run", program_request(example_program("chain")));
    const Json& request = job["request"];
    struct Case {
        std::function<void(Json& q, Json& r)> change;
        Json recomputed;
    };
    const std::vector<Case> cases = {
        {[](Json&, Json& r) { r["energy"] = r["energy"].get<double>(); }, kBothTrue},
        {[](Json&, Json& r) { r["state"] = r["state"].get<std::string>() + "+"; }, Json{{"energy", false}, {"plan", true}}},
        {[](Json&, Json& r) { r["energy"] = r["energy"].get<std::int64_t>() + 1; }, Json{{"energy", false}, {"plan", true}}},
        {[](Json&, Json& r) { r["sweeps"] = r["sweeps"].get<std::int64_t>() + 1; }, Json{{"energy", true}, {"plan", false}}},
        {[](Json& q, Json&) { q["temperature"] = "0.0000001"; }, nullptr},
        {[](Json&, Json& r) { r["state"] = "x"; }, nullptr},
        {[](Json&, Json& r) { r["energy"] = "1"; }, nullptr},
        {[](Json& q, Json&) { q["program"] = "vars 1\nsolv\n"; }, nullptr},
        {[](Json& q, Json&) { q.erase("program"); }, nullptr},
    };
    for (std::size_t k = 0; k < cases.size(); ++k) {
        Json q = request;
        Json r = job["result"];
        cases[k].change(q, r);
        EXPECT_EQ(replay_landscape_job(q, r, {})["recomputed"], cases[k].recomputed) << k;
    }
}

TEST_F(LandscapeStoredReplay, ReplayRecomputations) {
    const Json job = sealed_landscape_job("replay", program_request(example_program("chain")));
    const std::string lines = job["result"]["lines"];
    const std::string first = lines.substr(0, lines.find('\n'));
    const std::string rest = lines.substr(lines.find('\n'));
    const std::size_t last_space = first.rfind(' ');
    const auto with_first = [&](const std::string& line, const Json& request) {
        Json result = job["result"];
        result["lines"] = line + rest;
        return replay_landscape_job(request, result, {})["recomputed"];
    };
    const Json& request = job["request"];
    EXPECT_EQ(with_first(first, request), kBothTrue);
    EXPECT_EQ(with_first(first.substr(0, first.size() - 1), request), (Json{{"energy", true}, {"plan", false}}));
    EXPECT_EQ(with_first(first + "0", request), (Json{{"energy", true}, {"plan", false}}));
    EXPECT_EQ(with_first(first.substr(0, last_space) + " " + std::string(16, '0'), request), (Json{{"energy", true}, {"plan", false}}));
    EXPECT_EQ(with_first(first.substr(0, last_space), request), nullptr);
    EXPECT_EQ(with_first(first + " x", request), nullptr);
    // An energy field of a letter stops the recomputation; a wrong number only marks energy.
    const std::size_t f3 = [&] {
        std::size_t at = 0;
        for (int i = 0; i < 3; ++i) at = first.find(' ', at) + 1;
        return at;
    }();
    const std::size_t f3_end = first.find(' ', f3);
    EXPECT_EQ(with_first(first.substr(0, f3) + "x" + first.substr(f3_end), request), nullptr);
    EXPECT_EQ(with_first(first.substr(0, f3) + "123456" + first.substr(f3_end), request), (Json{{"energy", false}, {"plan", true}}));
    // A carriage return before the line feed belongs to the line break.
    EXPECT_EQ(with_first(first + "\r", request), kBothTrue);
    // A seed field that does not read leaves the plan as it is.
    EXPECT_EQ(with_first("x" + first.substr(first.find(' ')), request), kBothTrue);
    // A request temperature other than the one the lines ran at gives another plan: every
    // line's digest then differs.
    Json hot = request;
    hot["temperature"] = "2.5";
    EXPECT_EQ(replay_landscape_job(hot, job["result"], {})["recomputed"], (Json{{"energy", true}, {"plan", false}}));
}

TEST_F(LandscapeStoredReplay, AnyMemberOfAnyKindNeverThrows) {
    const Json kinds[] = {nullptr, 1.5, -3, "x", Json::array(), Json::object(), true, "+-0"};
    for (const char* op : {"run", "replay", "sweep", "compare"}) {
        const Json job = sealed_landscape_job(op, program_request(example_program("chain")));
        const auto judge = [](const Json& request, const Json& result) {
            const auto problems = verify_landscape_result(request, result);
            replay_landscape_job(request, result, problems);
            replay_landscape_job(request, result, {});
        };
        for (const auto& kind : kinds) {
            for (const char* part : {"request", "result"}) {
                for (auto it = job[part].begin(); it != job[part].end(); ++it) {
                    Json changed = job;
                    changed[part][it.key()] = kind;
                    EXPECT_NO_THROW(judge(changed["request"], changed["result"])) << op << " " << part << "." << it.key();
                }
            }
            const Json& member = job["result"]["member"];
            for (auto it = member.begin(); it != member.end(); ++it) {
                Json changed = job["result"];
                changed["member"][it.key()] = kind;
                EXPECT_NO_THROW(judge(job["request"], changed)) << op << " member." << it.key();
            }
            EXPECT_NO_THROW(judge(kind, kind));
            EXPECT_NO_THROW(judge(job["request"], kind));
        }
    }
}

}  // namespace
}  // namespace vop::landscape
