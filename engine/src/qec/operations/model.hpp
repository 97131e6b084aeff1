// A model text made into the detector error model the decoders read: its mechanisms put in
// order (detectors, then observables, then tag, a stable sort) with equal ones merged, and its
// declared coordinates placed at their detectors.
#pragma once

#include "sim/detector/error_model.hpp"
#include "sim/detector/model_text.hpp"

namespace vop::qec {

detector::DetectorErrorModel model_of_builder(detector::ModelBuilder builder);

}  // namespace vop::qec
