/*
 * Answers one decode request given as JSON. It picks a source, derives a detector error model,
 * holds the estimated memory and work against the budgets, builds the named decoder, and then
 * either decodes one listed set of fired detectors or samples shots and counts failures. A request
 * with "code" leaves this path at once for the syndrome decoder. The circuit travels beside the
 * model because sampling needs it, and a source given as model text has none. The first failure
 * ends the call and becomes its answer.
 */
#include "qec/operations/decode.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "qec/code_decoders/syndrome.hpp"
#include "qec/codes/named.hpp"
#include "qec/decoders/events.hpp"
#include "qec/operations/model.hpp"
#include "qec/operations/sampling.hpp"
#include "catalog/run_method.hpp"
#include "core/saturating.hpp"
#include "sim/detector/memory_circuit.hpp"
#include "sim/detector/sampler.hpp"
#include "sim/detector/text_circuit.hpp"
#include "sim/detector/unroll.hpp"

namespace vop::qec {

namespace {

using detector::DetectorCircuit;
using detector::DetectorErrorModel;

const char* const no_source =
    "give \"code\" (with \"syndrome\" or \"error\"), or \"memory\", \"circuit\" or \"model\" (with \"detectors\" or "
    "\"shots\")";

// The member, unless it is absent or null.
const Json* member(const Json& request, const char* name) {
    const auto it = request.find(name);
    if (it == request.end() || it->is_null()) return nullptr;
    return &*it;
}

// What the three circuit-level sources are reduced to. An empty circuit means the request gave
// only a model, which can decode listed detectors but cannot be sampled.
struct Source {
    DetectorErrorModel model;
    std::optional<DetectorCircuit> circuit;
};

// Read, build and derive; the error's text after `prefix`.
Result<Source> from_circuit_text(const std::string& text, const std::string& prefix, std::uint64_t job_bytes) {
    const auto refuse = [&](const detector::CircuitError& e) {
        return fail(qec_message(prefix + detector::fmt_circuit_error(e)));
    };
    auto circuit = detector::read_and_build_detector_circuit(text, job_bytes);
    if (!circuit) return refuse(circuit.error());
    auto model = detector::detector_error_model(*circuit);
    if (!model) return refuse(model.error());
    // The model is derived from the circuit before the circuit is moved out, so both can be handed
    // on without a copy.
    return Source{std::move(*model), std::move(*circuit)};
}

// A "distance" or "rounds" that names no count (3.5, -2, "5", true) would otherwise run as the
// default, a different experiment from the one asked for. A whole value written with a fraction
// (5.0) keeps the default, as it always has.
bool no_count(const Json& memory, const char* name) {
    const Json* value = member(memory, name);
    if (value == nullptr || run::whole_number(*value)) return false;
    if (!value->is_number_float()) return true;
    const double v = value->get<double>();
    // Reached only for floating-point values: 3.5 and -2.0 are refused, 5.0 is let through.
    // Written as a negated test so that NaN is refused as well.
    return !(v >= 0.0 && v == std::floor(v));
}

// Anything but an object, such as true, runs the defaults: distance 3, as many rounds as the
// distance, and p 0.001. The generated text then takes the same path as a circuit the user wrote,
// with no prefix on its errors.
Result<Source> memory_source(const Json& memory, std::uint64_t job_bytes) {
    const char* const out_of_range = "memory: a distance from 2 to 11, rounds from 1 to 50, and p from 0 to 0.5";
    std::uint64_t d = 3;
    std::optional<std::uint64_t> rounds;
    double p = 0.001;
    if (memory.is_object()) {
        const Json* rate = member(memory, "p");
        if (no_count(memory, "distance") || no_count(memory, "rounds") || (rate && !rate->is_number())) {
            return fail(qec_message(out_of_range));
        }
        if (const auto v = run::integer_option(memory, "distance")) d = *v;
        rounds = run::integer_option(memory, "rounds");
        if (const auto v = run::number_option(memory, "p")) p = *v;
    }
    const std::uint64_t r = rounds.value_or(d);
    // The conditions stand inside the negation so that a NaN p fails them. The ranges are settled
    // here, before distance and rounds are narrowed to 32 bits below.
    if (!(d >= 2 && d <= 11 && r >= 1 && r <= 50 && p >= 0.0 && p <= 0.5)) return fail(qec_message(out_of_range));
    auto text = detector::memory_circuit_text(static_cast<std::uint32_t>(d), static_cast<std::uint32_t>(r), p);
    if (!text) return fail(qec_message(text.error()));
    return from_circuit_text(*text, "", job_bytes);
}

Result<Source> model_source(const std::string& text, std::uint64_t job_bytes) {
    auto builder = detector::read_error_model(text, job_bytes);
    if (!builder) {
        return fail(qec_message("model: line " + std::to_string(builder.error().line) + ": " + builder.error().text));
    }
    return Source{model_of_builder(std::move(*builder)), std::nullopt};
}

// Decodes the one shot the caller describes and adds its prediction to the fields already in
// `result`.
Result<Json> one_shot(const Decoder& decoder, const Json& listed, std::uint32_t D, Json result) {
    auto indices = index_list(listed, "detectors", D);
    if (!indices) return fail(indices.error());
    std::vector<std::uint32_t> fired(indices->begin(), indices->end());
    std::sort(fired.begin(), fired.end());
    // The matching decoder wants distinct detectors in ascending order. A repeated index counts as
    // fired once and does not cancel: [5, 2, 5] becomes [2, 5], which is also what the answer
    // reports as fired.
    fired.erase(std::unique(fired.begin(), fired.end()), fired.end());
    UnionFindWorkspace workspace;
    auto shot = decode_events(decoder, fired, workspace);
    if (!shot) return fail(shot.error());
    result["fired"] = fired;
    result["predicted"] = mask_bits(shot->predicted);
    result["detail"] = std::move(shot->detail);
    return result;
}

// Samples shots from the circuit, decodes them and reports the failure rate. The shot count is
// checked before the circuit, so a model-only request without "shots" is told what to give rather
// than that it cannot sample.
Result<Json> sampled(const Decoder& decoder, const Json& request, const Source& source, Json result,
                     const QecBounds& bounds) {
    const Json* shots_member = member(request, "shots");
    if (shots_member == nullptr) {
        return fail(qec_message("give \"detectors\" (the fired ones) or \"shots\" (to sample and decode)"));
    }
    const auto shots = run::whole_number(*shots_member);
    if (!shots || *shots < 1 || *shots > max_decode_shots) return fail(qec_message("\"shots\" is from 1 to 2000000"));
    if (!source.circuit) {
        return fail(qec_message("sampling needs a circuit (\"memory\" or \"circuit\"); a model alone says how faults "
                                "happen, not which did"));
    }
    // The seed falls back to 1 and is reported in the result, so the caller can see which one was
    // used.
    const std::uint64_t seed = run::integer_option(request, "seed").value_or(1);
    auto failures = count_failures(*source.circuit, *shots, seed, decoder, bounds);
    if (!failures) return fail(failures.error());
    // The count is at least 1 here, so the division is defined.
    const double rate = static_cast<double>(*failures) / static_cast<double>(*shots);
    result["shots"] = *shots;
    result["seed"] = seed;
    result["failures"] = *failures;
    result["rate"] = rate;
    // The binomial standard error: 100 failures in 10000 shots give a rate of 0.01 and an error of
    // about 0.000995. With no failures, or nothing but failures, it is 0.
    result["stderr"] = std::sqrt(rate * (1.0 - rate) / static_cast<double>(*shots));
    return result;
}

}  // namespace

Result<Json> decode_op(const Json& request, const QecBounds& bounds) {
    if (!request.is_object()) return fail(qec_message(no_source));
    // "code" wins over the other sources when several are given, and returns before the budgets
    // and the stop are looked at.
    if (const Json* code = member(request, "code")) {
        auto named = parse_code(*code);
        if (!named) return fail(named.error());
        return decode_code_syndrome(request, *named);
    }
    // Two layers, for two different refusals: empty means no usable source was named, while a held
    // error means one was named but could not be read or built.
    std::optional<Result<Source>> source;
    if (const Json* memory = member(request, "memory")) {
        source = memory_source(*memory, bounds.job_bytes);
    } else if (const Json* circuit = member(request, "circuit"); circuit && circuit->is_string()) {
        // A "circuit" that is not a string does not end the search: the chain goes on to "model",
        // and only then to the general message.
        source = from_circuit_text(circuit->get<std::string>(), "circuit: ", bounds.job_bytes);
    } else if (const Json* model = member(request, "model"); model && model->is_string()) {
        source = model_source(model->get<std::string>(), bounds.job_bytes);
    }
    if (!source) return fail(qec_message(no_source));
    if (!*source) return fail(source->error());
    const DetectorErrorModel& model = (*source)->model;
    const Json* name_member = member(request, "decoder");
    // A missing, null or non-string "decoder" selects matching. A string is taken as it is, and an
    // unknown one is left for the build to refuse.
    const std::string name = name_member && name_member->is_string() ? name_member->get<std::string>() : "matching";
    if (bounds.stopped()) return fail(cancelled_message);
    const auto& circuit = (*source)->circuit;
    // The sums saturate, so an enormous estimate stays above the budget instead of wrapping round
    // to a small number that would fit.
    std::uint64_t bytes = sat_add(model_bytes(model), decoder_bytes(name, model));
    if (circuit) {
        bytes = sat_add(bytes, detector::circuit_bytes(*circuit));
        // Listed detectors are decoded without sampling, so the sampler's memory counts only when
        // they are absent.
        if (!member(request, "detectors")) bytes = sat_add(bytes, detector::frame_sampler_bytes(*circuit));
    }
    if (auto fits = check_job_bytes("decode (its circuit, model, decoder and sampler)", bytes, bounds.job_bytes,
                                    "give a smaller circuit or model, or fewer rounds");
        !fits) {
        return fail(fits.error());
    }
    // Sampled shots are planned against the work budget before the decoder is built, which for
    // a large model is itself long; shots that do not read are refused after the build, in order.
    if (!member(request, "detectors") && circuit) {
        const Json* shots = member(request, "shots");
        const auto count = shots != nullptr ? run::whole_number(*shots) : std::nullopt;
        // A count that is missing or out of range skips the plan, and `sampled` refuses it later
        // with its own message.
        if (count && *count >= 1 && *count <= max_decode_shots) {
            const std::uint64_t work = decode_work(name, model, *count);
            // The estimate grows with the shots: at 2000000 of them the limit leaves at most
            // 100000 steps a shot, the build and the sampling included.
            if (work > decode_work_limit) {
                return fail(qec_message("decode: " + std::to_string(*count) + " shots with the " + name +
                                        " decoder on this model (" + std::to_string(model.detectors) + " detectors, " +
                                        std::to_string(model.mechanisms.size()) + " mechanisms) are about " +
                                        std::to_string(work) + " steps of work, and a decode takes at most " +
                                        std::to_string(decode_work_limit) +
                                        "; ask for fewer shots, fewer rounds or a lower p, or another decoder"));
            }
        }
    }
    auto decoder = build_decoder(name, model, request);
    if (!decoder) return fail(decoder.error());
    // Asked again because the build may have taken long; a stop during it is answered here, before
    // any shot is decoded.
    if (bounds.stopped()) return fail(cancelled_message);
    Json result = Json::object();
    result["decoder"] = name;
    result["detectors"] = model.detectors;
    result["observables"] = model.observables;
    result["mechanisms"] = model.mechanisms.size();
    // "detectors" wins over "shots" when both are given, which matches the estimates above: they
    // leave out the sampler and the work plan whenever it is present.
    if (const Json* listed = member(request, "detectors")) return one_shot(*decoder, *listed, model.detectors, result);
    return sampled(*decoder, request, **source, result, bounds);
}

}  // namespace vop::qec
