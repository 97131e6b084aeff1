// A block's later passes are made from its first, and a head's targets are split where they are
// read: the circuits so built are those of the reader and the unroll as they were (every pass
// parsed again, every line's words listed first), whole, for circuits that use every part of a
// pass (records, measurements, detectors with shifting coordinates, observables of records and
// of Paulis, tags, correlated errors, nested and empty blocks, white space past ASCII), and the
// same errors come out of both at the same limits.
#include <string>

#include <gtest/gtest.h>

#include "baselines/circuit_text_before.hpp"
#include "baselines/unroll_before.hpp"
#include "sim/detector/detector_test_support.hpp"
#include "sim/detector/memory_circuit.hpp"
#include "sim/detector/text_circuit.hpp"
#include "sim/detector/unroll.hpp"

namespace vop::detector {
namespace {

CircuitResult<DetectorCircuit> built_before(const std::string& text, std::uint64_t job_bytes) {
    auto tree = bench_baseline::read_detector_circuit_before(text);
    if (!tree) return std::move(tree).take_error();
    return bench_baseline::build_detector_circuit_before(*tree, job_bytes);
}

void expect_built_alike(const std::string& text, std::uint64_t job_bytes = ~std::uint64_t{0}) {
    SCOPED_TRACE(text.substr(0, 200));
    const auto now = testing::read_then_build(text, job_bytes);
    const auto before = built_before(text, job_bytes);
    ASSERT_EQ(bool(now), bool(before));
    if (!now) {
        EXPECT_EQ(fmt_circuit_error(now.error()), fmt_circuit_error(before.error()));
        return;
    }
    EXPECT_TRUE(*now == *before);
    EXPECT_EQ(now->ops.size(), before->ops.size());
    EXPECT_EQ(now->detectors.size(), before->detectors.size());
    EXPECT_EQ(circuit_bytes(*now), circuit_bytes(*before));
}

TEST(DetectorRepeatedPasses, BuildTheCircuitsOfEveryPassParsed) {
    const std::string cases[] = {
        // Records, measurements with flips and resets, coordinates shifted in three places, an
        // observable of records and one of a Pauli, a tag, a correlated error.
        "R 0 1 2\nM 0\nREPEAT 5 {\n  CX[t1] 0 1 1 2\n  DEPOLARIZE2(0.01) 0 1\n  MR(0.02) 1\n  MX 2\n"
        "  SHIFT_COORDS(0.1, 1, 0.3)\n  DETECTOR(1.5, 2.25) rec[-1] rec[-3]\n  E(0.1) X0 Z2\n"
        "  SHIFT_COORDS(0, 0.7)\n  DETECTOR(0, 1, 2, 3) rec[-2]\n  OBSERVABLE_INCLUDE(1) rec[-1]\n"
        "  OBSERVABLE_INCLUDE(0) Z2\n}\nM 0 1 2\nDETECTOR rec[-1] rec[-4]\nOBSERVABLE_INCLUDE(1) rec[-2]\n",
        // A block of one pass, an empty block, a block whose body only shifts, nested blocks (the
        // outer one parsed again, the inner one made from its first), a zero-count block inside.
        "REPEAT 1 {\n  H 0\n  M 0\n  DETECTOR rec[-1]\n}\nREPEAT 0 {\n  M 3\n}\nREPEAT 4 {\n  SHIFT_COORDS(2)\n}\n"
        "REPEAT 3 {\n  X_ERROR(0.1) 0\n  REPEAT 2 {\n    M 0\n    SHIFT_COORDS(1)\n    DETECTOR(5) rec[-1]\n  }\n"
        "  REPEAT 0 {\n    DETECTOR rec[-1]\n  }\n  OBSERVABLE_INCLUDE(2) rec[-1]\n}\nDETECTOR(1) rec[-1]\n",
        // An observable first named inside the block, targets split by white space past ASCII
        // (U+2003 and U+00A0), a combiner, a block with no measurement.
        "REPEAT 3 {\n  M 0\xe2\x80\x83" "1\xc2\xa0" "2\n  OBSERVABLE_INCLUDE(3) rec[-1] rec[-2]\n  DETECTOR(1,1) rec[-3]\n}\n"
        "REPEAT 6 {\n  H 0 1\n  S 2\n}\nM 0\n",
        // Errors the first pass meets: the same line from both.
        "M 0\nREPEAT 3 {\n  DETECTOR rec[-2]\n}\n",
        "REPEAT 3 {\n  M 0\n  X_ERROR(1.5) 0\n}\n",
        "REPEAT 3 {\n  CX 0 0\n}\n",
    };
    for (const std::string& text : cases) expect_built_alike(text);
    for (std::uint32_t d : {3u, 5u}) {
        for (std::uint32_t rounds : {1u, 2u, 4u}) expect_built_alike(*memory_circuit_text(d, rounds, 0.001));
    }
}

TEST(DetectorRepeatedPasses, MeetTheWorkAndByteLimitsWhereEveryPassParsedDid) {
    // Past the work limit: the pass that crosses is found by counting, in both.
    expect_built_alike("REPEAT 30000000 {\n  H 0 1\n}\n");
    expect_built_alike("REPEAT 2 {\n  REPEAT 30000000 {\n    H 0\n  }\n}\n");
    // Past a job's bytes: refused after the first pass, in both; just within them, built alike.
    const std::string text = "REPEAT 1000 {\n  M 0 1\n  DETECTOR(1, 2) rec[-1] rec[-2]\n}\n";
    const auto whole = testing::read_then_build(text);
    ASSERT_TRUE(whole);
    const std::uint64_t bytes = circuit_bytes(*whole);
    for (std::uint64_t limit : {bytes - 1, bytes, bytes + 1, bytes / 2}) expect_built_alike(text, limit);
}

TEST(DetectorRepeatedPasses, GrowTheListsOnceWhenEmptyBlocksFollow) {
    // Past the size reserved up front, a block's passes took exactly the room they filled, so the
    // throwaway pass of an empty block after them copied the whole list to grow it. The circuit
    // is the one before; the lists hold no more than the text's ops and the throwaway passes'.
    std::string text = "REPEAT 1100000 {\n  H 0\n}\n";
    for (int i = 0; i < 3; ++i) text += "REPEAT 0 {\n  H 0\n  M 0\n}\n";
    text += "M 1\nDETECTOR rec[-1]\n";
    expect_built_alike(text);
    const std::size_t bound = 1100000 + 3 * 2 + 1;
    for (const bool streamed : {false, true}) {
        SCOPED_TRACE(streamed ? "read and built at once" : "read, then built");
        const auto built = streamed ? read_and_build_detector_circuit(text) : testing::read_then_build(text);
        ASSERT_TRUE(built);
        EXPECT_EQ(built->ops.size(), 1100001u);
        EXPECT_LE(built->ops.capacity(), bound);
        EXPECT_LE(built->op_tags.capacity(), bound);
    }
}

}  // namespace
}  // namespace vop::detector
