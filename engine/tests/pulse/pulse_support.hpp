// What the pulse tests share: a program read with the default options, and the usual
// declarations of a drive frame on qubit 0 and an acquisition frame.
#pragma once

#include <string>

#include "pulse/reader/program.hpp"

namespace vop::pulse::testing {

inline const std::string kFrames =
    "cal { port d0; frame f0 = newframe(d0, 5.0e9, 0); port a0; frame r0 = newframe(a0, 5.0e9, 0); }\n";

// `piece` written `times` times over.
inline std::string repeated_text(const std::string& piece, std::size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
}

inline QasmResult<PulseSchedule> read(const std::string& text, double dt_ns = 0.5) {
    return read_pulse_program(text, PulseReaderContext{{}, dt_ns});
}

}  // namespace vop::pulse::testing
