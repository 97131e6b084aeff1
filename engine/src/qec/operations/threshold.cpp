/*
 * Turns a study request into failure counts for each pair of distance and physical rate, and those
 * counts into a JSON answer. threshold_study has the request read and checked, then takes one of
 * two paths: circuit_level prepares every circuit and decoder before it samples, while
 * code_capacity flips data qubits itself and tests what the correction leaves behind. Both return
 * points distance by distance, with rates in request order, and seed each point from its distance,
 * the study's seed and its rate. The fit and the distance comparison work from those points alone.
 */
#include "qec/operations/threshold.hpp"

#include <cmath>
#include <optional>

#include "core/saturating.hpp"
#include "core/splitmix.hpp"
#include "qec/code_decoders/colour.hpp"
#include "qec/code_decoders/union_find.hpp"
#include "qec/codes/named.hpp"
#include "qec/decoders/events.hpp"
#include "qec/operations/sampling.hpp"
#include "qec/operations/threshold_fit.hpp"
#include "catalog/run_method.hpp"
#include "sim/detector/error_model.hpp"
#include "sim/detector/memory_circuit.hpp"
#include "sim/detector/sampler.hpp"
#include "sim/detector/text_circuit.hpp"
#include "sim/detector/unroll.hpp"

namespace vop::qec {

namespace {

const char* const circuit_noise =
    "circuit level: depolarizing noise after every gate and on idle data, flips after resets and before measurements, "
    "all at p";
const char* const capacity_noise = "code capacity: independent X flips on the data at p, perfect syndromes";
const char* const reading_text =
    "rate is the logical failures per shot over its standard error; where every larger distance fails less, the "
    "physical rate is below this decoder's threshold for the code (within the shots' noise)";

const char* const not_a_study =
    "give the study as an object: {} runs the default one, and \"family\", \"distances\", \"p\", \"shots\", "
    "\"seed\", \"decoder\" and \"rounds\" change it";

// A request after defaults and checks. The rates have no default here because theirs depends on
// the family, which read_study has to learn first.
struct Study {
    std::string family = "surface";
    std::vector<std::uint64_t> distances{3, 5, 7};
    std::vector<double> rates;
    std::uint64_t shots = 10000;
    std::uint64_t seed = 1;
};

// JSON has no number for NaN or infinity, so such a value is written as null.
Json finite_or_null(double value) { return std::isfinite(value) ? Json(value) : Json(nullptr); }

// The seed offset of a rate: floor(p * 1000000) as an unsigned 64-bit number.
std::uint64_t rate_offset(double p) { return static_cast<std::uint64_t>(p * 1000000.0); }

// Starts from the defaults in Study, overwrites what the request gives, then checks the totals. A
// null list counts as absent, and a family that is not text leaves "surface" in place. The
// family's name is checked last, so a message about the lists or the shots comes before one about
// the family.
Result<Study> read_study(const Json& request) {
    // A list, a number or a text is no study: running the default one in its place answers a
    // question nobody asked. Null stands for no request at all.
    if (!request.is_object() && !request.is_null()) return fail(qec_message(not_a_study));
    Study study;
    const Json empty = Json::object();
    const Json& r = request.is_object() ? request : empty;
    if (const auto it = r.find("family"); it != r.end() && it->is_string()) study.family = it->get<std::string>();
    if (const auto it = r.find("distances"); it != r.end() && !it->is_null()) {
        if (!it->is_array()) return fail(qec_message("\"distances\" is a list"));
        study.distances.clear();
        for (const Json& element : *it) {
            const auto d = run::whole_number(element);
            if (!d) return fail(qec_message("\"distances\" holds whole numbers"));
            study.distances.push_back(*d);
        }
    }
    // This has to come after the family is read and before "p" is, since a given list replaces
    // these defaults.
    study.rates = study.family == "surface" ? std::vector<double>{0.002, 0.004, 0.006}
                                            : std::vector<double>{0.02, 0.05, 0.08};
    if (const auto it = r.find("p"); it != r.end() && !it->is_null()) {
        if (!it->is_array()) return fail(qec_message("\"p\" is a list"));
        study.rates.clear();
        for (const Json& element : *it) {
            // An element that is not a number becomes -1 so that get is not called on it. The
            // range test is written as a negated "inside" test, which also refuses NaN.
            const double p = element.is_number() ? element.get<double>() : -1.0;
            if (!element.is_number() || !(p >= 0.0 && p <= 0.5)) return fail(qec_message("\"p\" holds rates from 0 to 0.5"));
            study.rates.push_back(p);
        }
    }
    if (const auto shots = run::integer_option(r, "shots")) study.shots = *shots;
    if (const auto seed = run::integer_option(r, "seed")) study.seed = *seed;
    // Repeated distances or rates count each time. The default surface study has 3 x 3 = 9 points,
    // so 90000 shots at 10000 each.
    const std::uint64_t points = study.distances.size() * study.rates.size();
    if (points < 1 || points > max_threshold_points) {
        return fail(qec_message(std::to_string(points) + " points; a threshold measures 1 to 40"));
    }
    // Dividing first keeps a huge shot count from wrapping the product below. With 40 points,
    // 50000 shots pass (2000000 / 50000 = 40), while 50001 give 39 and are refused. The test for
    // zero shots guards the division.
    const bool overflow = study.shots != 0 && points > max_threshold_shots / study.shots;
    if (study.shots < 1 || overflow || study.shots * points > max_threshold_shots) {
        return fail(qec_message(std::to_string(study.shots) + " shots at each of " + std::to_string(points) +
                                " points; at most 2000000 in all"));
    }
    if (study.family != "surface" && study.family != "surface_capacity" && study.family != "toric" &&
        study.family != "color") {
        return fail(qec_message("threshold family " + study.family +
                                ": surface (circuit level), or color, toric or surface_capacity (code capacity)"));
    }
    return study;
}

// The rounds and the rate per round are written only at circuit level; a code capacity point has a
// single perfect syndrome. Shots are at least 1 by read_study, so the divisions are defined.
Json point_record(const ThresholdPoint& point, bool circuit_level) {
    Json out = Json::object();
    out["distance"] = point.distance;
    out["p"] = point.p;
    if (circuit_level) out["rounds"] = point.rounds;
    out["shots"] = point.shots;
    out["failures"] = point.failures;
    const double rate = static_cast<double>(point.failures) / static_cast<double>(point.shots);
    out["rate"] = finite_or_null(rate);
    // The binomial standard error: 100 failures in 10000 shots give a rate of 0.01 and an error of
    // sqrt(0.99 * 0.01 / 10000), about 0.000995.
    out["stderr"] = finite_or_null(std::sqrt((1.0 - rate) * rate / static_cast<double>(point.shots)));
    if (circuit_level) out["per_round"] = finite_or_null(per_round_rate(point));
    return out;
}

// One point made ready to sample. It owns its circuit and decoder, because the text and the model
// they came from are gone by the time its shots are drawn.
struct CircuitPoint {
    ThresholdPoint point;
    detector::DetectorCircuit circuit;
    Decoder decoder;
    std::uint64_t seed = 0;
};

// Works in two passes: the first builds every point and adds up its memory, the second draws the
// shots. A refused distance, a decoder that cannot be built or a study too large for its job bytes
// therefore ends the call before any shot is spent.
Result<std::vector<ThresholdPoint>> circuit_level(const Study& study, const Json& request, const QecBounds& bounds) {
    const Json* name_member = request.is_object() && request.contains("decoder") ? &request["decoder"] : nullptr;
    const std::string name = name_member && name_member->is_string() ? name_member->get<std::string>() : "matching";
    const Json empty = Json::object();
    std::vector<CircuitPoint> prepared;
    // Grows by each point's circuit and decoder and never shrinks, since all of them live until
    // the second pass is over.
    std::uint64_t held = 0;  // what the points prepared so far hold, all at once
    for (const std::uint64_t d : study.distances) {
        if (d < 3 || d > 11 || d % 2 == 0) return fail(qec_message("surface: an odd distance from 3 to 11"));
        // Without "rounds" a distance runs as many rounds as its own size, so 5 runs 5. A given
        // value applies to every distance and is clamped rather than refused: 0 becomes 1 and 80
        // becomes 50.
        std::uint64_t rounds = run::integer_option(request.is_object() ? request : empty, "rounds").value_or(d);
        rounds = std::clamp<std::uint64_t>(rounds, 1, 50);
        // The rate's offset is added below: distance 3, seed 1 and p = 0.002 give 3000 + 1 + 2000
        // = 5001. Changing this formula changes the shots of every study.
        const std::uint64_t base = d * 1000 + study.seed;
        for (const double p : study.rates) {
            auto text = detector::memory_circuit_text(static_cast<std::uint32_t>(d), static_cast<std::uint32_t>(rounds), p);
            if (!text) return fail(qec_message(text.error()));
            auto circuit = detector::read_and_build_detector_circuit(*text, bounds.job_bytes);
            if (!circuit) return fail(qec_message(detector::fmt_circuit_error(circuit.error())));
            auto model = detector::detector_error_model(*circuit);
            if (!model) return fail(qec_message(detector::fmt_circuit_error(model.error())));
            // Building circuits and models can take a while before the first shot, so the stop is
            // looked at here too.
            if (bounds.stopped()) return fail(cancelled_message);
            // The model goes once its decoder is built; the circuit and the decoder stay.
            const std::uint64_t kept = sat_add(detector::circuit_bytes(*circuit), decoder_bytes(name, *model));
            const std::string points = "the circuits and decoders of its first " +
                                       std::to_string(prepared.size() + 1) + " of " +
                                       std::to_string(study.distances.size() * study.rates.size()) + " points";
            // While its shots are drawn, a point's sampler is held beside every point's decoder.
            const std::uint64_t passing = std::max(model_bytes(*model), detector::frame_sampler_bytes(*circuit));
            // Model and sampler are never alive together: the model ends with this loop pass, and
            // sampling starts after the loop. So only the larger of the two is added to what
            // stays. The saturating sums stay at the maximum instead of wrapping to a small number
            // that would pass the check.
            if (auto fits = check_job_bytes("threshold study (" + points + ")",
                                            sat_add(sat_add(held, kept), passing), bounds.job_bytes,
                                            "give fewer or smaller distances, fewer rates or fewer rounds");
                !fits) {
                return fail(fits.error());
            }
            held = sat_add(held, kept);
            auto decoder = build_decoder(name, *model, request);
            if (!decoder) return fail(decoder.error());
            const ThresholdPoint point{p, study.shots, 0, static_cast<std::uint32_t>(d), static_cast<std::uint32_t>(rounds)};
            // The circuit is moved, so nothing after this line may read it. The failures start at
            // 0 and are filled in by the second pass.
            prepared.push_back({point, std::move(*circuit), std::move(*decoder), base + rate_offset(p)});
        }
    }
    std::vector<ThresholdPoint> out;
    // One point is sampled at a time, which is why the memory check allows for a single sampler.
    // An error or a stop at any point drops the counts of the points before it.
    for (CircuitPoint& at : prepared) {
        auto failures = count_failures(at.circuit, study.shots, at.seed, at.decoder, bounds);
        if (!failures) return fail(failures.error());
        at.point.failures = *failures;
        out.push_back(at.point);
    }
    return out;
}

// Whether the residual error ^ correction is a product of stabilisers.
bool harmless(const Code& code, const Bits& error, const Bits& correction) {
    // Flips that agree cancel, so the residual is where the two differ: an error on 1 and 4 with a
    // correction on 4 and 6 leaves 1 and 6. A residual outside the row space of the stabilisers
    // counts as a logical failure, even when the correction explains the syndrome.
    Support residual;
    for (std::uint64_t q = 0; q < code.n; ++q) {
        if (error[q] != correction[q]) residual.push_back(q);
    }
    return in_row_space(code.stab_echelon, residual);
}

// Each shot flips the data qubits, takes the syndrome from the code's checks, decodes it and asks
// harmless about the result. No measurement is noisy, so every point has one round.
Result<std::vector<ThresholdPoint>> code_capacity(const Study& study, const QecBounds& bounds) {
    // The family name becomes a code name for parse_code: surface_capacity at distance 5 is
    // "surface:5", and color at 3 is "color:3".
    const std::string prefix = study.family == "surface_capacity" ? "surface:" : study.family + ":";
    std::vector<NamedCode> codes;
    // All codes are parsed before the first shot, so a distance that parse_code refuses costs no
    // sampling. The codes stay in the order of the distances, and the loop below relies on that
    // when it uses one index for both.
    for (const std::uint64_t d : study.distances) {
        auto named = parse_code(Json(prefix + std::to_string(d)));
        if (!named) return fail(named.error());
        codes.push_back(std::move(*named));
    }
    std::vector<ThresholdPoint> out;
    for (std::size_t c = 0; c < codes.size(); ++c) {
        const NamedCode& named = codes[c];
        const Code& code = named.code;
        const std::uint64_t d = study.distances[c];
        for (const double p : study.rates) {
            const std::uint64_t base = d * 1000 + study.seed + rate_offset(p);
            ThresholdPoint point{p, study.shots, 0, static_cast<std::uint32_t>(d), 1};
            Bits error(code.n, 0);
            if (named.colour) {
                const double clipped = std::min(std::max(p, 0.0), 1.0);
                // The rate as a threshold on 32 random bits: p = 0.5 gives 2147483648, so half of
                // the values fall below it. At p = 0 nothing is below 0 and no qubit flips.
                const auto T = static_cast<std::uint64_t>(clipped * 4294967296.0);
                // One random stream runs through all shots of the point, so a shot depends on how
                // many numbers the earlier ones drew. Shots cannot be skipped or reordered here
                // without changing the result.
                std::uint64_t state = base ^ 0xC01012C0DE5EED00ull;
                for (std::uint64_t t = 0; t < study.shots; ++t) {
                    if (bounds.stopped()) return fail(cancelled_message);
                    for (std::uint64_t q = 0; q < code.n; ++q) error[q] = (splitmix64_next(state) >> 32) < T ? 1 : 0;
                    const auto decoded = decode_color(*named.colour, syndrome_of(code.checks, error));
                    // A decoder that gives no correction counts as a failed shot and does not end
                    // the study.
                    if (!decoded || !harmless(code, error, decoded->correction)) ++point.failures;
                }
            } else {
                // Here the threshold is on 12 random bits, so the rate is rounded down to a
                // multiple of 1/4096: p = 0.05 gives 204.8, cut to 204, an effective rate of about
                // 0.0498.
                const auto T = static_cast<std::uint64_t>(p * 4096.0);
                for (std::uint64_t t = 0; t < study.shots; ++t) {
                    if (bounds.stopped()) return fail(cancelled_message);
                    // Unlike the colour branch, every shot starts its own stream from its index,
                    // so a shot's error does not depend on the shots before it.
                    std::uint64_t state = (base + t) * 0xFB04E8828C6A2F61ull + 1;
                    for (std::uint64_t q = 0; q < code.n; ++q) error[q] = (splitmix64_next(state) >> 52) < T ? 1 : 0;
                    const auto correction = decode_code_union_find(code, syndrome_of(code.checks, error));
                    if (!correction || !harmless(code, error, *correction)) ++point.failures;
                }
            }
            out.push_back(point);
        }
    }
    return out;
}

}  // namespace

// Only "surface" takes the circuit path. Any error from reading or sampling is passed on as it is,
// and no partial answer is returned.
Result<Json> threshold_study(const Json& request, const QecBounds& bounds) {
    auto study = read_study(request);
    if (!study) return fail(study.error());
    const bool circuit = study->family == "surface";
    auto points = circuit ? circuit_level(*study, request, bounds) : code_capacity(*study, bounds);
    if (!points) return fail(points.error());
    Json result = Json::object();
    result["family"] = study->family;
    if (circuit) {
        // This repeats the choice made in circuit_level, where a missing or non-text decoder means
        // "matching". The two must stay alike, or the answer would name a decoder that did not
        // run.
        const Json* name = request.contains("decoder") ? &request["decoder"] : nullptr;
        result["decoder"] = name && name->is_string() ? name->get<std::string>() : "matching";
    } else {
        result["decoder"] = study->family == "color" ? "color" : "union_find";
    }
    result["noise"] = circuit ? circuit_noise : capacity_noise;
    result["seed"] = study->seed;
    Json records = Json::array();
    for (const ThresholdPoint& point : *points) records.push_back(point_record(point, circuit));
    result["points"] = records;
    result["fit"] = nullptr;
    // The law is stated per round, so it is fitted to circuit-level points only. "fit" stays null
    // when fit_threshold_law has nothing to give, for instance when no shot failed.
    if (circuit) {
        if (const auto fit = fit_threshold_law(*points)) {
            Json record = Json::object();
            record["model"] = "P(d) = a·(p/p*)^((d+1)/2) per round";
            record["prefactor"] = finite_or_null(fit->prefactor);
            record["threshold"] = finite_or_null(fit->threshold);
            result["fit"] = std::move(record);
        }
    }
    Json below = Json::array();
    for (const double p : study->rates) {
        std::vector<double> rates;
        for (const ThresholdPoint& point : *points) {
            // Comparing doubles for equality works because each point carries an unchanged copy of
            // a rate from this same list.
            if (point.p == p) rates.push_back(static_cast<double>(point.failures) / static_cast<double>(point.shots));
        }
        bool helps = true;
        // Neighbouring distances are compared in the study's order, and only a rise clears the
        // flag: 0.03, 0.01, 0.01 keeps it, while 0.01, 0.02 does not.
        for (std::size_t i = 0; i + 1 < rates.size(); ++i) helps = helps && !(rates[i] < rates[i + 1]);
        Json record = Json::object();
        record["p"] = p;
        record["distance_helps"] = helps;
        below.push_back(std::move(record));
    }
    result["below_threshold"] = std::move(below);
    result["reading"] = reading_text;
    return result;
}

}  // namespace vop::qec
