// Samples of a few shots, one partial block, bit for bit: against the sampler as it was (one op
// and one logarithm at a time) under every kernel set, and golden digests of one-shot jobs and
// of the circuit they run, taken before their road was made shorter.
#include <gtest/gtest.h>

#include "baselines/sampler_before.hpp"
#include "golden_support.hpp"
#include "sim/detector/detector_test_support.hpp"
#include "sim/detector/frame_kernels/kernels.hpp"
#include "sim/detector/memory_circuit.hpp"
#include "sim/detector/sampler.hpp"

namespace vop::detector {
namespace {

// The detectors each shot fired, and its observables' flips.
std::string bits_digest(const FrameSample& s) {
    // Shots are hashed one by one as lists of fired detectors, so the digest follows what each
    // shot saw and not how the sample packs its bits into words.
    vop_test::GoldenDigest g;
    for (std::uint64_t shot = 0; shot < s.shots; ++shot) {
        g.ids(shot_detectors(s, shot));
        g.u64(shot_observables(s, shot));
    }
    return g.hex();
}

// Every field of every op, then the tags, the detectors with their coordinates and the
// observables' records.
std::string built_digest(const DetectorCircuit& c) {
    vop_test::GoldenDigest g;
    g.ids(std::vector<std::uint32_t>{c.qubits, c.measurements, static_cast<std::uint32_t>(c.ops.size())});
    for (const FrameOp& op : c.ops) {
        // Four small fields share one 32-bit word: the kind from bit 0, the Pauli from bit 8,
        // z_basis at bit 16 and reset_after at bit 17, so both flags set add 0x30000. The fields
        // stay apart only while kind and pauli each fit in eight bits, and moving a shift changes
        // every golden digest built from ops.
        const std::uint32_t kind = static_cast<std::uint32_t>(op.kind) | static_cast<std::uint32_t>(op.pauli) << 8 |
                                   std::uint32_t{op.z_basis} << 16 | std::uint32_t{op.reset_after} << 17;
        g.ids(std::vector<std::uint32_t>{kind, op.a, op.b, op.record, op.observable});
        g.f64(op.probability);
    }
    g.ids(c.op_tags);
    for (std::size_t d = 0; d < c.detectors.size(); ++d) {
        g.ids(c.detectors[d]);
        // The length goes in before the values. Without it, coordinates {1} and {2, 3} on two
        // neighbouring detectors would put the same numbers in a row as {1, 2} and {3}.
        g.u64(c.detector_coords[d].size());
        for (double v : c.detector_coords[d]) g.f64(v);
    }
    for (const auto& list : c.observables) g.ids(list);
    return g.hex();
}

// Every instruction the builder knows, tags, coordinates, shifts and blocks (one never run).
constexpr const char* every_instruction =
    "QUBIT_COORDS(0, 1) 0\nR 0 1 2 3\nRX 4\nRZ 5\nTICK\nH 0 1\nS 2\nS_DAG 3\nSQRT_X 4\nSQRT_X_DAG 5\n"
    "C_XYZ 0\nC_ZYX 1\nI 2\nX 3\nY 4\nZ 5\nCX 0 1 2 3\nCNOT 4 5\nZCX 1 0\nCZ 0 2\nZCZ 1 3\nSWAP 4 5\n"
    "X_ERROR[a](0.1) 0\nY_ERROR(0.2) 1\nZ_ERROR[b](0.3) 2\nDEPOLARIZE1(0.05) 3 4\nDEPOLARIZE2(0.01) 0 5 1 2\n"
    "PAULI_CHANNEL_1(0.01, 0.02, 0.03) 3\nPAULI_CHANNEL_1(0, 0.2, 0) 4\nE(0.1) X0 Y1 Z2\n"
    "CORRELATED_ERROR[a](0.2) Z3 X4\nREPEAT 3 {\nM(0.01) 0 !1\nMZ 2\nMX 3\nMR 4\nMRZ 5\nMRX 0\n"
    "DETECTOR(1, 2.5, -3) rec[-1] rec[-7]\nSHIFT_COORDS(0, 1)\nOBSERVABLE_INCLUDE(2) rec[-2] X0 Y1 Z2\n"
    "REPEAT 0 {\nH 9\nDETECTOR rec[-1]\n}\n}\nDETECTOR rec[-3]\nOBSERVABLE_INCLUDE(0) rec[-4]\n";

TEST(DetectorGolden, EveryInstructionBuildsAsBefore) {
    const DetectorCircuit circuit = testing::built(every_instruction);
    // The count stands beside the digest so that a failure tells an added or dropped op from one
    // whose fields changed.
    EXPECT_EQ(circuit.ops.size(), 74u);
    EXPECT_EQ(built_digest(circuit), "f21b27d0bdd1a0fe7ef930892b072a7ce4c710c3ddf22c7d26eccb5f22544880");
}

TEST(FrameSamplerFewShots, AgreeWithTheSamplerAsItWas) {
    // The probabilities run from 1e-12, which hardly ever fires, to 0.999, which nearly always
    // does. Records are counted back from the end: rec[-3] and rec[-2] are the M of qubits 0 and 1
    // and rec[-1] is the MX of qubit 2, so each detector watches one measurement and the
    // observable joins qubits 2 and 0.
    const std::string noisy = "R 0 1 2\nX_ERROR(0.9) 0\nZ_ERROR(0.000000000001) 1\nH 1\nDEPOLARIZE1(0.3) 1\n"
                              "DEPOLARIZE2(0.6) 0 2\nY_ERROR(0.5) 2\nCX 0 1\nM(0.2) 0 1\nMX(0.999) 2\n"
                              "DETECTOR rec[-3]\nDETECTOR rec[-2]\nDETECTOR rec[-1]\nOBSERVABLE_INCLUDE(0) rec[-1] rec[-3]\n";
    const DetectorCircuit circuits[] = {
        testing::built(*memory_circuit_text(3, 3, 0.001)),
        testing::built(*memory_circuit_text(5, 2, 0.02)),
        testing::built(*memory_circuit_text(3, 2, 0.3)),
        testing::built(noisy),
    };
    for (const kernels::FrameKernels* set : kernels::available_frame_kernels()) {
        // The forced set is shared state that outlives this loop, hence the reset with nullptr
        // after it; without that, later tests in the same process would run under the last set.
        kernels::force_frame_kernels(set);
        SCOPED_TRACE(set->name);
        for (std::size_t c = 0; c < std::size(circuits); ++c) {
            // The counts sit on both sides of 64 and 512, where a 64-bit word and a group of eight
            // words fill up. For example, 65 shots leave one shot over after a full word, and 1100
            // is two groups of 512 and 76 more.
            for (std::uint64_t shots : {1u, 2u, 7u, 63u, 64u, 65u, 130u, 511u, 512u, 513u, 1100u}) {
                for (std::uint64_t seed : {1u, 9u}) {
                    const FrameSample now = frame_sample(circuits[c], shots, seed);
                    const FrameSample before = bench_baseline::frame_sample_before(circuits[c], shots, seed);
                    // The stored bits are compared whole and not shot by shot, so any bits kept
                    // past the last shot of a partial word have to agree as well.
                    EXPECT_EQ(now.detector_bits, before.detector_bits) << "circuit " << c << ", " << shots << " shots";
                    EXPECT_EQ(now.observable_bits, before.observable_bits) << "circuit " << c << ", " << shots << " shots";
                }
            }
        }
    }
    kernels::force_frame_kernels(nullptr);
}

TEST(DetectorGolden, OneShotJobsKeepTheirBits) {
    // The circuit and sample members hold the expected hex digests. The two cases of distance 17
    // share a circuit digest because the circuit does not depend on the shot count.
    struct Case {
        std::uint32_t distance;
        std::uint64_t shots;
        const char* circuit;
        const char* sample;
    };
    const Case cases[] = {
        {3, 1, "c0321b671fe2ef51267a46cbbd1e0d3bfbb38555d0dda0e606f071f5cabfa275",
         "e572dff82304700b856a555ac3a4558d0df3646a3727816500270a93c66aac1e"},
        {17, 1, "5395565a5c08d8b28c313a99c19839073563acfe7b8afe2dd2490d3efe2a5e67",
         "5a29dd8cbabf44ce9efea63d32fdbcb7cab9e86c10f7c2646c5492abaa927c96"},
        {17, 37, "5395565a5c08d8b28c313a99c19839073563acfe7b8afe2dd2490d3efe2a5e67",
         "d396a1c197ca3a079a9a03f29957884604a3f1ebe019cb3680ebdbad86684f73"},
    };
    for (const Case& c : cases) {
        const DetectorCircuit circuit = testing::built(*memory_circuit_text(c.distance, c.distance, 0.001));
        // The circuit is checked ahead of its sample: if both digests differ, look at the circuit
        // builder first; if only the second does, look at the sampler.
        EXPECT_EQ(built_digest(circuit), c.circuit) << "d = " << c.distance;
        EXPECT_EQ(bits_digest(frame_sample(circuit, c.shots, 1)), c.sample) << "d = " << c.distance;
    }
}

}  // namespace
}  // namespace vop::detector
