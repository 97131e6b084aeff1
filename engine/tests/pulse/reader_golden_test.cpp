// Golden digests of the pulse reader's schedules: every field of every record, doubles by their
// bits, so a faster reader must give the same schedule bit for bit. The digests were taken
// before the reader's records were laid out for speed.
#include <gtest/gtest.h>

#include <string>

#include "golden_support.hpp"
#include "pulse_support.hpp"

namespace vop::pulse {
namespace {

// Feeds a schedule field by field into a digest and compares the hex result with stored values for
// two fixed programs. List lengths go in ahead of their elements, so an item that moves from one
// list to its neighbour changes the stream, and optional values are encoded so that absence
// differs from a present value. The order of the feeding calls is itself part of the digest, so
// reordering or adding one invalidates the stored values. Source lines are hashed too, which means
// that even a line break added to a golden program can change its digest.
std::string schedule_golden_digest(const PulseSchedule& s) {
    vop_test::GoldenDigest d;
    d.f64(s.dt_ns);
    d.u64(s.duration);
    // The leading sign tells a declared grammar, "+openpulse" for the mixed program, from none,
    // which gives "-".
    d.text(s.grammar ? "+" + *s.grammar : "-");
    d.u64(s.ports.size());
    for (const PulsePort& p : s.ports) {
        d.text(p.name);
        d.u64(p.qubit);
        d.u64(static_cast<std::uint64_t>(p.kind));
    }
    d.u64(s.frames.size());
    for (const PulseFrame& f : s.frames) {
        d.text(f.name);
        d.u64(f.port);
        d.f64(f.frequency_hz);
        d.f64(f.phase);
    }
    d.u64(s.waveforms.size());
    for (const PulseWaveform& w : s.waveforms) {
        d.text(w.name);
        d.u64(w.samples.size());
        for (const Sample& x : w.samples) {
            d.f64(x.re);
            d.f64(x.im);
        }
    }
    d.u64(s.instructions.size());
    for (const PulseInstruction& i : s.instructions) {
        d.u64(static_cast<std::uint64_t>(i.kind));
        d.u64(i.line);
        d.u64(i.frame);
        d.u64(i.waveform);
        // Zero stands for no bit and an index moves up by one, so bit 0 gives 1 and bit 1 gives 2;
        // widening to 64 bits first keeps the addition from wrapping.
        d.u64(i.bit ? 1 + std::uint64_t{*i.bit} : 0);
        d.u64(i.start);
        d.u64(i.length);
        d.f64(i.phase);
        d.f64(i.frequency_hz);
        d.f64(i.carrier);
        d.f64(i.value);
    }
    d.u64(s.calls.size());
    for (const GateCall& c : s.calls) {
        d.text(c.name);
        d.ids(c.qubits);
        d.u64(c.params.size());
        for (double p : c.params) d.f64(p);
        d.u64(c.start);
        d.u64(c.end);
        d.u64(c.line);
    }
    d.u64(s.bits.size());
    for (const std::string& b : s.bits) d.text(b);
    d.u64(s.calibration_texts.size());
    for (const std::string& t : s.calibration_texts) d.text(t);
    d.u64(s.warnings.size());
    for (const Diagnostic& w : s.warnings) {
        d.text(w.code);
        d.text(w.message);
    }
    return d.hex();
}

// The pulse bench's program: 262,144 calls of one calibration, 1,048,576 instructions.
std::string golden_million_instructions() {
    std::string text =
        "OPENQASM 3.0;\ncal { port d0; frame f0 = newframe(d0, 5.0e9, 0); }\n"
        "defcal g $0 { play(f0, constant(0.1, 1dt)); shift_phase(f0, 0.1); shift_phase(f0, 0.2); shift_phase(f0, 0.3); }\n";
    // Four instructions a call times 262,144 calls gives 1,048,576, exactly the most the reader
    // accepts in one schedule, so a fifth instruction in the body would have the program refused.
    for (int i = 0; i < 262144; ++i) text += "g $0;\n";
    return text;
}

// Two qubits, every instruction kind, fixed and named parameters, measurements into bits.
std::string golden_mixed_program() {
    std::string text =
        "OPENQASM 3.0;\ndefcalgrammar \"openpulse\";\nbit[2] c;\nconst float amp = 0.25;\n"
        "cal { port d0; port d1; port a0; frame f0 = newframe(d0, 5.0e9, 0.3); frame f1 = newframe(d1, 5.1e9, 0);\n"
        "frame r0 = newframe(a0, 6.0e9, 0); waveform w = {0.1, 0.2 + 0.1im, -0.3im};\n"
        "play(f0, w); delay[7dt] f1; set_frequency(f1, 5.2e9); }\n"
        "defcal x $0 { play(f0, gaussian(amp, 40dt, 10dt)); shift_phase(f0, 1.5); }\n"
        "defcal rz(float t) $1 { shift_phase(f1, t); play(f1, drag(0.2, 32dt, 8dt, 0.1)); shift_frequency(f1, 1.0e6); }\n"
        "defcal rz(0.5) $1 { set_phase(f1, 0.5); play(f1, constant(0.1, 5dt)); }\n"
        "defcal measure $0 -> bit { return capture_v2(r0, 100dt); }\n";
    for (int i = 0; i < 40; ++i) {
        // The parameter is exactly 0.5 at i = 4, where the fixed rz(0.5) calibration is chosen;
        // the other values of i go to rz(float t).
        text += "x $0;\nrz(" + std::to_string(0.125 * i) + ") $1;\n";
        if (i % 5 == 0) text += "barrier $0, $1;\n";
        if (i % 7 == 0) text += "delay[" + std::to_string(3 + i) + "dt] $0;\n";
        // The measuring rounds are i = 0, 9, 18, 27 and 36, which alternate between c[0] and c[1].
        if (i % 9 == 0) text += "c[" + std::to_string(i % 2) + "] = measure $0;\n";
    }
    text += "barrier;\nmeasure $0 -> c[1];\n";
    return text;
}

TEST(PulseReaderGolden, SchedulesKeepTheirBits) {
    const struct {
        std::string name;
        std::string program;
        std::size_t instructions;
        const char* digest;
    } cases[] = {
        {"million instructions", golden_million_instructions(), 1048576, "82e961792925f889ce8d0d22ee52b9205640f887d4bd30f880ae88bdd26e1725"},
        {"mixed", golden_mixed_program(), 0, "d15110863272cd48f1d5fb44d7eb762acc33c6f2c531b67f3e01c820f1b55fd8"},
    };
    for (const auto& c : cases) {
        auto s = testing::read(c.program);
        ASSERT_TRUE(s) << c.name << ": " << s.diagnostic().message;
        // Zero means the count is not checked: the mixed program relies on its digest, whose
        // failure message prints the count that was found.
        if (c.instructions) { EXPECT_EQ(s->instructions.size(), c.instructions) << c.name; }
        EXPECT_EQ(schedule_golden_digest(*s), c.digest) << c.name << " (" << s->instructions.size() << " instructions)";
    }
}

}  // namespace
}  // namespace vop::pulse
