// A calibration value: numbers, complex amplitudes, durations in samples, booleans, and
// references to the schedule's waveforms, frames, ports and captured bits, in two words.
#pragma once

#include <cstdint>
#include <string_view>

namespace vop::pulse {

enum class CalKindOfValue : std::uint8_t {
    Number = 0,
    Complex = 1,
    Duration = 2,
    Boolean = 3,
    Waveform = 4,
    Frame = 5,
    Port = 6,
    Bit = 7,
};

// A calibration value: a kind and two words of payload.
struct CalValue {
    CalKindOfValue kind = CalKindOfValue::Number;
    double x = 0;             // Number, the real part of a Complex, a Duration in samples
    double y = 0;             // the imaginary part of a Complex
    bool flag = false;        // Boolean; Bit: written by a capture
    std::uint64_t index = 0;  // Waveform, Frame, Port; Bit: the capture instruction

    static CalValue number(double v) { return {CalKindOfValue::Number, v, 0, false, 0}; }
    static CalValue complex(double re, double im) { return {CalKindOfValue::Complex, re, im, false, 0}; }
    static CalValue duration(double samples) { return {CalKindOfValue::Duration, samples, 0, false, 0}; }
    static CalValue boolean(bool b) { return {CalKindOfValue::Boolean, 0, 0, b, 0}; }
    static CalValue of(CalKindOfValue kind, std::uint64_t index) { return {kind, 0, 0, false, index}; }
    static CalValue bit(bool written, std::uint64_t capture) { return {CalKindOfValue::Bit, 0, 0, written, capture}; }
};

// "a number", "a complex number", "a duration", "a boolean", "a waveform", "a frame", "a port", "a bit".
std::string_view kind_word(CalKindOfValue kind);
inline std::string_view kind_word(const CalValue& value) { return kind_word(value.kind); }

}  // namespace vop::pulse
