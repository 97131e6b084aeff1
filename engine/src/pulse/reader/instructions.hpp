// The schedule's timed instructions: the record a reader of the schedule sees, and the list
// that holds a million of them in 32 bytes each (a play's frequency and carrier apart, 16
// more), read back as whole records by value. Each page of the list is written once while the
// program is read and never again, so fewer bytes mean fewer pages the system must clear.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/huge_page_allocator.hpp"
#include "pulse/reader/index_iterator.hpp"

namespace vop::pulse {

enum class InstructionKind : std::uint8_t {
    Play = 0,
    Delay = 1,
    ShiftPhase = 2,
    SetPhase = 3,
    ShiftFrequency = 4,
    SetFrequency = 5,
    Capture = 6,
    Barrier = 7,
};

// "play", "delay", "shift_phase", …, in the order of the kinds.
std::string_view instruction_word(InstructionKind kind);

// One instruction whole. A field its kind does not use is zero (nothing for `bit`). Times are
// within the schedule's last sample, so 32 bits hold them.
struct PulseInstruction {
    InstructionKind kind = InstructionKind::Barrier;
    std::uint32_t line = 0;
    std::uint32_t frame = 0;
    std::uint32_t waveform = 0;  // play
    std::optional<std::uint32_t> bit;  // capture: the program bit it writes
    std::uint32_t start = 0;
    std::uint32_t length = 0;    // delay, capture
    double phase = 0;            // play: the frame's phase at start
    double frequency_hz = 0;     // play: the frame's frequency at start
    double carrier = 0;          // play: carrier cycles at start, in [0, 1)
    double value = 0;            // phase and frequency instructions, as written
};

class InstructionList : public IndexedRange<InstructionList, PulseInstruction> {
public:
    std::size_t size() const { return records_.size(); }

    PulseInstruction operator[](std::size_t i) const {
        const Packed& p = records_[i];
        PulseInstruction out;
        out.kind = p.kind;
        out.line = p.line;
        out.frame = p.frame;
        out.start = p.start;
        switch (p.kind) {
        case InstructionKind::Play: {
            const PlayCarrier& c = plays_[p.extra];
            out.waveform = p.word;
            out.phase = p.value;
            out.frequency_hz = c.frequency_hz;
            out.carrier = c.carrier;
            break;
        }
        case InstructionKind::Capture:
            if (p.extra != 0) out.bit = p.extra - 1;
            [[fallthrough]];
        case InstructionKind::Delay: out.length = p.word; break;
        case InstructionKind::Barrier: break;
        default: out.value = p.value;
        }
        return out;
    }

    // Appends the record; the fields its kind does not use are dropped.
    void push_back(const PulseInstruction& in) {
        Packed p;
        p.kind = in.kind;
        p.line = in.line;
        p.frame = in.frame;
        p.start = in.start;
        switch (in.kind) {
        case InstructionKind::Play:
            p.word = in.waveform;
            p.value = in.phase;
            p.extra = static_cast<std::uint32_t>(plays_.size());
            plays_.push_back({in.frequency_hz, in.carrier});
            break;
        case InstructionKind::Capture:
            p.extra = in.bit ? *in.bit + 1 : 0;
            [[fallthrough]];
        case InstructionKind::Delay: p.word = in.length; break;
        case InstructionKind::Barrier: break;
        default: p.value = in.value;
        }
        records_.push_back(p);
    }

    // A play, or a phase or frequency instruction, appended as push_back would.
    void push_play(std::uint32_t line, std::uint32_t frame, std::uint32_t start, std::uint32_t waveform, double phase,
                   double frequency_hz, double carrier) {
        records_.push_back({phase, line, frame, start, waveform, static_cast<std::uint32_t>(plays_.size()),
                            InstructionKind::Play});
        plays_.push_back({frequency_hz, carrier});
    }
    void push_value(InstructionKind kind, std::uint32_t line, std::uint32_t frame, std::uint32_t start, double value) {
        records_.push_back({value, line, frame, start, 0, 0, kind});
    }

    // A capture's bit, bound once its measurement is known.
    void set_bit(std::size_t i, std::uint32_t bit) { records_[i].extra = bit + 1; }

    // Room for `records` in all, `plays` of them plays, made once (a large list on huge pages
    // where the system offers them).
    void reserve(std::size_t records, std::size_t plays);
    // The records room is made for, and the plays held.
    std::size_t capacity() const { return records_.capacity(); }
    std::size_t plays() const { return plays_.size(); }
    // The bytes the list holds for `records` records, as many of them plays as now.
    std::uint64_t bytes_for(std::uint64_t records) const;

private:
    struct Packed {
        double value = 0;          // play: phase; phase and frequency instructions: value
        std::uint32_t line = 0;
        std::uint32_t frame = 0;
        std::uint32_t start = 0;
        std::uint32_t word = 0;    // play: waveform; delay, capture: length
        std::uint32_t extra = 0;   // play: its place among the plays; capture: bit + 1, or 0
        InstructionKind kind = InstructionKind::Barrier;
    };
    static_assert(sizeof(Packed) == 32);
    struct PlayCarrier {
        double frequency_hz = 0;
        double carrier = 0;
    };

    std::vector<Packed, HugePageAllocator<Packed>> records_;
    std::vector<PlayCarrier, HugePageAllocator<PlayCarrier>> plays_;
};

}  // namespace vop::pulse
