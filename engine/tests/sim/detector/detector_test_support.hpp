// Circuits from text for the detector tests: read and built, failing the test on an error.
#pragma once

#include <string_view>

#include <gtest/gtest.h>

#include "sim/detector/unroll.hpp"

namespace vop::detector::testing {

inline DetectorCircuit built(std::string_view text) {
    auto tree = read_detector_circuit(text);
    if (!tree) {
        ADD_FAILURE() << fmt_circuit_error(tree.error());
        return {};
    }
    auto circuit = build_detector_circuit(*tree);
    if (!circuit) {
        ADD_FAILURE() << fmt_circuit_error(circuit.error());
        return {};
    }
    return *circuit;
}

// The error text of reading and building, or "" when both succeed.
inline std::string build_error(std::string_view text) {
    auto tree = read_detector_circuit(text);
    if (!tree) return fmt_circuit_error(tree.error());
    auto circuit = build_detector_circuit(*tree);
    if (!circuit) return fmt_circuit_error(circuit.error());
    return "";
}

}  // namespace vop::detector::testing
