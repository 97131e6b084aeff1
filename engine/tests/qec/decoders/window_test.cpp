#include "qec/decoders/window.hpp"

#include <gtest/gtest.h>

#include "qec/decoders/decoder_test_support.hpp"

namespace vop::qec {
namespace {

// Detector i in round i, a chain i - (i + 1) of the given error lines.
WindowDecoder chain(std::uint32_t rounds, const std::string& errors, const Json& args = Json::object()) {
    std::string text;
    for (std::uint32_t i = 0; i < rounds; ++i) text += "detector(" + std::to_string(i) + ") D" + std::to_string(i) + "\n";
    return std::get<WindowDecoder>(testing::built_decoder("window", testing::model_text(text + errors), args));
}

WindowShot window_decoded(const WindowDecoder& d, const std::vector<std::uint32_t>& fired) {
    auto shot = decode_windows(d, fired);
    if (!shot) {
        ADD_FAILURE() << shot.error().debug_text();
        return {};
    }
    return std::move(*shot);
}

struct Row {
    std::uint64_t first, end, committed, fired, applied;
    friend bool operator==(const Row&, const Row&) = default;
};

std::vector<Row> rows(const WindowShot& shot) {
    std::vector<Row> out;
    for (const WindowRecord& r : shot.windows) out.push_back({r.first, r.end, r.committed, r.fired, r.applied});
    return out;
}

TEST(Windows, EmptyShotsAndModels) {
    const WindowDecoder d = chain(8, "error(0.1) D0 D1\n");
    const WindowShot none = window_decoded(d, {});
    EXPECT_EQ(none.predicted, 0u);
    EXPECT_EQ(rows(none), (std::vector<Row>{{0, 5, 2, 0, 0}, {2, 7, 2, 0, 0}, {4, 8, 4, 0, 0}}));
    const WindowDecoder empty =
        std::get<WindowDecoder>(testing::built_decoder("window", detector::DetectorErrorModel{}));
    const WindowShot nothing = window_decoded(empty, {});
    EXPECT_EQ(nothing.predicted, 0u);
    EXPECT_TRUE(nothing.windows.empty());
}

TEST(Windows, EdgesLeavingTheCommittedRoundsHandTheirEventOn) {
    // A chain along the rounds, each link flagged with its own observable, the boundary heavy.
    std::string links;
    for (int i = 0; i + 1 < 8; ++i) {
        links += "error(0.1) D" + std::to_string(i) + " D" + std::to_string(i + 1) + " L" + std::to_string(i) + "\n";
    }
    links += "error(0.001) D0\nerror(0.001) D7\n";
    const WindowDecoder d = chain(8, links);
    // Events at 1 and 3: the first window (rounds 0-4, committing 0-1) matches 1-2-3 and
    // commits the link 1-2 only; 2-3 lies beyond its commit limit. The second window sees the
    // moved event at 2 and the one at 3 and commits 2-3.
    const WindowShot s = window_decoded(d, {1, 3});
    EXPECT_EQ(rows(s), (std::vector<Row>{{0, 5, 2, 2, 1}, {2, 7, 2, 2, 1}, {4, 8, 4, 0, 0}}));
    EXPECT_EQ(s.predicted, 0b110u);
    // Events at 5 and 6 lie wholly beyond the first two windows' commitments: only the last
    // window, which commits every round it holds, applies their link.
    const WindowShot late = window_decoded(d, {5, 6});
    EXPECT_EQ(rows(late), (std::vector<Row>{{0, 5, 2, 0, 0}, {2, 7, 2, 2, 0}, {4, 8, 4, 2, 1}}));
    EXPECT_EQ(late.predicted, 1u << 5);
}

TEST(Windows, UnmatchableWindow) {
    const WindowDecoder d = chain(3, "error(0.1) D0 D1\n");
    auto shot = decode_windows(d, {2});
    ASSERT_FALSE(shot.ok());
    EXPECT_EQ(shot.error().debug_text(), "Unmatchable");
}

}  // namespace
}  // namespace vop::qec
