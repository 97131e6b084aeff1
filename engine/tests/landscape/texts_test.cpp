// State, energy and two-digit texts, the meter copy without uncertainty, and the replay
// digest against its byte layout assembled by hand.
#include <gtest/gtest.h>

#include <cstring>

#include "landscape/replay_digest.hpp"
#include "landscape/texts.hpp"
#include "landscape_support.hpp"
#include "receipt/receipt.hpp"

namespace vop::landscape {
namespace {

using testing::state_of;

// Pins the exact strings and digests that the landscape code produces. The text tests feed chosen
// numbers and states to the formatters and compare whole strings. The digest test rebuilds the
// hashed bytes independently with a local helper, so a change in field order, width or terminator
// shows up as a mismatch.
TEST(LandscapeTexts, StateAndNumbers) {
    EXPECT_EQ(state_text(State{1, -1, 0, 1}), "+-0+");
    EXPECT_EQ(state_text(State{}), "");
    struct Case {
        double x;
        const char* text;
    };
    // Decimals are chosen from the size before rounding: 9.96 keeps one and becomes 10.0, while
    // 99.6 keeps none and becomes 100. The tie in -1.25 goes to the even digit, -1.2.
    for (const Case& c : std::vector<Case>{{1234, "1200"}, {0.0123, "0.012"}, {5.5, "5.5"}, {9.96, "10.0"},
                                           {0.25, "0.25"}, {-1.25, "-1.2"}, {0, "0"}, {1, "1.0"}, {99.6, "100"}})
        EXPECT_EQ(two_digit_text(c.x), c.text) << c.x;
    // Inputs are picojoules, so 1500 reads as 1.5 nJ. The unit is also picked before rounding,
    // which is why 999.96 stays 1000 pJ instead of moving up to nJ.
    for (const Case& c : std::vector<Case>{{1500, "1.5 nJ"}, {2.5e12, "2.5 J"}, {999.96, "1000 pJ"},
                                           {0.5, "0.50 pJ"}, {0, "0 pJ"}, {3.1e6, "3.1 µJ"}, {7e9, "7.0 mJ"},
                                           {4.4e16, "44 kJ"}, {1, "1.0 pJ"}})
        EXPECT_EQ(energy_text(c.x), c.text) << c.x;
}

TEST(LandscapeTexts, WithoutEnergyUncertainty) {
    const auto reading = nlohmann::ordered_json::parse(R"({"a":1,"energy_uncertainty":0.2,"b":[1]})");
    // Comparing dumps also shows that the remaining keys keep their order. A value that is not an
    // object comes back unchanged.
    EXPECT_EQ(without_energy_uncertainty(reading).dump(), R"({"a":1,"b":[1]})");
    EXPECT_EQ(without_energy_uncertainty(nlohmann::ordered_json(3)).dump(), "3");
}

// The layout written out byte by byte, little-endian.
std::string layout_digest(const std::string& program, std::uint64_t seed, const std::string& mode,
                          const std::vector<std::uint64_t>& numbers8, std::uint32_t number4, const State& s,
                          std::int64_t energy) {
    std::vector<std::uint8_t> bytes;
    // Appends the low n bytes of v, least significant first: 40 in four bytes is 28 00 00 00.
    const auto le = [&bytes](std::uint64_t v, int n) {
        for (int i = 0; i < n; ++i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    for (char c : std::string("vop.rodavar.landscape/1")) bytes.push_back(static_cast<std::uint8_t>(c));
    bytes.push_back(0);
    // The length goes before the text, so the end of the program cannot be confused with the seed
    // that follows. The tag and the mode name end in a zero byte instead.
    le(program.size(), 8);
    bytes.insert(bytes.end(), program.begin(), program.end());
    le(seed, 8);
    bytes.insert(bytes.end(), mode.begin(), mode.end());
    bytes.push_back(0);
    for (auto v : numbers8) le(v, 8);
    le(number4, 4);
    // Shifts -1, 0, +1 to 0, 1, 2, so the state "+-" becomes the bytes 2, 0.
    for (auto cell : s) bytes.push_back(static_cast<std::uint8_t>(cell + 1));
    // A negative energy is written in two's complement: -3 is FD followed by seven FF bytes.
    le(static_cast<std::uint64_t>(energy), 8);
    return hex_digest(blake3(bytes));
}

TEST(LandscapeReplayDigest, MatchesItsLayout) {
    const std::string program = "vars 2\r\nagree 0 1\r\nsolve\r\n";
    const State s = state_of("+-");
    double t = 1.5;
    std::uint64_t bits = 0;
    // Copies the bit pattern of the temperature; a numeric cast would turn 1.5 into 1.
    std::memcpy(&bits, &t, 8);
    // The trailing "request" has no place in the expected layout, so it must not affect the
    // digest.
    EXPECT_EQ(replay_digest(program, 42, SampleMode{8, 40, 1.5, "request"}, s, -3),
              layout_digest(program, 42, "sample", {bits, 8}, 40, s, -3));
    EXPECT_EQ(replay_digest(program, 7, QuenchMode{3, 9, "request"}, s, 1),
              layout_digest(program, 7, "quench", {3}, 9, s, 1));
    EXPECT_EQ(replay_digest(program, 0, SettleMode{60}, s, 0), layout_digest(program, 0, "settle", {1}, 60, s, 0));
    const auto digest = replay_digest(program, 0, SettleMode{60}, s, 0);
    EXPECT_EQ(digest.size(), 64u);
    EXPECT_NE(digest, replay_digest(program + " ", 0, SettleMode{60}, s, 0));  // the text is hashed as kept
    // a temperature changes only a sample's digest
    EXPECT_NE(replay_digest(program, 1, SampleMode{8, 40, 1.5, "x"}, s, 0),
              replay_digest(program, 1, SampleMode{8, 40, 2.5, "x"}, s, 0));
    // Digests taken in a row must not leave state behind in the hasher, or the second seed would
    // already differ.
    const ReplayHasher hasher(program);  // one hasher, many seeds: the same digests
    for (std::uint64_t seed = 0; seed < 5; ++seed)
        EXPECT_EQ(hasher.digest(seed, SettleMode{60}, s, 0), replay_digest(program, seed, SettleMode{60}, s, 0));
}

}  // namespace
}  // namespace vop::landscape
