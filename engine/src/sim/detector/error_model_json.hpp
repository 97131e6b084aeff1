// A detector error model's mechanisms as JSON text, written by the engine's own writer straight
// from the flat model: [{"detectors": [...], "observables": mask, "probability": p, "tag": text
// or null}, ...], the same bytes as nlohmann's dump of that array.
#pragma once

#include "json/json_write.hpp"
#include "sim/detector/error_model.hpp"

namespace vop::detector {

void write_mechanisms_json(JsonTextWriter& out, const FlatErrorModel& model);

// The model's document: {"qubits": .., "measurements": .. (the circuit's), "detectors": ..,
// "observables": .. (the model's), "mechanisms": [...]}.
std::string detector_model_document(const DetectorCircuit& circuit, const FlatErrorModel& model);

}  // namespace vop::detector
