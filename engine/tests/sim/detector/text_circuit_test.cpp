// A circuit built straight from its text is the circuit the two steps (the text's tree read
// whole, then built) give, whole, and an error is theirs to the letter: errors of reading after
// errors of building (the whole text is read first), blocks left open or closed twice, nesting
// and work limits, the job's bytes, the correlated errors' carrier past the qubits a circuit
// holds, tags, coordinates shifted at the top level and in blocks, white space past ASCII.
#include <string>

#include <gtest/gtest.h>

#include "sim/detector/detector_test_support.hpp"
#include "sim/detector/memory_circuit.hpp"
#include "sim/detector/text_circuit.hpp"
#include "sim/detector/unroll.hpp"

namespace vop::detector {
namespace {

// The circuit's bytes when both ways built it, else 0.
std::uint64_t expect_text_circuit_alike(const std::string& text, std::uint64_t job_bytes = ~std::uint64_t{0}) {
    SCOPED_TRACE(text.substr(0, 200));
    const auto streamed = read_and_build_detector_circuit(text, job_bytes);
    const auto two_steps = testing::read_then_build(text, job_bytes);
    EXPECT_EQ(bool(streamed), bool(two_steps));
    if (!streamed || !two_steps) {
        if (!streamed && !two_steps) {
            EXPECT_EQ(fmt_circuit_error(streamed.error()), fmt_circuit_error(two_steps.error()));
        }
        return 0;
    }
    EXPECT_TRUE(*streamed == *two_steps);
    EXPECT_EQ(streamed->ops.size(), two_steps->ops.size());
    EXPECT_EQ(streamed->op_tags, two_steps->op_tags);
    EXPECT_EQ(streamed->detector_coords, two_steps->detector_coords);
    return circuit_bytes(*two_steps);
}

std::string text_circuit_nested(int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += "REPEAT 1 {\n";
    text += "H 0\n";
    for (int i = 0; i < depth; ++i) text += "}\n";
    return text;
}

TEST(DetectorTextCircuit, GivesTheCircuitOrTheErrorOfTheTwoSteps) {
    std::vector<std::string> cases = {
        "",
        "# only a comment\n\n",
        "H 0\nM 0\nDETECTOR rec[-1]\n",
        // Tags (one again), coordinates of qubits with a tag, shifts at the top level and in a block.
        "QUBIT_COORDS[q](1, 2) 0\nH[t1] 0\nX_ERROR[t2](0.1) 1\nH[t1] 2\nM 0 1 2\nSHIFT_COORDS(1, 2)\n"
        "DETECTOR(0.5, 1) rec[-1] rec[-2]\nREPEAT 3 {\n  M[t3] 0\n  SHIFT_COORDS(0, 0.25, 4)\n  DETECTOR(1, 1, 1) rec[-1]\n}\n"
        "OBSERVABLE_INCLUDE(0) rec[-1] Z2\nOBSERVABLE_INCLUDE(3) X1\n",
        // Empty and one-pass blocks, nested blocks, a zero-count block between lines.
        "R 0 1\nREPEAT 0 {\n  M 1\n  DETECTOR rec[-1]\n}\nREPEAT 1 {\n  CX 0 1\n}\nREPEAT 2 {\n  MR(0.01) 0\n"
        "  REPEAT 3 {\n    M 1\n    DETECTOR rec[-1] rec[-2]\n  }\n}\nM 0\n",
        // Correlated errors at the top level and only in a block.
        "E(0.1) X0 Y1\nM 0 1\nDETECTOR rec[-1]\n",
        "H 0\nREPEAT 2 {\n  CORRELATED_ERROR(0.2) Z0 X2\n  M 2\n}\n",
        // The carrier past the qubits a circuit holds, at the top level and in a block.
        "E(0.1) X16777215\n",
        "REPEAT 2 {\n  E(0.1) X16777215\n}\n",
        // White space past ASCII between targets, a combiner, PAULI_CHANNEL_1 and DEPOLARIZE.
        "CX 0\u2003 1\u00a02 3\nPAULI_CHANNEL_1(0.1, 0.05, 0) 0 1\nDEPOLARIZE1(0.01) 2\nDEPOLARIZE2(0.02) 0 3\n",
        "X_ERROR(0.1) 0*1\n",
        // Errors of reading after an error of building: the reading's, as the whole text is read first.
        "M 0\nDETECTOR rec[-5]\nH 0 (\n",
        "M 0\nDETECTOR rec[-5]\nREPEAT 2 {\nH 0\n",
        "CX 0 0\nFOO 1\n",
        // Errors of building alone, at the top level and in blocks.
        "M 0\nDETECTOR rec[-2]\n",
        "REPEAT 2 {\n  DETECTOR rec[-1]\n}\n",
        "FOO 1\n",
        "CX 0 0\n",
        "X_ERROR(1.5) 0\n",
        "OBSERVABLE_INCLUDE(64) rec[-1]\n",
        // Blocks closed twice, left open, badly headed; REPEAT taking arguments.
        "}\nH 0\n",
        "REPEAT 2 {\nH 0\n}\n}\n",
        "REPEAT 2 {\nH 0\n",
        "REPEAT x {\nH 0\n}\n",
        "REPEAT(1) 2 {\nH 0\n}\n",
        "REPEAT 2\nH 0\n}\n",
        // The work limit, crossed in one block; nesting at the limit and past it.
        "H 1\nREPEAT 100000000 {\n  H 0\n}\n",
        text_circuit_nested(32),
        text_circuit_nested(33),
    };
    for (const auto& [d, rounds] : {std::pair{3u, 1u}, std::pair{3u, 4u}, std::pair{5u, 2u}, std::pair{5u, 5u}}) {
        cases.push_back(*memory_circuit_text(d, rounds, 0.001));
    }
    for (const std::string& text : cases) expect_text_circuit_alike(text);
}

TEST(DetectorTextCircuit, MeetsTheJobsBytesAsTheTwoSteps) {
    const std::string texts[] = {
        *memory_circuit_text(3, 3, 0.001),
        "H 0 1 2 3\nREPEAT 5 {\n  M 0\n  DETECTOR(1) rec[-1]\n}\nM 1\nOBSERVABLE_INCLUDE(0) rec[-1]\n",
    };
    for (const std::string& text : texts) {
        const std::uint64_t bytes = expect_text_circuit_alike(text);
        ASSERT_GT(bytes, 0u);
        for (const std::uint64_t limit : {bytes - 1, bytes, bytes + 1, bytes / 2, std::uint64_t{0}}) {
            SCOPED_TRACE(limit);
            expect_text_circuit_alike(text, limit);
        }
    }
}

}  // namespace
}  // namespace vop::detector
