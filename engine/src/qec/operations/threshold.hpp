// The "threshold" operation: memory experiments of one code family at several distances and
// physical rates. "surface" runs the rotated surface code's detector circuit under circuit-level
// noise with any circuit-level decoder and fits the threshold law; "surface_capacity", "toric"
// and "color" flip data qubits independently and decode perfect syndromes from the code's
// checks. For each rate it says whether the larger distances failed less. Every message ends in
// " [J009]".
#pragma once

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "qec/operations/bounds.hpp"

namespace vop::qec {

using Json = nlohmann::ordered_json;

inline constexpr std::uint64_t max_threshold_points = 40;
inline constexpr std::uint64_t max_threshold_shots = 2000000;

// The shot loops look at the bounds' stop before each shot; at circuit level every point's
// circuit and decoder are held to its job bytes before the decoder is built.
Result<Json> threshold_study(const Json& request, const QecBounds& bounds = {});

}  // namespace vop::qec
