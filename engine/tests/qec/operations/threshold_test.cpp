/*
 * Runs threshold_study on JSON requests and pins what comes back: member order, defaults, exact
 * refusal texts, cancellation, the byte budget and failure counts. Two helpers unwrap the result,
 * one for requests that should succeed and one for requests that should be refused, so most tests
 * are a call and a comparison. The circuit-level family and the code-capacity families give points
 * with different members and different default rates, so they are tested apart. One test repeats
 * the sampling by hand with the same generator and decoder, which makes a change of seeding or
 * draw order show up as a different failure count.
 */
#include "qec/operations/threshold.hpp"

#include <gtest/gtest.h>

#include "core/splitmix.hpp"
#include "qec/code_decoders/union_find.hpp"
#include "qec/codes/named.hpp"
#include "sim/detector/memory_circuit.hpp"
#include "sim/detector/unroll.hpp"

namespace vop::qec {
namespace {

// The fatal ASSERT macros need a function returning void, so this one records the error with
// ADD_FAILURE and hands the caller a null value.
Json studied(const Json& request) {
    auto result = threshold_study(request);
    if (!result) {
        ADD_FAILURE() << result.error();
        return nullptr;
    }
    return *result;
}

// An accepted request gives the empty string, so comparing with a message also fails when no
// refusal came.
std::string threshold_refusal(const Json& request) {
    auto result = threshold_study(request);
    return result ? "" : result.error();
}

// Names come out in iteration order, so a comparison pins the order as well as the set. The
// expected lists are not alphabetical: Json has to keep insertion order for them to match.
std::vector<std::string> keys(const Json& object) {
    std::vector<std::string> out;
    for (auto it = object.begin(); it != object.end(); ++it) out.push_back(it.key());
    return out;
}

TEST(ThresholdStudy, CircuitLevelDefaults) {
    // Only the shot count is given; the distances, rates, seed, decoder and rounds checked below
    // are defaults.
    const Json answer = studied(Json{{"shots", 40}});
    EXPECT_EQ(keys(answer), (std::vector<std::string>{"family", "decoder", "noise", "seed", "points", "fit",
                                                      "below_threshold", "reading"}));
    EXPECT_EQ(answer["family"], "surface");
    EXPECT_EQ(answer["decoder"], "matching");
    EXPECT_EQ(answer["seed"], 1);
    EXPECT_EQ(answer["noise"],
              "circuit level: depolarizing noise after every gate and on idle data, flips after resets and before "
              "measurements, all at p");
    ASSERT_EQ(answer["points"].size(), 9u);
    const std::vector<double> rates{0.002, 0.004, 0.006};
    // Points run through the distances first and the rates within each: i / 3 picks the distance,
    // i % 3 the rate. For i = 5 that is distance 3 + 2 * 1 = 5 at rates[2] = 0.006.
    for (std::size_t i = 0; i < 9; ++i) {
        const Json& point = answer["points"][i];
        EXPECT_EQ(keys(point), (std::vector<std::string>{"distance", "p", "rounds", "shots", "failures", "rate",
                                                         "stderr", "per_round"}));
        EXPECT_EQ(point["distance"], 3 + 2 * (i / 3));
        // Without "rounds" in the request, each point runs as many rounds as its distance.
        EXPECT_EQ(point["rounds"], 3 + 2 * (i / 3));
        EXPECT_EQ(point["p"], rates[i % 3]);
        EXPECT_EQ(point["shots"], 40);
    }
    // One entry for each rate, not for each point, since the verdict compares the distances at a
    // fixed rate.
    ASSERT_EQ(answer["below_threshold"].size(), 3u);
    EXPECT_EQ(keys(answer["below_threshold"][0]), (std::vector<std::string>{"p", "distance_helps"}));
    EXPECT_EQ(answer["below_threshold"][2]["p"], 0.006);
    EXPECT_EQ(answer["reading"],
              "rate is the logical failures per shot over its standard error; where every larger distance fails less, "
              "the physical rate is below this decoder's threshold for the code (within the shots' noise)");
    // The same request gives the same answer.
    EXPECT_EQ(studied(Json{{"shots", 40}}), answer);
}

TEST(ThresholdStudy, CircuitLevelFitAndRounds) {
    // A fit needs failures at two distances or more, so the rates are high enough for 600 shots to
    // see some at both 3 and 5.
    const Json answer =
        studied(Json{{"distances", {3, 5}}, {"p", {0.01, 0.02}}, {"shots", 600}, {"rounds", 2}, {"decoder", "union_find"}});
    EXPECT_EQ(answer["decoder"], "union_find");
    // A given number of rounds replaces the default and holds for both distances.
    for (const Json& point : answer["points"]) EXPECT_EQ(point["rounds"], 2);
    ASSERT_TRUE(answer["fit"].is_object());
    EXPECT_EQ(keys(answer["fit"]), (std::vector<std::string>{"model", "prefactor", "threshold"}));
    EXPECT_EQ(answer["fit"]["model"], "P(d) = a·(p/p*)^((d+1)/2) per round");
    EXPECT_GT(answer["fit"]["threshold"].get<double>(), 0.0);
    // An out-of-range number of rounds is not refused but brought to the nearest end of 1 to 50: 0
    // runs as 1 and 80 as 50.
    EXPECT_EQ(studied(Json{{"distances", {3}}, {"p", {0.0}}, {"shots", 1}, {"rounds", 0}})["points"][0]["rounds"], 1);
    EXPECT_EQ(studied(Json{{"distances", {3}}, {"p", {0.0}}, {"shots", 1}, {"rounds", 80}})["points"][0]["rounds"], 50);
    // Failures at one distance only: no fit.
    EXPECT_TRUE(studied(Json{{"distances", {3, 5}}, {"p", {0.0}}, {"shots", 5}})["fit"].is_null());
}

TEST(ThresholdStudy, Refusals) {
    // Messages are compared whole, so their wording is part of the contract. The limits work on
    // products: 5 distances by 9 rates is 45 points, and 300000 shots at 9 points is 2700000 in
    // all. The count 2^62 times 9 does not fit in 64 bits, and must still be refused with the
    // number as given. A float such as 5.0 is not a whole number here, and when both lists are
    // malformed the distances are reported first.
    const std::vector<std::pair<Json, std::string>> cases{
        {Json{{"family", "Surface"}},
         "threshold family Surface: surface (circuit level), or color, toric or surface_capacity (code capacity) [J009]"},
        {Json{{"distances", {3, 5, 7, 9, 11}}, {"p", {0.001, 0.002, 0.003, 0.004, 0.005, 0.006, 0.007, 0.008, 0.009}}},
         "45 points; a threshold measures 1 to 40 [J009]"},
        {Json{{"distances", Json::array()}}, "0 points; a threshold measures 1 to 40 [J009]"},
        {Json{{"shots", 300000}}, "300000 shots at each of 9 points; at most 2000000 in all [J009]"},
        {Json{{"shots", 0}}, "0 shots at each of 9 points; at most 2000000 in all [J009]"},
        {Json{{"shots", 4611686018427387904ull}}, "4611686018427387904 shots at each of 9 points; at most 2000000 in all [J009]"},
        {Json{{"distances", {3, 13}}, {"shots", 1}}, "surface: an odd distance from 3 to 11 [J009]"},
        {Json{{"distances", {4}}, {"shots", 1}}, "surface: an odd distance from 3 to 11 [J009]"},
        {Json{{"distances", {1}}, {"shots", 1}}, "surface: an odd distance from 3 to 11 [J009]"},
        {Json{{"family", "surface_capacity"}, {"distances", {17}}, {"shots", 1}},
         "surface:17: the rotated surface code takes an odd distance from 3 to 15 [J009]"},
        {Json{{"distances", "3,5"}}, "\"distances\" is a list [J009]"},
        {Json{{"distances", {3, 5.0}}}, "\"distances\" holds whole numbers [J009]"},
        {Json{{"distances", {3, -5}}}, "\"distances\" holds whole numbers [J009]"},
        {Json{{"p", {0.6}}}, "\"p\" holds rates from 0 to 0.5 [J009]"},
        {Json{{"p", {"0.1"}}}, "\"p\" holds rates from 0 to 0.5 [J009]"},
        {Json{{"p", 0.1}}, "\"p\" is a list [J009]"},
        {Json{{"distances", "x"}, {"p", 0.1}}, "\"distances\" is a list [J009]"},
        {Json{{"decoder", "Matching"}, {"shots", 1}},
         "decoder Matching: at circuit level the decoders are matching, correlated, union_find, bp_osd and window "
         "[J009]"},
    };
    // The cases share one assertion, so the dumped request tells which of them failed.
    for (const auto& [request, message] : cases) EXPECT_EQ(threshold_refusal(request), message) << request.dump();
}

TEST(ThresholdStudy, ARequestThatIsNoObjectIsRefused) {
    const std::string message =
        "give the study as an object: {} runs the default one, and \"family\", \"distances\", \"p\", \"shots\", "
        "\"seed\", \"decoder\" and \"rounds\" change it [J009]";
    // The empty array is among the cases because it must not pass for the empty object, which runs
    // the default study.
    for (const Json& request : {Json::array(), Json::array({3, 5}), Json(3), Json("surface"), Json(true)}) {
        EXPECT_EQ(threshold_refusal(request), message) << request.dump();
    }
}

TEST(ThresholdStudy, AStopAskedForEndsTheStudyCancelled) {
    // The three requests cover the circuit-level path and two code-capacity decoders, with enough
    // shots to reach the 300th question.
    for (const Json& request : {Json{{"distances", {3, 5}}, {"p", {0.004}}, {"shots", 20000}},
                                Json{{"family", "toric"}, {"shots", 20000}},
                                Json{{"family", "color"}, {"distances", {3}}, {"shots", 20000}}}) {
        std::uint64_t asked = 0;
        // The byte budget is the largest 64-bit value, so only the callback can end the study. It
        // answers true from its 300th call on.
        const auto stopped = threshold_study(request, QecBounds{~std::uint64_t{0}, [&asked] { return ++asked >= 300; }});
        ASSERT_FALSE(stopped) << request.dump();
        EXPECT_EQ(stopped.error(), "cancelled");
        // Exactly 300 means the study stops at the first true answer and does not ask again.
        EXPECT_EQ(asked, 300u) << request.dump();
    }
}

TEST(ThresholdStudy, HeldToTheJobBytesBeforeEachDecoderIsBuilt) {
    const Json request{{"distances", {3, 5}}, {"p", {0.004, 0.006}}, {"shots", 10}};
    // A budget the first point's circuit alone fits.
    const std::uint64_t circuit_only = detector::circuit_bytes(
        *detector::build_detector_circuit(*detector::read_detector_circuit(*detector::memory_circuit_text(3, 3, 0.004))));
    // The circuit fits this budget exactly, yet the study is refused, because the point's model
    // and decoder count as well.
    const std::string first = threshold_study(request, QecBounds{circuit_only, {}}).error();
    EXPECT_EQ(first.rfind("threshold study (the circuits and decoders of its first 1 of 4 points): about ", 0), 0u)
        << first;
    EXPECT_TRUE(first.ends_with(" bytes, and a job here takes at most " + std::to_string(circuit_only) +
                                "; give fewer or smaller distances, fewer rates or fewer rounds [J009]"))
        << first;
    // A budget that holds the first point's circuit, model and decoder refuses the second,
    // whose own are held beside the first's.
    const auto figure = [](const std::string& message) { return std::stoull(message.substr(message.find(": about ") + 8)); };
    // The figure quoted for the first point becomes the next budget. The text ": about " is 8
    // characters long, and stoull stops at the first character after the digits. A need equal to
    // the budget passes, so the refusal moves on to the second point.
    const std::uint64_t one = figure(first);
    const std::string later = threshold_study(request, QecBounds{one, {}}).error();
    EXPECT_EQ(later.rfind("threshold study (the circuits and decoders of its first 2 of 4 points): about ", 0), 0u)
        << later;
    // The first two points share distance 3 and differ only in rate. A larger figure shows that
    // the need is summed over the points, not taken one at a time.
    EXPECT_GT(figure(later), one);
    const auto whole = threshold_study(request, QecBounds{std::uint64_t{1} << 30, {}});
    ASSERT_TRUE(whole) << whole.error();
    // A budget that is not reached leaves the answer the same as a run without one.
    EXPECT_EQ(*whole, studied(request));
}

TEST(ThresholdStudy, CodeCapacity) {
    const Json toric = studied(Json{{"family", "toric"}, {"shots", 200}});
    EXPECT_EQ(toric["decoder"], "union_find");
    EXPECT_EQ(toric["noise"], "code capacity: independent X flips on the data at p, perfect syndromes");
    EXPECT_TRUE(toric["fit"].is_null());
    ASSERT_EQ(toric["points"].size(), 9u);
    EXPECT_EQ(toric["points"][0]["p"], 0.02);
    EXPECT_EQ(toric["points"][8]["p"], 0.08);
    // Perfect syndromes leave nothing to repeat, so these points carry neither "rounds" nor
    // "per_round".
    EXPECT_EQ(keys(toric["points"][0]),
              (std::vector<std::string>{"distance", "p", "shots", "failures", "rate", "stderr"}));
    EXPECT_EQ(toric["points"][8]["distance"], 7);

    // The default decoder depends on the family: union_find for toric, color for color.
    const Json color = studied(Json{{"family", "color"}, {"distances", {3, 5}}, {"shots", 300}});
    EXPECT_EQ(color["decoder"], "color");

    // Zero rate: no failures, and distance always helps.
    const Json zero = studied(Json{{"family", "surface_capacity"}, {"distances", {3, 13}}, {"p", {0.0}}, {"shots", 20}});
    for (const Json& point : zero["points"]) {
        EXPECT_EQ(point["failures"], 0);
        EXPECT_EQ(point["rate"], 0.0);
        EXPECT_EQ(point["stderr"], 0.0);
    }
    // Both distances tie at rate zero, and a tie counts as help: a larger code must be no worse,
    // not strictly better.
    EXPECT_EQ(zero["below_threshold"][0]["distance_helps"], true);
    // A negative or textual shot count means the default.
    EXPECT_EQ(studied(Json{{"family", "toric"}, {"distances", {2}}, {"p", {0.0}}, {"shots", -5}})["points"][0]["shots"], 10000);
    // Such values fall back to 10000, whereas a count of 0 is taken as given and refused.
    EXPECT_EQ(studied(Json{{"family", "toric"}, {"distances", {2}}, {"p", {0.0}}, {"shots", "many"}})["points"][0]["shots"],
              10000);
}

TEST(ThresholdStudy, CapacitySamplerByHand) {
    // surface:5 at p = 0.05 (T = 204 of 4096), seed 4: every shot drawn and judged here.
    const auto named = parse_code(Json("surface:5"));
    ASSERT_TRUE(named.ok());
    const Code& code = named->code;
    // The base is 5000 + 4 + 50000 = 55004, so the 400 shots start from 55004 to 55403. It must
    // stay in step with the study's own seeding, or the two counts part.
    const std::uint64_t shots = 400, base = 5 * 1000 + 4 + 50000;
    std::uint64_t failures = 0;
    for (std::uint64_t t = 0; t < shots; ++t) {
        // Each shot has its own generator state, made from its number alone, so no shot depends on
        // the draws of another. The product wraps modulo 2^64.
        std::uint64_t state = (base + t) * 0xFB04E8828C6A2F61ull + 1;
        Bits error(code.n, 0);
        // The shift keeps the top 12 bits, a value from 0 to 4095, and 204 of these flip the
        // qubit. The rate 0.05 * 4096 = 204.8 is cut to 204, so the real flip rate is about
        // 0.0498. One draw is spent on each qubit, in index order.
        for (std::uint64_t q = 0; q < code.n; ++q) error[q] = (splitmix64_next(state) >> 52) < 204 ? 1 : 0;
        const auto correction = decode_code_union_find(code, syndrome_of(code.checks, error));
        Support residual;
        for (std::uint64_t q = 0; q < code.n; ++q) {
            // Testing the correction first keeps an empty result from being dereferenced; the
            // residual then takes in every qubit, and the shot counts as failed below.
            if (!correction || error[q] != (*correction)[q]) residual.push_back(q);
        }
        // A residual that is a sum of stabilisers leaves the encoded state alone, so the shot
        // succeeds even when the correction differs from the error.
        if (!correction || !in_row_space(code.stab_echelon, residual)) ++failures;
    }
    const Json answer = studied(Json{{"family", "surface_capacity"}, {"distances", {5}}, {"p", {0.05}}, {"shots", shots},
                                     {"seed", 4}});
    EXPECT_EQ(answer["points"][0]["failures"], failures);
    // Without this, two counts of zero would agree and prove nothing.
    EXPECT_GT(failures, 0u);
}

TEST(ThresholdStudy, DistanceHelpsInRequestOrder) {
    const Json down = studied(Json{{"family", "surface_capacity"}, {"distances", {7, 5, 3}}, {"p", {0.08}}, {"shots", 800}});
    const Json up = studied(Json{{"family", "surface_capacity"}, {"distances", {3, 5, 7}}, {"p", {0.08}}, {"shots", 800}});
    const Json low = studied(Json{{"family", "surface_capacity"}, {"distances", {3, 5, 7}}, {"p", {0.02}}, {"shots", 2000}});
    const auto rate = [](const Json& answer, std::size_t i) { return answer["points"][i]["rate"].get<double>(); };
    // The expected verdict comes from the answer's own rates, so it holds however the samples
    // fall. With one rate, point i is the i-th distance of the request: 7, 5, 3 here, compared in
    // that order and not sorted.
    EXPECT_EQ(down["below_threshold"][0]["distance_helps"], rate(down, 0) >= rate(down, 1) && rate(down, 1) >= rate(down, 2));
    EXPECT_EQ(up["below_threshold"][0]["distance_helps"], rate(up, 0) >= rate(up, 1) && rate(up, 1) >= rate(up, 2));
    // Well below the threshold the larger codes fail less.
    EXPECT_EQ(low["below_threshold"][0]["distance_helps"], true);
    // The strict comparison adds to the verdict above, which a tie would satisfy too.
    EXPECT_GT(low["points"][0]["failures"].get<std::uint64_t>(), low["points"][2]["failures"].get<std::uint64_t>());
}

}  // namespace
}  // namespace vop::qec
