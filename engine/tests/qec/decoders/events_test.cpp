/*
 * Checks the decoding of single shots across the decoders: a list of fired detectors goes in, and
 * a mask of predicted observables, a JSON detail or an error comes out. The caller passes a
 * UnionFindWorkspace whichever decoder is used, and several tests reuse one across shots and after
 * errors to show that nothing carries over. Small hand-written models pin exact details and
 * messages, while memory circuits compare decoders with each other or with the mechanisms that
 * made the shot.
 */
#include "qec/decoders/events.hpp"

#include <gtest/gtest.h>

#include "qec/decoders/decoder_test_support.hpp"
#include "sim/detector/sampler.hpp"

namespace vop::qec {
namespace {

using testing::built_decoder;
using testing::model_text;

// DetailMembersByDecoder pairs this list by index with its table of member names, so a change of
// order here must be made there too.
const std::vector<std::string> all_decoders{"matching", "correlated", "union_find", "bp_osd", "window"};

// Each call has its own workspace, so the result cannot depend on an earlier shot.
DecodedShot decoded(const Decoder& d, const std::vector<std::uint32_t>& fired) {
    UnionFindWorkspace w;
    auto shot = decode_events(d, fired, w);
    if (!shot) {
        ADD_FAILURE() << shot.error();
        return {};
    }
    return std::move(*shot);
}

// Names come in the order the JSON object keeps, which is insertion order, so the tests fix the
// order of the members as well as their presence.
std::vector<std::string> member_names(const Json& detail) {
    std::vector<std::string> names;
    for (auto it = detail.begin(); it != detail.end(); ++it) names.push_back(it.key());
    return names;
}

TEST(DecodeEvents, DetailMembersByDecoder) {
    const auto model = model_text("detector(0, 0) D0\ndetector(0, 1) D1\nerror(0.1) D0 D1 L0\nerror(0.01) D1\n");
    const std::vector<std::vector<std::string>> members{
        {}, {"first_pass", "reweighted", "second_taken", "cost"}, {}, {"converged", "iterations"}, {"windows"}};
    for (std::size_t i = 0; i < all_decoders.size(); ++i) {
        const Decoder d = built_decoder(all_decoders[i], model);
        for (const std::vector<std::uint32_t>& fired : {std::vector<std::uint32_t>{}, {0}, {0, 1}}) {
            const DecodedShot shot = decoded(d, fired);
            EXPECT_EQ(member_names(shot.detail), members[i]) << all_decoders[i];
            // D0 has no boundary edge of its own, so when it fires alone the correction runs D0-D1
            // and then D1 to the boundary, crossing L0. When both fire, the D0-D1 edge explains
            // them alone, again with L0.
            EXPECT_EQ(shot.predicted, fired.empty() ? 0u : 1u) << all_decoders[i] << " " << fired.size();
        }
    }
    const DecodedShot none = decoded(built_decoder("correlated", model), {});
    // Without a second pass there are no costs to compare, so the pair is present but holds nulls.
    EXPECT_EQ(none.detail.dump(), R"({"first_pass":[],"reweighted":0,"second_taken":false,"cost":[null,null]})");
    EXPECT_EQ(decoded(built_decoder("bp_osd", model), {}).detail.dump(), R"({"converged":true,"iterations":1})");
    // One window covers both rounds. It applied 2 edges for 1 fired detector: D0-D1 and D1 to the
    // boundary.
    EXPECT_EQ(decoded(built_decoder("window", model), {0}).detail.dump(),
              R"({"windows":[{"first":0,"end":2,"committed":2,"fired":1,"applied":2}]})");
    EXPECT_EQ(decoded(built_decoder("matching", model), {}).detail.dump(), "{}");
}

// D0 is declared but no mechanism touches it, so no correction can explain it when it fires.
TEST(DecodeEvents, Unmatchable) {
    const auto model = model_text("detector(0) D0\ndetector(0) D1\nerror(0.1) D1\n");
    UnionFindWorkspace w;
    for (const char* name : {"matching", "correlated", "union_find", "window"}) {
        auto shot = decode_events(built_decoder(name, model), {0}, w);
        ASSERT_FALSE(shot.ok()) << name;
        EXPECT_EQ(shot.error(), "the detectors cannot be matched (Unmatchable) [J009]") << name;
        // The workspace stays usable.
        EXPECT_TRUE(decode_events(built_decoder(name, model), {1}, w).ok()) << name;
    }
    // bp_osd returns a shot even when no combination of columns can explain what fired, so success
    // here does not mean that the syndrome was matched.
    EXPECT_TRUE(decode_events(built_decoder("bp_osd", model), {0}, w).ok());
    EXPECT_EQ(decode_events(built_decoder("matching", model), {2}, w).error(), "detector 2 is not below 2 [J009]");
}

TEST(DecodeEvents, MechanismsThatNeverHappen) {
    // "error(0) D0 D1" gives no edge, no correlated mechanism and no column.
    const auto model = model_text("detector(0) D0\ndetector(0) D1\nerror(0) D0 D1 L0\nerror(0.1) D0\n");
    for (const std::string& name : all_decoders) {
        // The mechanism that carries L0 has probability 0, so D0 has to reach the boundary over
        // its own edge, which flips no observable.
        EXPECT_EQ(decoded(built_decoder(name, model), {0}).predicted, 0u) << name;
    }
    UnionFindWorkspace w;
    // D1 appears just in the mechanism with probability 0, so it has no edge left, and D0's edge
    // to the boundary cannot help it.
    EXPECT_EQ(decode_events(built_decoder("matching", model), {0, 1}, w).error(),
              "the detectors cannot be matched (Unmatchable) [J009]");
}

TEST(DecodeEvents, SingleMechanismsPredictTheirOwnObservables) {
    // Windows of 1 + 3 = 4 rounds. The distance 3 circuit has 4 rounds of detectors and fits in
    // one window, while distance 5 has 6 and needs three, starting at rounds 0, 1 and 2, so
    // corrections also cross window borders.
    const Json whole{{"window", {{"commit", 1}, {"buffer", 3}}}};
    for (std::uint32_t d : {3u, 5u}) {
        const auto model = testing::memory_model(d, d, 0.001);
        for (const std::string name : {"matching", "correlated", "window"}) {
            const Decoder decoder = built_decoder(name, model, name == "window" ? whole : Json::object());
            UnionFindWorkspace w;
            // Mismatches are counted, so a failure gives one total per decoder and distance
            // instead of a line for each mechanism.
            std::size_t wrong = 0;
            for (const detector::ErrorMechanism& m : model.mechanisms) {
                auto shot = decode_events(decoder, m.detectors, w);
                ASSERT_TRUE(shot.ok()) << name;
                if (shot->predicted != m.observables) ++wrong;
            }
            EXPECT_EQ(wrong, 0u) << name << " d " << d << " of " << model.mechanisms.size();
        }
    }
}

TEST(DecodeEvents, OneWindowOverEveryRoundIsMatching) {
    const auto circuit = testing::memory_circuit(3, 3, 0.01);
    const auto model = detector::detector_error_model(circuit);
    ASSERT_TRUE(model.ok());
    const Decoder matching = built_decoder("matching", *model);
    // A commit of 100 is far beyond the circuit's 4 rounds of detectors, so a single window holds
    // the whole model and commits all of it, which leaves it the same problem as plain matching.
    const Decoder window = built_decoder("window", *model, Json{{"window", {{"commit", 100}}}});
    ASSERT_EQ(std::get<WindowDecoder>(window).windows.size(), 1u);
    const detector::FrameSample sample = detector::frame_sample(circuit, 10000, 5);
    UnionFindWorkspace w;
    std::uint64_t differ = 0, fired_shots = 0;
    for (std::uint64_t s = 0; s < sample.shots; ++s) {
        const auto fired = detector::shot_detectors(sample, s);
        if (!fired.empty()) ++fired_shots;
        auto a = predict_events(matching, fired, w);
        auto b = predict_events(window, fired, w);
        ASSERT_TRUE(a.ok() && b.ok());
        if (*a != *b) ++differ;
    }
    EXPECT_EQ(differ, 0u);
    // Shots in which nothing fired agree trivially, so enough of the others are required for the
    // comparison to mean something.
    EXPECT_GT(fired_shots, 1000u);
}

TEST(DecodeEvents, SameShotSameAnswer) {
    const auto model = testing::memory_model(3, 3, 0.01);
    for (const std::string name : {"union_find", "correlated"}) {
        const Decoder d = built_decoder(name, model);
        UnionFindWorkspace shared;
        const std::vector<std::uint32_t> a{1, 4, 9}, b{0, 2, 3, 7, 11, 15};
        auto first = decode_events(d, a, shared);
        // A different shot runs between the two decodes of a, so any state it left in the shared
        // workspace would show up in the second answer.
        ASSERT_TRUE(decode_events(d, b, shared).ok());
        auto again = decode_events(d, a, shared);
        ASSERT_TRUE(first.ok() && again.ok());
        EXPECT_EQ(first->predicted, again->predicted);
        EXPECT_EQ(first->detail, again->detail);
    }
}

TEST(DecodeEvents, MaskBits) {
    EXPECT_EQ(mask_bits(0), (std::vector<std::uint32_t>{}));
    EXPECT_EQ(mask_bits(0b1011), (std::vector<std::uint32_t>{0, 1, 3}));
    // The top bit checks that the scan covers all 64 positions; one that stopped at 32 would
    // return nothing here.
    EXPECT_EQ(mask_bits(std::uint64_t{1} << 63), (std::vector<std::uint32_t>{63}));
}

}  // namespace
}  // namespace vop::qec
