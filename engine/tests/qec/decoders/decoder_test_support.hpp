// Models for the decoder tests, written as model text or taken from memory circuits, and the
// decoders built from them, failing the test on an error.
#pragma once

#include <string_view>

#include <gtest/gtest.h>

#include "qec/decoders/decoder.hpp"
#include "qec/operations/model.hpp"
#include "sim/detector/detector_test_support.hpp"
#include "sim/detector/memory_circuit.hpp"

namespace vop::qec::testing {

// A parse error is recorded without stopping the test, which goes on with an empty model.
inline detector::DetectorErrorModel model_text(std::string_view text) {
    auto builder = detector::read_error_model(text);
    if (!builder) {
        ADD_FAILURE() << "line " << builder.error().line << ": " << builder.error().text;
        return {};
    }
    return model_of_builder(std::move(*builder));
}

// The circuit text is dereferenced unchecked, so the arguments must be ones that
// memory_circuit_text accepts.
inline detector::DetectorCircuit memory_circuit(std::uint32_t d, std::uint32_t rounds, double p) {
    return detector::testing::built(*detector::memory_circuit_text(d, rounds, p));
}

inline detector::DetectorErrorModel memory_model(std::uint32_t d, std::uint32_t rounds, double p) {
    auto model = detector::detector_error_model(memory_circuit(d, rounds, p));
    if (!model) {
        ADD_FAILURE() << detector::fmt_circuit_error(model.error());
        return {};
    }
    return std::move(*model);
}

// On failure the caller gets an empty MatchingGraph. Taking any other alternative from it with
// std::get then throws, so the recorded error is the one to read first.
inline Decoder built_decoder(const std::string& name, const detector::DetectorErrorModel& model,
                             const Json& args = Json::object()) {
    auto decoder = build_decoder(name, model, args);
    if (!decoder) {
        ADD_FAILURE() << decoder.error();
        return MatchingGraph{};
    }
    return std::move(*decoder);
}

// A build that succeeds gives an empty string, so comparing with an expected message fails instead
// of dereferencing a missing error.
inline std::string build_failure(const std::string& name, const detector::DetectorErrorModel& model,
                                 const Json& args = Json::object()) {
    auto decoder = build_decoder(name, model, args);
    return decoder ? "" : decoder.error();
}

}  // namespace vop::qec::testing
