// Golden digests of the detector sampler's bits and of the detector error model of the rotated
// surface memory experiments (uniform noise 0.001, as many rounds as the distance).
#include <gtest/gtest.h>

#include "golden_support.hpp"
#include "sim/detector/detector_test_support.hpp"
#include "sim/detector/error_model.hpp"
#include "sim/detector/error_model_json.hpp"
#include "sim/detector/frame_kernels/kernels.hpp"
#include "sim/detector/memory_circuit.hpp"
#include "sim/detector/sampler.hpp"

namespace vop::detector {
namespace {

// The second argument is the number of rounds, so the circuit grows with distance in space and
// time alike: distance 7 means 7 rounds.
DetectorCircuit memory(std::uint32_t d) { return testing::built(*memory_circuit_text(d, d, 0.001)); }

// The shape is hashed first and then the raw words, so this digest also pins the storage layout.
// Reordering or padding the bit rows differently would change it even if every shot fired the same
// detectors.
std::string sample_digest(const FrameSample& s) {
    vop_test::GoldenDigest g;
    g.u64(s.shots);
    g.u64(s.detectors);
    g.u64(s.observables);
    g.u64(s.words);
    g.words(s.detector_bits);
    g.words(s.observable_bits);
    return g.hex();
}

// Each list of varying length is preceded by its size, which keeps the boundaries between lists in
// the digest. The order of the mechanisms counts too: the same set listed in another order gives
// another digest.
std::string model_digest(const DetectorErrorModel& m) {
    vop_test::GoldenDigest g;
    g.u64(m.detectors);
    g.u64(m.observables);
    g.u64(m.detector_coords.size());
    for (const auto& coords : m.detector_coords) {
        g.u64(coords.size());
        for (double c : coords) g.f64(c);
    }
    g.u64(m.mechanisms.size());
    for (const ErrorMechanism& e : m.mechanisms) {
        g.ids(e.detectors);
        g.u64(e.observables);
        g.f64(e.probability);
        // The 1 or 0 ahead of the text keeps a missing tag apart from a tag that is present but
        // empty.
        g.u64(e.tag ? 1 : 0);
        if (e.tag) g.text(*e.tag);
        g.u64(e.parts.size());
        for (const MechanismPart& p : e.parts) {
            g.ids(p.detectors);
            g.u64(p.observables);
        }
    }
    return g.hex();
}

struct SampleCase {
    std::uint32_t distance;
    std::uint64_t seed;
    const char* digest;
};

// Each kernel set this processor runs, then the one the processor's report chose.
template <class F>
void under_every_kernel_set(F&& check) {
    for (const kernels::FrameKernels* set : kernels::available_frame_kernels()) {
        kernels::force_frame_kernels(set);
        SCOPED_TRACE(set->name);
        // An ASSERT that fails inside the callable returns from the callable alone, so the
        // remaining sets still run and the reset after the loop is still reached. An exception
        // would skip that reset.
        check();
    }
    kernels::force_frame_kernels(nullptr);
}

// One digest per case serves every kernel set, so a set may differ in speed but not in a single
// bit. The 10000 shots fill 156 words of 64 and leave 16 shots over, which brings a partial word
// into the test.
TEST(DetectorGolden, SamplesKeepTheirBits) {
    const SampleCase cases[] = {
        {3, 1, "a2bbc7b28b28e4595f79b9fe5bb751af94606f61600c3dca0662b372c6a91023"},
        {3, 2, "c5cb0c9f7d97bf2014e606526a93c0c8f4c8efdf88c1ac923fc45a266476bda4"},
        {5, 1, "e4a5752f990865c565f031b0f80759a0d3e989176b41bc83d5e99f9d4cc1d8f2"},
        {5, 2, "3a518a8c7a1309a0736fb18f185bc80de201932a0f9f4bcd481ed7dcc63530d6"},
        {7, 1, "7580f45c7b17854296cfaba231e5916e6be19402db856748af26c4d80b9715b5"},
        {7, 2, "69a2cf8e38ae4093412615fef58cf774b4406bee20b28aae5dc5bfc527b392de"},
    };
    under_every_kernel_set([&] {
        for (const SampleCase& c : cases) {
            const FrameSample s = frame_sample(memory(c.distance), 10000, c.seed);
            EXPECT_EQ(sample_digest(s), c.digest) << "d = " << c.distance << ", seed " << c.seed;
        }
    });
}

// The model as `detector_bench model` writes it, in nlohmann's compact dump.
std::string model_text_digest(const DetectorCircuit& circuit, const DetectorErrorModel& model) {
    using Json = nlohmann::ordered_json;
    // ordered_json keeps keys in the order they are inserted, so the order of the fields below is
    // part of the digest. Sorting or moving them changes the text.
    Json mechanisms = Json::array();
    for (const ErrorMechanism& m : model.mechanisms) {
        // A mechanism's parts are not written here, and neither are the detector coordinates.
        // Those are pinned by model_digest only, so the two digests complement each other.
        mechanisms.push_back(Json{{"detectors", m.detectors},
                                  {"observables", m.observables},
                                  {"probability", m.probability},
                                  {"tag", m.tag ? Json(*m.tag) : Json(nullptr)}});
    }
    const Json doc = {{"qubits", circuit.qubits},
                      {"measurements", circuit.measurements},
                      {"detectors", model.detectors},
                      {"observables", model.observables},
                      {"mechanisms", std::move(mechanisms)}};
    return vop_test::digest_hex(vop::blake3(std::string_view(doc.dump())));
}

// How often each detector fired and each observable flipped, as `detector_bench sample` answers.
std::string counts_digest(const FrameSample& s) {
    vop_test::GoldenDigest g;
    g.u64(s.shots);
    g.words(fired_counts(s.detector_bits, s.detectors, s.words));
    g.words(fired_counts(s.observable_bits, s.observables, s.words));
    return g.hex();
}

// The golden digest fixes the counts taken from the kept sample, and the comparison then ties the
// streaming path to the same numbers. Both calls need the same circuit, shot count and seed for
// that to hold.
TEST(DetectorGolden, FiringCountsAtDistanceSeventeen) {
    const FrameSample s = frame_sample(memory(17), 100000, 1);
    EXPECT_EQ(counts_digest(s), "0b0c4df5a1101f1ded1399c2c340ab1665d4760171313cebae482a420ab6de10");
    // The same counts streamed, the shots never kept.
    const FiringCounts streamed = frame_firing_counts(memory(17), 100000, 1);
    EXPECT_EQ(streamed.detectors, fired_counts(s.detector_bits, s.detectors, s.words));
    EXPECT_EQ(streamed.observables, fired_counts(s.observable_bits, s.observables, s.words));
}

struct ModelCase {
    std::uint32_t distance;
    std::size_t mechanisms;
    const char* digest;
    const char* text_digest;
};

TEST(DetectorGolden, ModelsKeepTheirMechanisms) {
    const ModelCase cases[] = {
        {3, 219, "0ffebc62b2cc7d529aee9ed49a19b8ed3266e0b626bda53b11e3ef277d8603dd",
         "60e0908a810dd2fbafb6d27a9b1de23b4cd6dd58694345295eec09719ee271e0"},
        {5, 1677, "892a8357ba3e2639cc628ed582135ef95f7d83943c38f77542caf20640cd9a12",
         "baa6b38cd1c6471999e96540adefe31244037af44f3089fba1f08976f9e0cade"},
        {7, 5471, "e9de48d97ad7d4e358fc2683900506260df6b6f9e9b89254425c6ac7281b3c68",
         "c7c83c706e083c4b845f0e821d5e4327f100e6a42963b5eceb51cbd63b869306"},
    };
    for (const ModelCase& c : cases) {
        const DetectorCircuit circuit = memory(c.distance);
        auto model = detector_error_model(circuit);
        // This has to be an ASSERT, since the lines after it dereference the model; an EXPECT
        // would carry on into a result that holds an error.
        ASSERT_TRUE(model) << fmt_circuit_error(model.error());
        EXPECT_EQ(model->mechanisms.size(), c.mechanisms) << "d = " << c.distance;
        EXPECT_EQ(model_digest(*model), c.digest) << "d = " << c.distance;
        EXPECT_EQ(model_text_digest(circuit, *model), c.text_digest) << "d = " << c.distance;
        // The flat model written by the engine's writer: the same text.
        auto flat = flat_detector_error_model(circuit);
        ASSERT_TRUE(flat);
        const std::string text = detector_model_document(circuit, *flat);
        // The expected digest is the one used for the nlohmann dump above, so the writer must
        // match that dump byte for byte, down to key order, spacing and the way numbers are
        // printed.
        EXPECT_EQ(vop_test::digest_hex(vop::blake3(std::string_view(text))), c.text_digest) << "d = " << c.distance;
    }
}

}  // namespace
}  // namespace vop::detector
