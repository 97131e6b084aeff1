/*
 * Sorting brings equal mechanisms side by side, so model_of_builder can merge duplicates by
 * comparing each one with the last one kept.
 */
#include "qec/operations/model.hpp"

#include <algorithm>

namespace vop::qec {

using detector::ErrorMechanism;

namespace {

bool same_key(const ErrorMechanism& a, const ErrorMechanism& b) {
    return a.detectors == b.detectors && a.observables == b.observables && a.tag == b.tag;
}

}  // namespace

detector::DetectorErrorModel model_of_builder(detector::ModelBuilder builder) {
    std::vector<ErrorMechanism>& all = builder.mechanisms;
    std::stable_sort(all.begin(), all.end(), [](const ErrorMechanism& a, const ErrorMechanism& b) {
        if (a.detectors != b.detectors) return a.detectors < b.detectors;
        if (a.observables != b.observables) return a.observables < b.observables;
        // An untagged mechanism goes before a tagged one. Without this case the order would
        // disagree with same_key, and equal mechanisms could end up apart.
        if (a.tag.has_value() != b.tag.has_value()) return !a.tag.has_value();
        return a.tag.has_value() && *a.tag < *b.tag;
    });
    detector::DetectorErrorModel model;
    for (ErrorMechanism& m : all) {
        if (!model.mechanisms.empty() && same_key(model.mechanisms.back(), m)) {
            double& p = model.mechanisms.back().probability;
            const double q = m.probability;
            // The chance that exactly one of two independent mechanisms fires, since two firings
            // cancel: 0.1 and 0.2 give 0.3 - 0.04 = 0.26.
            p = q + p - 2 * p * q;
            continue;
        }
        model.mechanisms.push_back(std::move(m));
    }
    model.detectors = static_cast<std::uint32_t>(builder.detector_count);
    model.observables = builder.observable_count;
    if (!builder.detector_coords.empty()) {
        // Detectors without declared coordinates keep an empty list, and an index past the
        // detector count is dropped.
        model.detector_coords.assign(model.detectors, {});
        for (auto& [index, coords] : builder.detector_coords) {
            if (index < model.detectors) model.detector_coords[index] = std::move(coords);
        }
    }
    return model;
}

}  // namespace vop::qec
