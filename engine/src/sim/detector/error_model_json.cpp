/*
 * Writes the flat model as JSON in one pass through a streaming writer, either the mechanisms
 * alone or a document that wraps them with the counts of the circuit and the model.
 */
#include "sim/detector/error_model_json.hpp"

namespace vop::detector {

// Writes one complete array value, so it can follow a key, as it does in the document below. The
// mechanisms' parts are left out.
void write_mechanisms_json(JsonTextWriter& out, const FlatErrorModel& model) {
    out.begin_array();
    for (const FlatErrorModel::Mechanism& m : model.mechanisms) {
        out.begin_object();
        out.key("detectors");
        out.begin_array();
        for (std::uint32_t d : model.detectors_of(m)) out.value(d);
        out.end_array();
        out.key("observables");
        out.value(m.observables);
        out.key("probability");
        out.value(m.probability);
        out.key("tag");
        if (const std::string* tag = model.tag_of(m)) {
            out.value(std::string_view(*tag));
        } else {
            out.null();
        }
        out.end_object();
    }
    out.end_array();
}

std::string detector_model_document(const DetectorCircuit& circuit, const FlatErrorModel& model) {
    std::string text;
    // The writer fills `text`, which is declared first and so outlives it.
    JsonTextWriter out(text);
    out.begin_object();
    out.key("qubits");
    out.value(circuit.qubits);
    out.key("measurements");
    out.value(circuit.measurements);
    out.key("detectors");
    out.value(model.detectors);
    out.key("observables");
    out.value(model.observables);
    out.key("mechanisms");
    write_mechanisms_json(out, model);
    out.end_object();
    return text;
}

}  // namespace vop::detector
