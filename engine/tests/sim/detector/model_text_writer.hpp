// A detector error model written out as model text, for the tests that read it back and for the
// benchmark's side-by-side files. The program itself writes no model text.
#pragma once

#include <string>

#include "core/double_text.hpp"
#include "sim/detector/error_model.hpp"

namespace vop::detector::testing {

inline std::string model_text_of(const DetectorErrorModel& model) {
    std::string out;
    for (std::uint32_t d = 0; d < model.detectors; ++d) {
        out += "detector";
        if (d < model.detector_coords.size() && !model.detector_coords[d].empty()) {
            out += "(";
            for (std::size_t i = 0; i < model.detector_coords[d].size(); ++i) {
                if (i != 0) out += ", ";
                out += double_plain_text(model.detector_coords[d][i]);
            }
            out += ")";
        }
        out += " D" + std::to_string(d) + "\n";
    }
    for (std::uint32_t k = 0; k < model.observables; ++k) out += "logical_observable L" + std::to_string(k) + "\n";
    for (const ErrorMechanism& m : model.mechanisms) {
        out += "error";
        if (m.tag) out += "[" + *m.tag + "]";
        out += "(" + double_plain_text(m.probability) + ")";
        for (std::size_t i = 0; i < m.parts.size(); ++i) {
            if (i != 0) out += " ^";
            for (std::uint32_t d : m.parts[i].detectors) out += " D" + std::to_string(d);
            for (std::uint32_t k = 0; k < 64; ++k) {
                if ((m.parts[i].observables >> k) & 1) out += " L" + std::to_string(k);
            }
        }
        out += "\n";
    }
    return out;
}

}  // namespace vop::detector::testing
