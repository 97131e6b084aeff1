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

// Read whole, then built: the circuit or the first error, as it comes.
inline CircuitResult<DetectorCircuit> read_then_build(std::string_view text, std::uint64_t job_bytes = ~std::uint64_t{0}) {
    auto tree = read_detector_circuit(text);
    if (!tree) return std::move(tree).take_error();
    return build_detector_circuit(*tree, job_bytes);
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
