// The pulse schedule: what the OpenPulse reader makes of a pulse program (ports, frames, sampled
// waveforms, timed instructions on frames, the gate calls that made them, the program's bits),
// and the operations on time that every statement reader shares: appending an instruction,
// advancing a frame's clock, barriers, aligning physical qubits, frequency changes and the
// carrier phase. Time is whole samples of dt; every frame keeps its own clock while reading.
// A returned schedule never changes again.
#pragma once

#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "pulse/reader/gate_calls.hpp"
#include "pulse/reader/instructions.hpp"
#include "qasm/parse/diagnostic.hpp"
#include "qasm/parse/syntax.hpp"

namespace vop::pulse {

using qasm::Diagnostic;
using qasm::QasmResult;
using qasm::QasmStatus;
using qasm::Span;

inline constexpr std::uint64_t kMaxFrameTime = 4194304;
inline constexpr std::size_t kMaxInstructions = 1048576;
inline constexpr std::size_t kMaxGateCalls = 262144;
inline constexpr std::uint64_t kMaxWaveformSamples = 1048576;
inline constexpr std::uint64_t kMaxTotalSamples = 4194304;
inline constexpr double kTwoPi = 6.283185307179586;

enum class PortKind : std::uint8_t { Drive = 0, Measure = 1, Acquire = 2 };

// "drive", "measure", "acquire".
std::string_view port_kind_word(PortKind kind);

struct PulsePort {
    std::string name;
    std::uint32_t qubit = 0;
    PortKind kind = PortKind::Drive;
};

struct PulseFrame {
    std::string name;
    std::size_t port = 0;
    double frequency_hz = 0;
    double phase = 0;  // reduced to [0, 2π)
};

// One complex sample (real part, imaginary part).
struct Sample {
    double re = 0;
    double im = 0;
};

struct PulseWaveform {
    std::string name;
    std::vector<Sample> samples;
};

// An instruction's times are 32 bits wide.
static_assert(kMaxFrameTime <= UINT32_MAX);

struct PulseSchedule {
    double dt_ns = 0.5;
    std::uint64_t duration = 0;
    std::optional<std::string> grammar;
    std::vector<PulsePort> ports;
    std::vector<PulseFrame> frames;
    std::vector<PulseWaveform> waveforms;
    InstructionList instructions;
    GateCallList calls;
    std::vector<std::string> bits;
    std::vector<std::string> calibration_texts;
    std::vector<Diagnostic> warnings;
};

// The length an instruction occupies on its frame, in samples.
std::uint64_t instruction_length(const PulseSchedule& schedule, const PulseInstruction& instruction);

// A frame's clock while the program is read.
struct FrameClock {
    std::uint64_t time = 0;
    double phase = 0;
    double frequency_hz = 0;
    std::uint64_t frequency_since = 0;
    double cycles = 0;
};

// reduce(v) = v − floor(v / 2π) × 2π, in that order (inline: every phase change reduces).
inline double reduce_phase(double value) {
    // Within (0, 6.28) the quotient is below 1, its floor 0, and the result the value itself.
    if (value > 0.0 && value < 6.28) return value;
    const double turns = std::floor(value / kTwoPi);
    const double whole = turns * kTwoPi;
    return value - whole;
}

// A diagnostic at a span of the program text (its position by `diagnostic_position`).
Diagnostic pulse_diagnostic(std::string_view text, const Span& span, std::string_view code, std::string message);

// A number in a message: the shortest decimal that reads back, no exponent ("2.5", "-3", "inf").
std::string number_text(double value);

// The time operations of the reader; the state they work on is the reader's (reader/state.hpp).
struct ScheduleClocks {
    std::string_view text;
    PulseSchedule schedule;
    std::vector<FrameClock> clocks;                     // parallel to schedule.frames
    std::map<std::uint32_t, std::uint64_t> qubit_clocks;
    std::set<std::size_t> warned_frames;

    // Inline: every instruction of a call passes here.
    QasmStatus push_instruction(const PulseInstruction& instruction, const Span& span) {
        if (schedule.instructions.size() >= kMaxInstructions) return too_many_instructions(span);
        PulseInstruction kept = instruction;
        kept.start = static_cast<std::uint32_t>(clocks[instruction.frame].time);
        kept.line = span.line;
        schedule.instructions.push_back(kept);
        return {};
    }
    QasmStatus advance_frame(std::size_t frame, std::uint64_t samples, const Span& span) {
        const std::uint64_t time = clocks[frame].time;
        if (time > kMaxFrameTime || samples > kMaxFrameTime - time) return past_last_sample(frame, span);
        clocks[frame].time = time + samples;
        return {};
    }
    Diagnostic too_many_instructions(const Span& span) const;
    Diagnostic past_last_sample(std::size_t frame, const Span& span) const;
    void barrier_frames(const std::vector<std::size_t>& frames, std::uint32_t line, bool record);
    std::vector<std::size_t> frames_on_qubits(const std::vector<std::uint32_t>& qubits) const;
    std::uint64_t align_qubits(const std::vector<std::uint32_t>& qubits, std::uint32_t line, bool record);
    QasmStatus set_frame_frequency(std::size_t frame, double frequency, const Span& span);
    double carrier_cycles(std::size_t frame) const;
};

}  // namespace vop::pulse
