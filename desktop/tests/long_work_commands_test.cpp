// The commands whose work may take minutes (a cohort's convergence, a history's, the study's
// measures, every discovery call, taste's next pair) run on the blocking pool with a record on the run board: the
// window's thread answers `signer` meanwhile, and `cancel` ends the work with "cancelled".
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <string>
#include <thread>

#include "core/splitmix.hpp"
#include "discover/search.hpp"
#include "taste/candidates.hpp"
#include "main/dispatcher.hpp"
#include "main/json_text.hpp"
#include "receipt/receipt.hpp"
#include "support/dispatched.hpp"

namespace vop::desktop {
namespace {

using testing::Answered;
using testing::TestLoop;

// P random five-qubit programs of 40 gates.
Json cohort_programs(std::size_t count) {
    std::uint64_t seed = 17;
    Json programs = Json::array();
    for (std::size_t p = 0; p < count; ++p) {
        std::string text = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[5] q;\n";
        for (int g = 0; g < 40; ++g) {
            const auto a = splitmix64_next(seed) % 5;
            const auto b = (a + 1 + splitmix64_next(seed) % 4) % 5;
            text += splitmix64_next(seed) % 2 == 0 ? "h q[" + std::to_string(a) + "];\n"
                                                    : "cx q[" + std::to_string(a) + "], q[" + std::to_string(b) + "];\n";
        }
        programs.push_back(Json{{"name", "p" + std::to_string(p)}, {"qasm", text}});
    }
    return programs;
}

// Waits until the work has put its record on the board (it is then running on the pool).
bool started(Caldra& caldra) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (caldra.running->in_flight() == 0 && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return caldra.running->in_flight() > 0;
}

// Sends the call, waits for its work to start, checks that `signer` answers at once while it
// works, then cancels it and answers its reply.
std::string cancelled_reply(TestLoop& loop, Caldra& caldra, const std::string& command, const Json& args) {
    Answered work;
    EXPECT_TRUE(dispatch_command(caldra, command, compact_json_text(args), work.slot()));
    EXPECT_TRUE(started(caldra)) << command << " did not start";
    Answered signer;
    EXPECT_TRUE(dispatch_command(caldra, "signer", "{}", signer.slot()));
    EXPECT_TRUE(signer.reply.has_value()) << "signer waited for " << command;
    if (signer.reply) { EXPECT_TRUE(Json::parse(signer.reply->text).contains("did")) << signer.reply->text; }
    EXPECT_GT(caldra.running->in_flight(), 0u) << command << " ended before the cancel";
    Answered cancel;
    EXPECT_TRUE(dispatch_command(caldra, "cancel", "{}", cancel.slot()));
    loop.run_until([&] { return work.reply.has_value(); });
    EXPECT_TRUE(work.reply.has_value());
    return work.reply ? work.reply->text : "";
}

// A state with a real signing key, as the program loads one.
void give_key(Caldra& caldra) {
    std::array<std::uint8_t, 32> seed{};
    seed.fill(3);
    caldra.signing_key = UserKey(signing_key_from_seed(seed));
}

TEST(LongWorkCommands, ConvergeLeavesTheWindowFreeAndStopsOnCancel) {
    TestLoop loop;
    Caldra caldra;
    give_key(caldra);
    const Json args{{"name", "cohort"}, {"args", compact_json_text(Json{{"programs", cohort_programs(1200)}})}};
    EXPECT_EQ(cancelled_reply(loop, caldra, "converge", args), R"({"error":"cancelled"})");
    // The next call is not touched by that cancel.
    const Json two{{"name", "cohort"}, {"args", compact_json_text(Json{{"programs", cohort_programs(2)}})}};
    EXPECT_TRUE(Json::parse(testing::dispatched_reply(caldra, loop, "converge", two)).contains("vendi"));
}

TEST(LongWorkCommands, TasteNextLeavesTheWindowFreeAndStopsOnCancel) {
    TestLoop loop;
    Caldra caldra;
    give_key(caldra);
    Json candidates = Json::array();
    const auto programs = cohort_programs(taste::next_pair_candidates);
    for (const Json& p : programs) candidates.push_back(p);
    const Json args{{"name", "next"}, {"args", compact_json_text(Json{{"candidates", candidates}})}};
    EXPECT_EQ(cancelled_reply(loop, caldra, "taste", args), R"({"error":"cancelled"})");
    // The quick calls still answer on the window's thread.
    EXPECT_TRUE(Json::parse(testing::dispatched_reply(caldra, loop, "taste", Json{{"name", "summary"}, {"args", "{}"}}))
                    .contains("choices"));
}

TEST(LongWorkCommands, DiscoverySearchStopsOnCancel) {
    const std::string ghz =
        "OPENQASM 3.0;\ninclude \"stdgates.inc\";\ninput uint n;\nqubit[n] q;\nh q[0];\n"
        "for uint i in [0:n - 2] {\n  cx q[i], q[i + 1];\n}\n";
    const std::string spec = Json{{"name", "ghz"}, {"task", "prepares"}, {"reference", ghz},
                                  {"inputs", Json{{"n", Json::array({3, 4, 5, 6})}}}, {"cost", Json{{"depth", 1}}}}
                                 .dump();
    TestLoop loop;
    Caldra caldra;
    give_key(caldra);
    const std::string started_text = testing::dispatched_reply(caldra, loop, "discover_start", Json{{"spec", spec}});
    const std::string archive = compact_json_text(Json::parse(started_text)["archive"]);
    const Json search{{"spec", spec}, {"archive", archive}, {"seed", 3},
                      {"evaluations", discover::max_search_evaluations}};
    EXPECT_EQ(cancelled_reply(loop, caldra, "discover_search", search), R"({"error":"cancelled"})");
    // More than one search makes is refused before any work.
    Json more = search;
    more["evaluations"] = discover::max_search_evaluations + 1;
    EXPECT_EQ(testing::dispatched_reply(caldra, loop, "discover_search", more),
              R"({"error":"evaluations: 1001 is more than one search makes; ask for at most 1000 and search again )"
              R"(with the archive it answers"})");
    EXPECT_EQ(caldra.running->in_flight(), 0u);
}

}  // namespace
}  // namespace vop::desktop
