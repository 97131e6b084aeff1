/*
 * Checks the text generated for surface-code memory experiments, first as one small circuit
 * written out in full, then by selected lines, refusals and detector counts. The larger circuits
 * are also built from their text and turned into an error model, so the text has to be accepted by
 * the later stages too.
 */
#include "sim/detector/memory_circuit.hpp"

#include <gtest/gtest.h>

#include "sim/detector/detector_test_support.hpp"
#include "sim/detector/error_model.hpp"

namespace vop::detector {
namespace {

bool has_line(const std::string& text, const std::string& line) {
    // The added newline lets the first line match like the others, and the newlines around the
    // sought line demand a whole line: "}" is not found in an indented "    }". A last line
    // without a newline after it does not match.
    return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

TEST(MemoryCircuit, DistanceTwoTwoRoundsIsExact) {
    const std::string expected =
        "QUBIT_COORDS(1, 1) 1\nQUBIT_COORDS(2, 0) 2\nQUBIT_COORDS(3, 1) 3\nQUBIT_COORDS(1, 3) 6\nQUBIT_COORDS(2, 2) 7\n"
        "QUBIT_COORDS(3, 3) 8\nQUBIT_COORDS(2, 4) 12\nR 1 3 6 8 2 7 12\nTICK\nH 2 12\nTICK\nCX 2 3 8 7\nTICK\n"
        "CX 2 1 3 7\nTICK\nCX 12 8 6 7\nTICK\nCX 12 6 1 7\nTICK\nH 2 12\nTICK\nMR 2 7 12\nDETECTOR(2, 2, 0) rec[-2]\n"
        "TICK\nH 2 12\nTICK\nCX 2 3 8 7\nTICK\nCX 2 1 3 7\nTICK\nCX 12 8 6 7\nTICK\nCX 12 6 1 7\nTICK\nH 2 12\nTICK\n"
        "MR 2 7 12\nSHIFT_COORDS(0, 0, 1)\nDETECTOR(2, 0, 0) rec[-3] rec[-6]\nDETECTOR(2, 2, 0) rec[-2] rec[-5]\n"
        "DETECTOR(2, 4, 0) rec[-1] rec[-4]\nM 1 3 6 8\nDETECTOR(2, 2, 1) rec[-1] rec[-2] rec[-3] rec[-4] rec[-6]\n"
        "OBSERVABLE_INCLUDE(0) rec[-3] rec[-4]\n";
    // With noise 0 no error lines appear. After the final M 1 3 6 8, rec[-1] to rec[-4] are qubits
    // 8, 6, 3 and 1, and rec[-5] to rec[-7] are 12, 7 and 2, so the closing detector compares the
    // four data qubits with the last result of qubit 7.
    EXPECT_EQ(*memory_circuit_text(2, 2, 0), expected);
}

TEST(MemoryCircuit, DistanceThreeLinesAndBlocks) {
    const std::string text = *memory_circuit_text(3, 3, 0.001);
    for (const char* line : {"CX 2 3 16 17 11 12 15 14 10 9 19 18", "REPEAT 2 {", "    SHIFT_COORDS(0, 0, 1)", "}",
                             "OBSERVABLE_INCLUDE(0) rec[-7] rec[-8] rec[-9]", "R 1 3 5 8 10 12 15 17 19",
                             "X_ERROR(0.001) 1 3 5 8 10 12 15 17 19", "DETECTOR(0, 4, 0) rec[-4]",
                             "DETECTOR(2, 2, 0) rec[-7]", "DETECTOR(4, 4, 0) rec[-2]", "DETECTOR(6, 2, 0) rec[-5]"}) {
        EXPECT_TRUE(has_line(text, line)) << line;
    }
    // A single round has no later rounds to repeat, so neither the block nor its coordinate shift
    // may appear.
    const std::string one = *memory_circuit_text(3, 1, 0.5);
    EXPECT_EQ(one.find("REPEAT"), std::string::npos);
    EXPECT_EQ(one.find("SHIFT_COORDS"), std::string::npos);
    EXPECT_TRUE(has_line(one, "X_ERROR(0.5) 1 3 5 8 10 12 15 17 19"));
    EXPECT_EQ(memory_circuit_text(1, 3, 0).error(), "distance ≥ 2 and at least one round");
    EXPECT_EQ(memory_circuit_text(3, 0, 0).error(), "distance ≥ 2 and at least one round");
}

TEST(MemoryCircuit, EveryDistanceIsDeterministicAndCountsItsDetectors) {
    for (std::uint32_t d = 2; d <= 7; ++d) {
        const DetectorCircuit c = testing::built(*memory_circuit_text(d, 3, 0.001));
        // An even distance has unequal numbers of the two check types: d = 3 gives 8 / 2 = 4, d =
        // 4 gives 16 / 2 - 1 = 7.
        const std::uint32_t z_checks = d % 2 == 1 ? (d * d - 1) / 2 : d * d / 2 - 1;
        // The first round and the final data readout give z_checks detectors each, and the two
        // rounds after the first give d * d - 1 each. For d = 3 that is 2 * 4 + 2 * 8 = 24.
        EXPECT_EQ(c.detectors.size(), 2 * z_checks + 2 * (d * d - 1)) << d;
        EXPECT_EQ(c.observables.size(), 1u);
        auto model = detector_error_model(c);
        EXPECT_TRUE(model) << d << ": " << fmt_circuit_error(model.error());
    }
}

}  // namespace
}  // namespace vop::detector
