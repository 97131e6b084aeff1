/*
 * Moves frame and qubit clocks forward while a program is read, and stores instructions and gate
 * calls compactly with estimates of the memory they take. Clock operations index `clocks` and
 * `schedule.frames` with the same frame number, so both must be filled before any of them runs.
 * Aligning qubits gathers their frames, finds the latest time and hands over to the barrier step,
 * which can also record it. A frequency change first folds the carrier turns so far into the
 * clock, so later phase readings carry on from there.
 */
#include "pulse/reader/schedule.hpp"

#include <algorithm>
#include <cmath>

#include "core/double_text.hpp"
#include "core/saturating.hpp"

namespace vop::pulse {

std::string_view port_kind_word(PortKind kind) {
    switch (kind) {
    case PortKind::Drive: return "drive";
    case PortKind::Measure: return "measure";
    case PortKind::Acquire: return "acquire";
    }
    return "drive";
}

// The table is indexed by the enumerator's value, so its words must stay in the order of
// `InstructionKind`, and a new kind needs its word at the matching place.
std::string_view instruction_word(InstructionKind kind) {
    static constexpr std::string_view words[] = {"play",     "delay",           "shift_phase",   "set_phase",
                                                 "shift_frequency", "set_frequency", "capture", "barrier"};
    return words[static_cast<std::size_t>(kind)];
}

void InstructionList::reserve(std::size_t records, std::size_t plays) {
    if (records > records_.capacity()) {
        records_.reserve(records);
    }
    if (plays > plays_.capacity()) {
        plays_.reserve(plays);
    }
}

// With 100 records of which 25 are plays, asking for 200 records projects 200 * 25 / 100 = 50
// plays; play storage already reserved counts instead if it is larger.
std::uint64_t InstructionList::bytes_for(std::uint64_t records) const {
    // The plays grow with the records, in the share they have now.
    const std::uint64_t plays = records_.empty() ? 0 : sat_mul(records, plays_.size()) / records_.size();
    return sat_add(sat_mul(records, sizeof(Packed)),
                   sat_mul(std::max<std::uint64_t>(plays, plays_.capacity()), sizeof(PlayCarrier)));
}

// An id is the name's index in `names_`, taken before the name is added; a repeated name gets its
// first id back.
std::uint32_t GateCallList::name_id(std::string_view name) {
    auto [it, added] = name_index_.try_emplace(std::string(name), static_cast<std::uint32_t>(names_.size()));
    if (added) names_.emplace_back(name);
    return it->second;
}

void GateCallList::push_back(std::uint32_t name, std::span<const std::uint32_t> qubits, std::span<const double> params,
                             std::uint32_t start, std::uint32_t end, std::uint32_t line) {
    // The offsets are the pool sizes before this call's values are appended, so the record must be
    // written first: with 5 qubits stored, a two-qubit call gets offset 5 and count 2.
    records_.push_back({name, line, start, end, static_cast<std::uint32_t>(qubits_.size()),
                        static_cast<std::uint32_t>(qubits.size()), static_cast<std::uint32_t>(params_.size()),
                        static_cast<std::uint32_t>(params.size())});
    qubits_.insert(qubits_.end(), qubits.begin(), qubits.end());
    params_.insert(params_.end(), params.begin(), params.end());
}

void GateCallList::reserve(std::size_t calls) {
    if (calls <= records_.capacity()) return;
    records_.reserve(calls);
    qubits_.reserve(calls);
}

std::uint64_t GateCallList::bytes_for(std::uint64_t calls) const {
    // Average qubits per call, rounded up: 3 qubits over 2 calls give (3 + 2 - 1) / 2 = 2. An
    // empty list assumes one.
    const std::uint64_t each = records_.empty() ? 1 : (qubits_.size() + records_.size() - 1) / records_.size();
    std::uint64_t bytes = sat_mul(calls, sizeof(Packed));
    bytes = sat_add(bytes, sat_mul(std::max<std::uint64_t>(sat_mul(calls, each), qubits_.capacity()), sizeof(std::uint32_t)));
    bytes = sat_add(bytes, sat_mul(params_.capacity(), sizeof(double)));
    // Each name is held twice, in `names_` and as a key of `name_index_`.
    return sat_add(bytes, sat_mul(names_.size(), 2 * sizeof(std::string) + 64));
}

std::uint64_t instruction_length(const PulseSchedule& schedule, const PulseInstruction& instruction) {
    switch (instruction.kind) {
    case InstructionKind::Play: return schedule.waveforms[instruction.waveform].samples.size();
    case InstructionKind::Delay:
    case InstructionKind::Capture: return instruction.length;
    default: return 0;
    }
}

Diagnostic pulse_diagnostic(std::string_view text, const Span& span, std::string_view code, std::string message) {
    return Diagnostic{std::move(message), qasm::diagnostic_position(text, span.line, span.column, span.start, span.end),
                      code};
}

std::string number_text(double value) { return double_plain_text(value); }

Diagnostic ScheduleClocks::too_many_instructions(const Span& span) const {
    return pulse_diagnostic(text, span, "Q458", "the schedule holds more than " + std::to_string(kMaxInstructions) + " instructions");
}

Diagnostic ScheduleClocks::past_last_sample(std::size_t frame, const Span& span) const {
    return pulse_diagnostic(text, span, "Q458",
                            "the schedule runs past " + std::to_string(kMaxFrameTime) + " samples on " + schedule.frames[frame].name);
}

// Frames at 100 and 160 both move to 160, whether or not barriers are recorded; recorded ones
// start at that common time.
void ScheduleClocks::barrier_frames(const std::vector<std::size_t>& frames, std::uint32_t line, bool record) {
    if (frames.empty()) return;
    std::uint64_t latest = 0;
    for (std::size_t f : frames) latest = std::max(latest, clocks[f].time);
    for (std::size_t f : frames) clocks[f].time = latest;
    if (!record) return;
    for (std::size_t f : frames) {
        if (schedule.instructions.size() >= kMaxInstructions) break;
        PulseInstruction barrier;
        barrier.kind = InstructionKind::Barrier;
        barrier.frame = f;
        barrier.start = static_cast<std::uint32_t>(latest);
        barrier.line = line;
        schedule.instructions.push_back(barrier);
    }
}

// Walks frames rather than qubits, so the result is in frame order and holds no frame twice even
// if a qubit is repeated.
std::vector<std::size_t> ScheduleClocks::frames_on_qubits(const std::vector<std::uint32_t>& qubits) const {
    std::vector<std::size_t> out;
    for (std::size_t f = 0; f < schedule.frames.size(); ++f) {
        const std::uint32_t q = schedule.ports[schedule.frames[f].port].qubit;
        if (std::find(qubits.begin(), qubits.end(), q) != qubits.end()) out.push_back(f);
    }
    return out;
}

std::uint64_t ScheduleClocks::align_qubits(const std::vector<std::uint32_t>& qubits, std::uint32_t line, bool record) {
    const std::vector<std::size_t> frames = frames_on_qubits(qubits);
    std::uint64_t t = 0;
    for (std::size_t f : frames) t = std::max(t, clocks[f].time);
    for (std::uint32_t q : qubits) {
        if (auto it = qubit_clocks.find(q); it != qubit_clocks.end()) t = std::max(t, it->second);
    }
    // A qubit's own clock may be ahead of its frames: frames at 40 and 60 with a qubit clock of 80
    // all go to 80. Setting them here makes `barrier_frames` find 80 as the latest time, not 60.
    for (std::size_t f : frames) clocks[f].time = t;
    barrier_frames(frames, line, record);
    for (std::uint32_t q : qubits) qubit_clocks[q] = t;
    return t;
}

// Returns the fraction of a turn, in [0, 1). At 0.5 ns per sample and 5 GHz a sample is 2.5 turns,
// so 3 samples after the last change, from zero saved cycles, give 7.5 and return 0.5. The
// subtraction is unsigned, so `frequency_since` must not exceed `time`.
double ScheduleClocks::carrier_cycles(std::size_t frame) const {
    const FrameClock& clock = clocks[frame];
    double m = schedule.dt_ns * 1e-9;
    m = m * clock.frequency_hz;
    const double e = static_cast<double>(clock.time - clock.frequency_since);
    const double x = e * m + clock.cycles;
    return x - std::floor(x);
}

QasmStatus ScheduleClocks::set_frame_frequency(std::size_t frame, double frequency, const Span& span) {
    // The negated comparison also refuses NaN, which `frequency < 0.0` would let through. A
    // refusal leaves the clock untouched.
    if (!(frequency >= 0.0) || std::isinf(frequency)) {
        return pulse_diagnostic(text, span, "Q457",
                                "a frame's frequency is a number of hertz, 0 or more, not " + number_text(frequency));
    }
    // Must be read before the clock changes: it depends on the old frequency and its starting
    // time, and afterwards the elapsed samples would be counted at the new frequency or not at
    // all.
    const double cycles = carrier_cycles(frame);
    FrameClock& clock = clocks[frame];
    clock.cycles = cycles;
    clock.frequency_since = clock.time;
    clock.frequency_hz = frequency;
    return {};
}

}  // namespace vop::pulse
