/*
 * Sends JSON requests through decode_op and pins its answers, the exact text of its refusals and
 * the order in which its checks apply. A request names a source (code, memory, circuit or model)
 * and either one shot of fired detectors or a number of shots to sample. Sampled runs are compared
 * with a whole sample decoded shot by shot. The later tests hold the operation to its limits: a
 * byte budget, a work budget, a stop callback and a cap on the process's memory.
 */
#include "qec/operations/decode.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "qec/decoders/decoder_test_support.hpp"
#include "qec/decoders/events.hpp"
#include "qec/operations/bounds.hpp"
#include "qec/operations/sampling.hpp"
#include "sim/detector/sampler.hpp"
#include "test_support.hpp"

namespace vop::qec {
namespace {

Json decode_decoded(const Json& request) {
    auto result = decode_op(request);
    if (!result) {
        ADD_FAILURE() << result.error();
        return nullptr;
    }
    return *result;
}

// An accepted request gives the empty string, so comparing with an expected text also fails when
// nothing was refused.
std::string refusal(const Json& request) {
    auto result = decode_op(request);
    return result ? "" : result.error();
}

const std::string no_source =
    "give \"code\" (with \"syndrome\" or \"error\"), or \"memory\", \"circuit\" or \"model\" (with \"detectors\" or "
    "\"shots\") [J009]";
const std::string memory_range = "memory: a distance from 2 to 11, rounds from 1 to 50, and p from 0 to 0.5 [J009]";
const std::string no_shot = "give \"detectors\" (the fired ones) or \"shots\" (to sample and decode) [J009]";

TEST(DecodeOp, Sources) {
    EXPECT_EQ(refusal(Json::object()), no_source);
    // A request that is no object, a circuit that is not text and a null memory each count as
    // giving no source.
    EXPECT_EQ(refusal(Json::array()), no_source);
    EXPECT_EQ(refusal(Json{{"circuit", 5}}), no_source);
    EXPECT_EQ(refusal(Json{{"memory", nullptr}, {"detectors", Json::array()}}), no_source);

    const Json sampled = decode_decoded(Json{{"memory", true}, {"shots", 1000}});
    ASSERT_TRUE(sampled.is_object());
    std::vector<std::string> keys;
    for (auto it = sampled.begin(); it != sampled.end(); ++it) keys.push_back(it.key());
    // The order of the keys is checked too, and it is not alphabetical, so the answer must keep
    // them as inserted.
    EXPECT_EQ(keys, (std::vector<std::string>{"decoder", "detectors", "observables", "mechanisms", "shots", "seed",
                                              "failures", "rate", "stderr"}));
    EXPECT_EQ(sampled["decoder"], "matching");
    EXPECT_EQ(sampled["shots"], 1000);
    EXPECT_EQ(sampled["seed"], 1);
    EXPECT_EQ(sampled["rate"].get<double>(), sampled["failures"].get<double>() / 1000);
    EXPECT_EQ(sampled["detectors"], testing::memory_model(3, 3, 0.001).detectors);

    // Rounds default to the distance after it defaults; the call fails only after the build.
    EXPECT_EQ(refusal(Json{{"memory", {{"distance", 5}}}}), no_shot);
    // An empty list is a real shot in which nothing fired, unlike a missing one, so the answer
    // comes back and shows the model's size.
    EXPECT_EQ(decode_decoded(Json{{"memory", {{"distance", 5}}}, {"detectors", Json::array()}})["detectors"],
              testing::memory_model(5, 5, 0.001).detectors);
    EXPECT_EQ(decode_decoded(Json{{"memory", {{"distance", 5.0}}}, {"detectors", Json::array()}})["detectors"],
              testing::memory_model(3, 3, 0.001).detectors);
    // Values outside either end of the ranges. 4294967298 is 2^32 + 2, which would pass as
    // distance 2 if it were cut to 32 bits before the range check.
    for (const Json& memory : {Json{{"distance", 12}}, Json{{"p", 0.6}}, Json{{"distance", 1}}, Json{{"rounds", 51}},
                               Json{{"rounds", 0}}, Json{{"p", -0.01}}, Json{{"distance", 4294967298ull}}}) {
        EXPECT_EQ(refusal(Json{{"memory", memory}, {"shots", 1}}), memory_range) << memory.dump();
    }
    // "code" wins over "memory"; a circuit that is not text gives way to "model".
    EXPECT_EQ(decode_decoded(Json{{"code", "surface:3"}, {"memory", true}, {"error", {4}}})["decoder"], "matching");
    EXPECT_EQ(decode_decoded(Json{{"circuit", 3}, {"model", "error(0.1) D0\n"}, {"detectors", {0}}})["mechanisms"], 1);
}

TEST(DecodeOp, OneShot) {
    // Detector 4 given twice stays fired: the list is sorted and repeats are dropped, not
    // cancelled in pairs.
    const Json shot = decode_decoded(Json{{"memory", Json::object()}, {"detectors", {4, 1, 4}}});
    EXPECT_EQ(shot["fired"], Json({1, 4}));
    const Json none = decode_decoded(Json{{"memory", Json::object()}, {"detectors", Json::array()}});
    EXPECT_EQ(none["fired"], Json::array());
    EXPECT_EQ(none["predicted"], Json::array());
    EXPECT_EQ(none["detail"], Json::object());
    // Indices start at 0, so the detector count itself is the first one refused.
    const std::uint32_t D = testing::memory_model(3, 3, 0.001).detectors;
    EXPECT_EQ(refusal(Json{{"memory", true}, {"detectors", {D}}}),
              "\"detectors\": " + std::to_string(D) + " is not below " + std::to_string(D) + " [J009]");
    EXPECT_EQ(refusal(Json{{"memory", true}, {"detectors", "1"}}), "\"detectors\" is a list of indices [J009]");
    EXPECT_EQ(refusal(Json{{"memory", true}, {"detectors", {1.5}}}), "\"detectors\" holds whole numbers [J009]");
    // An isolated fired detector.
    EXPECT_EQ(refusal(Json{{"model", "detector D0\nerror(0.1) D1\n"}, {"detectors", {0}}}),
              "the detectors cannot be matched (Unmatchable) [J009]");
    // One mechanism fires three detectors, which a matching graph refuses as a hyperedge, so
    // bp_osd is named. The prediction lists observable indices, here 0 for L0, and is not a mask.
    const Json bp = decode_decoded(Json{{"model", "error(0.1) D0 D1 D2 L0\n"}, {"decoder", "bp_osd"}, {"detectors", {0, 1, 2}}});
    EXPECT_EQ(bp["predicted"], Json({0}));
    EXPECT_EQ(bp["detail"], Json({{"converged", true}, {"iterations", 1}}));
}

TEST(DecodeOp, ModelsAndCircuits) {
    const Json merged = decode_decoded(Json{{"model", "error(0.1) D0\nerror(0.1) D0\n"}, {"detectors", {0}}});
    EXPECT_EQ(merged["mechanisms"], 1);
    EXPECT_EQ(merged["detectors"], 1);
    EXPECT_EQ(merged["observables"], 0);
    EXPECT_EQ(refusal(Json{{"model", "error(0.1) D0 ^ ^ D1\n"}, {"detectors", Json::array()}}),
              "model: line 1: a part between '^' separators is empty [J009]");
    EXPECT_EQ(refusal(Json{{"model", "error(0.1) D0\n"}, {"shots", 10}}),
              "sampling needs a circuit (\"memory\" or \"circuit\"); a model alone says how faults happen, not which "
              "did [J009]");
    // The range of shots is checked before the need for a circuit: the same model with 10 shots
    // gets the other refusal.
    EXPECT_EQ(refusal(Json{{"model", "error(0.1) D0\n"}, {"shots", 0}}), "\"shots\" is from 1 to 2000000 [J009]");
    EXPECT_EQ(refusal(Json{{"memory", true}, {"shots", 2000001}}), "\"shots\" is from 1 to 2000000 [J009]");
    EXPECT_EQ(refusal(Json{{"memory", true}, {"shots", "5"}}), "\"shots\" is from 1 to 2000000 [J009]");
    EXPECT_EQ(refusal(Json{{"memory", Json::object()}, {"shots", 10}, {"decoder", "colour"}}),
              "decoder colour: at circuit level the decoders are matching, correlated, union_find, bp_osd and window "
              "[J009]");
    EXPECT_EQ(refusal(Json{{"circuit", "R 0\nFOO 0\n"}, {"shots", 1}}),
              "circuit: line 2: unsupported instruction 'FOO' [J009]");
    // The H makes the measured bit random, so the detector has no fixed value. The comparison
    // covers the first 60 characters of the text.
    EXPECT_EQ(refusal(Json{{"circuit", "R 0\nH 0\nM 0\nDETECTOR rec[-1]\n"}, {"shots", 1}}).substr(0, 60),
              "circuit: a detector or observable is not deterministic (it a");
    // The single fault flips the detector and the observable together, so a fired detector gives
    // the observable away and no shot fails, although about one in five has the fault.
    const Json circuit = decode_decoded(Json{{"circuit", "R 0\nX_ERROR(0.2) 0\nM 0\nDETECTOR rec[-1]\nOBSERVABLE_INCLUDE(0) "
                                                 "rec[-1]\n"},
                                      {"shots", 2000},
                                      {"seed", 3}});
    EXPECT_EQ(circuit["failures"], 0);
    EXPECT_EQ(circuit["seed"], 3);
}

TEST(DecodeOp, SeedsAndDecoders) {
    const Json request{{"memory", {{"distance", 3}, {"p", 0.01}}}, {"shots", 3000}, {"seed", 17}};
    const Json a = decode_decoded(request), b = decode_decoded(request);
    EXPECT_EQ(a["failures"], b["failures"]);
    EXPECT_GT(a["failures"].get<std::uint64_t>(), 0u);
    for (const char* name : {"correlated", "union_find", "bp_osd", "window"}) {
        Json with = request;
        with["decoder"] = name;
        const Json answer = decode_decoded(with);
        EXPECT_EQ(answer["decoder"], name);
        // The same shots: no decoder fails more than three times as often as matching here.
        EXPECT_LT(answer["failures"].get<std::uint64_t>(), 3 * a["failures"].get<std::uint64_t>() + 10) << name;
    }
}

TEST(DecodeOp, BlocksGiveTheSampleShotForShot) {
    for (const auto& [d, p] : std::vector<std::pair<std::uint32_t, double>>{{3, 0.01}, {5, 0.005}}) {
        const auto circuit = testing::memory_circuit(d, d, p);
        const std::uint64_t shots = 1300;
        const detector::FrameSample whole = detector::frame_sample(circuit, shots, 9);
        std::uint64_t seen = 0;
        sample_shot_blocks(circuit, shots, 9, [&](const ShotBlock& block) {
            // Blocks must come in order and without gaps. Shot i of a block is shot seen + i of
            // the whole sample, so seen grows only after the block has been compared.
            EXPECT_EQ(block.first, seen);
            for (std::uint64_t i = 0; i < block.count; ++i) {
                EXPECT_EQ(block.fired[i], detector::shot_detectors(whole, seen + i));
                EXPECT_EQ(block.observables[i], detector::shot_observables(whole, seen + i));
            }
            seen += block.count;
            return true;
        });
        EXPECT_EQ(seen, shots);
        // And the failures of the operation equal those of decoding the whole sample.
        const auto model = detector::detector_error_model(circuit);
        const Decoder decoder = testing::built_decoder("matching", *model);
        UnionFindWorkspace w;
        std::uint64_t failures = 0;
        for (std::uint64_t s = 0; s < shots; ++s) {
            // A shot fails when the predicted observable mask differs from the sampled one in at
            // least one bit.
            if (*predict_events(decoder, detector::shot_detectors(whole, s), w) != detector::shot_observables(whole, s)) {
                ++failures;
            }
        }
        // Rounds are left out and default to the distance, so this is the same circuit as
        // memory_circuit(d, d, p), and seed 9 gives the same shots.
        const Json answer =
            decode_decoded(Json{{"memory", {{"distance", d}, {"p", p}}}, {"shots", shots}, {"seed", 9}});
        EXPECT_EQ(answer["failures"], failures);
    }
}

// The fractions, negative numbers and wrong types listed here get the same text as numbers out of
// range; they do not fall back to the defaults.
TEST(DecodeOp, MemoryValuesThatNameNoCountAreRefused) {
    for (const Json& memory : {Json{{"distance", 3.5}}, Json{{"distance", -2}}, Json{{"distance", "5"}},
                               Json{{"distance", true}}, Json{{"distance", {5}}}, Json{{"rounds", 2.5}},
                               Json{{"rounds", -1.0}}, Json{{"p", "0.01"}}, Json{{"p", false}}}) {
        EXPECT_EQ(refusal(Json{{"memory", memory}, {"shots", 1}}), memory_range) << memory.dump();
    }
    // Null is no value at all: the defaults apply.
    EXPECT_EQ(decode_decoded(Json{{"memory", {{"distance", nullptr}, {"rounds", nullptr}, {"p", nullptr}}},
                           {"detectors", Json::array()}})["detectors"],
              testing::memory_model(3, 3, 0.001).detectors);
}

// "{what}: about {bytes} bytes, ..." read back to its figure.
std::uint64_t figure_of(const std::string& message) {
    // The search text is 8 characters long, so at + 8 is the first digit, and stoull stops at the
    // space behind the figure. A message without it gives 0, which fails the lower bound in the
    // test that uses this.
    const std::size_t at = message.find(": about ");
    return at == std::string::npos ? 0 : std::stoull(message.substr(at + 8));
}

TEST(DecodeOp, HeldToTheJobBytesBeforeTheDecoderIsBuilt) {
    const Json request{{"memory", {{"distance", 5}, {"p", 0.01}}}, {"decoder", "bp_osd"}, {"shots", 10}};
    // A budget the circuit alone fits.
    const auto circuit = testing::memory_circuit(5, 5, 0.01);
    const auto model = detector::detector_error_model(circuit);
    ASSERT_TRUE(model);
    // The first budget equals the circuit's own bytes, so reading the circuit fits and the refusal
    // comes from the whole sum. The figure in that refusal then serves as the next budget.
    const std::uint64_t circuit_only = detector::circuit_bytes(circuit);
    const std::string refused = decode_op(request, QecBounds{circuit_only, {}}).error();
    // rfind with position 0 finds the text at the very start or not at all, so this checks a
    // prefix.
    EXPECT_EQ(refused.rfind("decode (its circuit, model, decoder and sampler): about ", 0), 0u) << refused;
    EXPECT_TRUE(refused.ends_with(" bytes, and a job here takes at most " + std::to_string(circuit_only) +
                                  "; give a smaller circuit or model, or fewer rounds [J009]"))
        << refused;
    // The figure holds at least the circuit's operations and the model's mechanisms, and what it
    // names is what the budget is held to.
    const std::uint64_t bytes = figure_of(refused);
    EXPECT_GE(bytes, circuit.ops.size() * sizeof(detector::FrameOp) +
                         model->mechanisms.size() * sizeof(detector::ErrorMechanism));
    // The limit is inclusive: a budget one byte short is refused, and one of exactly the figure
    // passes.
    EXPECT_FALSE(decode_op(request, QecBounds{bytes - 1, {}}));
    const auto fits = decode_op(request, QecBounds{bytes, {}});
    ASSERT_TRUE(fits) << fits.error();
    EXPECT_EQ((*fits)["failures"], decode_decoded(request)["failures"]);
    // A circuit or a model too large for the budget is refused while it is read, before it is whole.
    EXPECT_EQ(decode_op(Json{{"circuit", "R 0\nREPEAT 100000 {\nM 0\nDETECTOR rec[-1]\n}"}, {"shots", 1}},
                        QecBounds{1 << 20, {}})
                  .error(),
              "circuit: line 2: the circuit unrolls to more than 1048576 bytes, the most a job here takes; give fewer "
              "passes or a smaller circuit [J009]");
    EXPECT_EQ(decode_op(Json{{"model", "repeat 100000 {\nerror(0.1) D0\nshift_detectors 1\n}"}, {"detectors", {0}}},
                        QecBounds{1 << 20, {}})
                  .error()
                  .substr(0, 65),
              "model: line 2: the error mechanisms read so far take more than 10");
    // The sampler holds a block of frames, records and detector rows.
    EXPECT_GE(detector::frame_sampler_bytes(circuit),
              (2 * circuit.qubits + circuit.measurements + circuit.detectors.size()) * 8 * sizeof(std::uint64_t));
    // The dense elimination of one bp_osd shot grows with detectors times mechanisms.
    EXPECT_GE(decoder_bytes("bp_osd", *model), model->detectors * ((model->mechanisms.size() + 63) / 64) * 8);
}

// Sampled shots are planned against the decode's work budget before the decoder is built.
TEST(DecodeOp, ShotsPastTheWorkBudgetAreRefusedBeforeTheDecoderIsBuilt) {
    // 2000000 is the largest number of shots accepted, so the range check passes and the planned
    // work is what refuses the request.
    const Json huge{{"memory", {{"distance", 11}, {"rounds", 50}, {"p", 0.3}}}, {"shots", 2000000}, {"decoder", "bp_osd"}};
    const std::string refused = refusal(huge);
    EXPECT_EQ(refused.rfind("decode: 2000000 shots with the bp_osd decoder on this model (", 0), 0u) << refused;
    EXPECT_TRUE(refused.ends_with(" steps of work, and a decode takes at most 200000000000; ask for fewer shots, fewer "
                                  "rounds or a lower p, or another decoder [J009]"))
        << refused;
    // Union-find's steps weigh as their time does: the shots that matching's figure would admit
    // on this model are past the limit for it.
    const Json dense{{"memory", {{"distance", 11}, {"rounds", 50}, {"p", 0.3}}}, {"shots", 118850}, {"decoder", "union_find"}};
    EXPECT_EQ(refusal(dense).rfind("decode: 118850 shots with the union_find decoder on this model (", 0), 0u)
        << refusal(dense);
    // The figure named is the planned work, and it grows with the shots and the decoder's cost.
    const auto circuit = testing::memory_circuit(3, 3, 0.01);
    const auto model = detector::detector_error_model(circuit);
    ASSERT_TRUE(model);
    EXPECT_LT(decode_work("bp_osd", *model, 1000), decode_work("bp_osd", *model, 2000));
    EXPECT_LT(decode_work("union_find", *model, 1000), decode_work("bp_osd", *model, 1000));
    // An unknown name plans no work, so it does not trip the work limit and is refused by its
    // name, as checked further down.
    EXPECT_EQ(decode_work("colour", *model, 1000), 0u);
    // A bp_osd shot costs at least its belief propagation over every Tanner edge.
    std::uint64_t edges = 0;
    // One edge for each pair of a mechanism and a detector it flips; two steps per edge is the
    // floor for one shot.
    for (const auto& m : model->mechanisms) edges += m.detectors.size();
    EXPECT_GE(decode_work("bp_osd", *model, 1), edges * 2);
    // A modest decode still answers, and the other refusals keep their order.
    const Json modest{{"memory", {{"distance", 3}, {"p", 0.01}}}, {"shots", 2000}, {"decoder", "bp_osd"}};
    EXPECT_EQ(decode_decoded(modest)["shots"], 2000);
    // This request is past the work limit as well, so it shows that the decoder's name is checked
    // first.
    Json unknown = huge;
    unknown["decoder"] = "colour";
    EXPECT_EQ(refusal(unknown).rfind("decoder colour: ", 0), 0u) << refusal(unknown);
    Json too_many = modest;
    too_many["shots"] = 2000001;
    EXPECT_EQ(refusal(too_many), "\"shots\" is from 1 to 2000000 [J009]");
}

TEST(DecodeOp, AStopAskedForEndsTheShotsCancelled) {
    const Json request{{"memory", {{"distance", 5}, {"p", 0.01}}}, {"shots", 100000}};
    std::uint64_t asked = 0;
    // The byte budget is set to the largest value, so it does not get in the way of the stop. The
    // callback counts through a reference and says stop on call 500.
    const QecBounds stop_at_500{~std::uint64_t{0}, [&asked] { return ++asked >= 500; }};
    const auto stopped = decode_op(request, stop_at_500);
    ASSERT_FALSE(stopped);
    EXPECT_EQ(stopped.error(), "cancelled");
    // Asked before each shot, and never again once it said stop.
    EXPECT_EQ(asked, 500u);
    // A stop nobody asks for changes nothing.
    const Json small{{"memory", {{"distance", 3}, {"p", 0.01}}}, {"shots", 3000}, {"seed", 4}};
    asked = 0;
    const auto whole = decode_op(small, QecBounds{~std::uint64_t{0}, [&asked] { return ++asked > 100000; }});
    ASSERT_TRUE(whole) << whole.error();
    EXPECT_EQ(*whole, decode_decoded(small));
    // At least once for each of the 3000 shots; the test leaves room for further calls.
    EXPECT_GE(asked, 3000u);
}

// 100,000 detectors over 100,000 shots: the whole sample is 1.25 GB, a block 6.4 MB. Decoding
// must stream the blocks, so it answers under a cap far below the whole sample.
void long_circuit_under_a_cap() {
    // 512 MiB, while the whole sample at one bit per detector and shot is 100,000 x 100,000 / 8
    // bytes = 1.25 GB. The cap comes before the decode so that its allocations fall under it.
    vop_test::cap_address_space(std::uint64_t{512} << 20);
    // There is no noise and the qubit is reset, so no detector fires and 0 failures is the one
    // right answer.
    const Json request{{"circuit", "R 0\nREPEAT 100000 {\n M 0\n DETECTOR rec[-1]\n}"}, {"shots", 100000}};
    auto answer = decode_op(request);
    if (!answer) {
        std::fprintf(stderr, "%s\n", answer.error().c_str());
        std::exit(1);
    }
    // stderr is the stream that EXPECT_EXIT matches against its pattern.
    std::fprintf(stderr, "decoded %s failures\n", (*answer)["failures"].dump().c_str());
    std::exit(0);
}

TEST(DecodeOp, ASampleLargerThanMemoryIsDecodedBlockByBlock) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's shadow memory cannot live under the memory cap this test sets";
#endif
    // The function runs in a child process, so its memory cap and its exit leave the other tests
    // alone.
    EXPECT_EXIT(long_circuit_under_a_cap(), ::testing::ExitedWithCode(0), "^decoded 0 failures\n$");
}

}  // namespace
}  // namespace vop::qec
