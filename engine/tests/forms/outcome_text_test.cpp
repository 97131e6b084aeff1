/*
 * Checks how a measured word becomes the text of the classical bits, and how many trajectories a
 * job runs. The text has the highest bit first, so c[0] is the rightmost character, whichever way
 * the word orders its qubits. The same small programs go through the big-endian, little-endian,
 * layout and per-qubit entry points, which must agree on which measurement fills a bit.
 */
#include "forms/outcome_text.hpp"

#include <gtest/gtest.h>

namespace vop::qasm {
namespace {

// Each pair is {qubit, bit}.
Program measured(std::uint32_t qubits, std::uint32_t bits, std::vector<MeasurementPair> pairs) {
    Program p;
    p.num_qubits = qubits;
    p.num_bits = bits;
    p.measurements = std::move(pairs);
    return p;
}

TEST(OutcomeText, ThreeLayouts) {
    const Program p = measured(2, 2, {{0, 0}, {1, 1}});
    // Word 2 is binary 10, and big-endian puts qubit 0 on the left, so qubit 0 reads 1 and c[0] is
    // 1.
    EXPECT_EQ(outcome_text_big_endian(p, 2, 2), "01");
    EXPECT_EQ(outcome_text_little_endian(p, 1), "01");
    EXPECT_EQ(outcome_text_big_endian(p, 3, 2), "11");
    // Qubit 0 on target qubit 3 and qubit 1 on target qubit 0 of four: bits 0 and 3 of the word.
    const std::uint32_t layout[] = {3, 0};
    EXPECT_EQ(outcome_text_on_layout(p, 0b0001, 4, layout), "01");
    EXPECT_EQ(outcome_text_on_layout(p, 0b1000, 4, layout), "10");
    // Qubit 1 has no place in this layout and reads 0, even though bit 3 of the word is set.
    const std::uint32_t short_layout[] = {3};
    EXPECT_EQ(outcome_text_on_layout(p, 0b1001, 4, short_layout), "01");
}

TEST(OutcomeText, UnnamedBitsStayZeroAndABitTakesItsLastMeasurement) {
    EXPECT_EQ(outcome_text_little_endian(measured(2, 3, {{1, 2}}), 0b11), "100");
    EXPECT_EQ(outcome_text_little_endian(measured(2, 0, {}), 0b11), "");
    // c[0] = measure q[0]; c[0] = measure q[1]: qubit 1 decides, whatever qubit 0 reads.
    const Program shared = measured(2, 1, {{0, 0}, {1, 0}});
    EXPECT_EQ(outcome_text_little_endian(shared, 0b10), "1");
    EXPECT_EQ(outcome_text_little_endian(shared, 0b01), "0");
    EXPECT_EQ(outcome_text_little_endian(shared, 0b00), "0");
    // In every layout: big-endian word 0b10 over 2 qubits is qubit 0 set.
    EXPECT_EQ(outcome_text_big_endian(shared, 0b10, 2), "0");
    EXPECT_EQ(outcome_text_big_endian(shared, 0b01, 2), "1");
    const std::uint32_t layout[] = {1, 0};
    EXPECT_EQ(outcome_text_on_layout(shared, 0b01, 2, layout), "0");  // qubit 0 on target qubit 1
    EXPECT_EQ(outcome_text_on_layout(shared, 0b10, 2, layout), "1");
    // One value per qubit, indexed by qubit: qubit 0 reads 1 and qubit 1 reads 0.
    const std::uint8_t qubits[] = {1, 0};
    EXPECT_EQ(outcome_text_of_qubits(shared, qubits), "0");
    // One qubit into two bits: both read it.
    EXPECT_EQ(outcome_text_little_endian(measured(1, 2, {{0, 0}, {0, 1}}), 0b1), "11");
    // The later {1, 0} replaces {0, 0}, and bit 1, which nothing measures, gets no pair.
    EXPECT_EQ((bit_readings(measured(2, 3, {{0, 0}, {1, 2}, {1, 0}}))),
              (std::vector<MeasurementPair>{{1, 0}, {1, 2}}));
    // A qubit outside the 64-bit word reads 0.
    EXPECT_EQ(outcome_text_little_endian(measured(70, 1, {{65, 0}}), ~0ull), "0");
}

TEST(TrajectoryCount, OptionThenShotsThenDefault) {
    const auto options = [](const char* text) { return nlohmann::ordered_json::parse(text); };
    // An option counts when the JSON parser yields an unsigned integer. Signed, fractional or
    // exponent forms, text and 2^64, which the parser turns into a double, fall back to the shots,
    // and zero shots to 1000. The result is held between 1 and 1000000, whether it came from the
    // option or from the shots.
    const struct {
        std::uint64_t shots;
        const char* options;
        std::uint64_t expected;
    } cases[] = {
        {0, "{}", 1000},
        {500, "{}", 500},
        {500, R"({"trajectories": 0})", 1},
        {0, R"({"trajectories": 5000000})", 1000000},
        {7, R"({"trajectories": -5})", 7},
        {7, R"({"trajectories": 2.5})", 7},
        {7, R"({"trajectories": 1e3})", 7},
        {7, R"({"trajectories": 1000.0})", 7},
        {7, R"({"trajectories": -0})", 7},
        {7, R"({"trajectories": "9"})", 7},
        {7, R"({"trajectories": 18446744073709551616})", 7},
        {2000000, "{}", 1000000},
        {9, "null", 9},
        {9, R"({"trajectories": 12})", 12},
    };
    for (const auto& c : cases) EXPECT_EQ(trajectory_count(c.shots, options(c.options)), c.expected) << c.options;
}

}  // namespace
}  // namespace vop::qasm
