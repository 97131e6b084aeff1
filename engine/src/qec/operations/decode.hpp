// The "decode" operation. With "code": one syndrome of that code decoded. Otherwise at circuit
// level: a detector error model from a memory experiment ("memory"), a detector circuit
// ("circuit") or a model text ("model"), a decoder built for it ("decoder", default matching),
// then either the fired "detectors" of one shot decoded, or "shots" sampled from the circuit
// (with "seed") and decoded, counting the shots whose predicted observables are wrong. Every
// message ends in " [J009]".
#pragma once

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "qec/operations/bounds.hpp"

namespace vop::qec {

using Json = nlohmann::ordered_json;

inline constexpr std::uint64_t max_decode_shots = 2000000;

// Sampled shots look at the bounds' stop before each shot; the circuit, model, decoder and
// sampler are held to its job bytes before the decoder is built.
Result<Json> decode_op(const Json& request, const QecBounds& bounds = {});

}  // namespace vop::qec
