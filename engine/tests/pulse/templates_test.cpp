// Waveform templates against their closed forms, their keys and interning, and the
// calibration values and functions with their refusals.
#include <gtest/gtest.h>

#include <cmath>

#include "core/portable_math.hpp"
#include "pulse/reader/templates.hpp"
#include "pulse_support.hpp"

namespace vop::pulse {
namespace {

using testing::read;

// The schedule of one `cal` block that declares a drive frame and plays `play` on it.
QasmResult<PulseSchedule> played(const std::string& waveform, double dt = 0.5) {
    // The waveform text is spliced in as the second argument of the only play, so its samples land
    // in waveforms[0]. dt is the sample length in nanoseconds.
    return read("cal { port d0; frame f = newframe(d0, 5.0e9, 0); play(f, " + waveform + "); }", dt);
}

// Gives "code: message" for a body that is refused and the bare word "read" for one that is
// accepted, so a case that wrongly passes shows up as a plain mismatch. The body can use f, a
// frame on the drive port d0, and r, a frame on the acquisition port a0.
std::string refusal(const std::string& body) {
    auto s = read("cal { port d0; frame f = newframe(d0, 5.0e9, 0); port a0; frame r = newframe(a0, 5.0e9, 0); " + body + " }");
    return s ? std::string("read") : s.diagnostic().code.data() + std::string(": ") + s.diagnostic().message;
}

TEST(WaveformTemplates, ClosedForms) {
    auto g = played("gaussian(1, 4dt, 1dt)");
    ASSERT_TRUE(g) << g.diagnostic().message;
    const auto& w = g->waveforms[0].samples;
    ASSERT_EQ(w.size(), 4u);
    // Samples are taken at the middle of each step, measured from the centre of the pulse: with 4
    // samples and sigma 1, x is -1.5, -0.5, 0.5, 1.5, and exp(-x²/2) gives exponents -1.125 and
    // -0.125. The comparison is exact because the expected values come from portable_exp; against
    // std::exp only closeness is asked.
    const double expected[] = {portable_exp(-1.125), portable_exp(-0.125), portable_exp(-0.125), portable_exp(-1.125)};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(w[k].re, expected[k]);
        EXPECT_EQ(w[k].im, 0.0);
    }
    EXPECT_NEAR(w[0].re, std::exp(-1.125), 1e-15);
    EXPECT_EQ(g->waveforms[0].name, "gaussian(1, 4dt, 1dt)");

    // The flat width equals the whole length, so no sample falls on a Gaussian edge and each one
    // is exactly the amplitude.
    auto flat = played("gaussian_square(1, 10dt, 10dt, 2dt)");
    ASSERT_TRUE(flat);
    for (const Sample& s : flat->waveforms[0].samples) EXPECT_EQ(s.re, 1.0);

    // An odd length puts a sample right on the centre: 3 samples lie at x = -1, 0, 1, so the
    // middle one is the full amplitude 2 and the first is 2/cosh(1).
    auto sech = played("sech(2, 3dt, 1dt)");
    ASSERT_TRUE(sech);
    EXPECT_EQ(sech->waveforms[0].samples[1].re, 2.0);  // x = 0: sech(0) = 1
    EXPECT_NEAR(sech->waveforms[0].samples[0].re, 2.0 / std::cosh(1.0), 1e-15);

    auto drag = played("drag(1, 3dt, 1dt, 0.5)");
    ASSERT_TRUE(drag);
    // x = -1: g = exp(-1/2), f = x·β/(-σ²)·g = 0.5·g, the sample (g, f).
    EXPECT_NEAR(drag->waveforms[0].samples[0].re, std::exp(-0.5), 1e-15);
    EXPECT_NEAR(drag->waveforms[0].samples[0].im, 0.5 * std::exp(-0.5), 1e-15);

    auto sine = played("sine(1, 4dt, 500000000, 0)");  // ν = 0.25 at dt 0.5 ns
    ASSERT_TRUE(sine);
    // The sine is sampled at the start of each step, not the middle: sin(2π·0.25·k) for k = 0 to 3
    // is 0, 1, 0, -1. Mid-step sampling would give about 0.707 first. A tolerance is needed since
    // π is rounded.
    const double quarter[] = {0, 1, 0, -1};
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(sine->waveforms[0].samples[k].re, quarter[k], 1e-15);

    auto c = played("constant(0.5, 1dt)");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->waveforms[0].samples.size(), 1u);
    EXPECT_EQ(c->waveforms[0].samples[0].re, 0.5);
}

// Plays whose waveforms have equal values share one entry, however the source spells them:
// amplitudes 1, 1.0 and 1+0im all point to entry 0. The amplitude -0.0 is a different value and
// takes entry 1, and the explicit samples take entry 2 under their variable's name. Five plays
// thus leave three waveforms.
TEST(WaveformTemplates, KeysShareEqualWaveforms) {
    auto s = read("cal { port d0; frame f = newframe(d0, 5.0e9, 0);"
                  " play(f, gaussian(1, 4dt, 1dt)); play(f, gaussian(1.0, 4dt, 1.0dt)); play(f, gaussian(1+0im, 4dt, 1dt));"
                  " play(f, gaussian(-0.0, 4dt, 1dt)); waveform w = {1, 2im}; play(f, w); }");
    ASSERT_TRUE(s) << s.diagnostic().message;
    ASSERT_EQ(s->waveforms.size(), 3u);
    EXPECT_EQ(s->instructions[0].waveform, 0u);
    EXPECT_EQ(s->instructions[1].waveform, 0u);
    EXPECT_EQ(s->instructions[2].waveform, 0u);
    EXPECT_EQ(s->instructions[3].waveform, 1u);
    EXPECT_EQ(s->waveforms[2].name, "w");
    const std::vector<Sample> one = {{1.0, 0.0}};
    // Each component is written as the 16 hex digits of its double, real part first: 1.0 is
    // 3ff0000000000000 and the imaginary 0.0 is sixteen zeros.
    EXPECT_EQ(samples_key_text(one), "3ff00000000000000000000000000000");
}

// Drives the expression evaluator directly, without a surrounding program, so the text and dt_ns
// that a read would supply are set by hand first. Evaluating the call is enough to register its
// key.
TEST(WaveformTemplates, TheGaussianKey) {
    PulseReader reader;
    reader.text = "gaussian(1, 4dt, 1dt)";
    reader.schedule.dt_ns = 0.5;
    auto tokens = qasm::qasm_lex(reader.text);
    ASSERT_TRUE(tokens);
    auto e = read_calibration_expression(reader.text, *tokens, Span{});
    ASSERT_TRUE(e);
    auto v = eval_cal_expr(reader, *e, {});
    ASSERT_TRUE(v) << v.diagnostic().message;
    ASSERT_EQ(reader.waveform_keys.size(), 1u);
    // The key is the template name, the amplitude's two components as hex doubles, the length in
    // samples and sigma as a hex double. Sigma is counted in samples too: 1dt is stored as 1.0,
    // not as 0.5 ns.
    EXPECT_EQ(reader.waveform_keys.begin()->first, "gaussian:3ff00000000000000000000000000000:4:3ff0000000000000");
}

// Code and wording are both compared in full, so a reworded diagnostic must be changed here as
// well. Some cases rest on a computed value: 1.25ns at 0.5 ns per sample is 2.5 samples, and
// shifting the 5.0e9 frame by -6e9 reports the resulting -1000000000 rather than the shift. A
// length of 5000000 exceeds both the waveform and the schedule limit, and the schedule limit is
// the one reported. The literal 9007199254740993 is 2^53 + 1.
TEST(WaveformTemplates, RefusalsInTheirWords) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"play(f, constant(0.5, 0dt));", "Q456: a waveform is 1 to 1048576 samples long, not 0"},
        {"play(f, gaussian_square(1, 10dt, 11dt, 2dt));", "Q456: the flat width, 11 samples, is longer than the waveform, 10"},
        {"play(f, gaussian(1, 10dt, 0dt));", "Q456: sigma is 0 samples; it is more than 0"},
        {"play(f, drag(1, 10dt, 2dt, true));", "Q456: beta is a number, not a boolean"},
        {"play(f, sine(1, 8dt, 0, 2000000));", "Q456: sine has a sample that is not a finite number"},
        {"play(f, gaussian(1, 4dt));", "Q456: gaussian takes 3 arguments, not 2"},
        {"play(f, square(1, 4dt));",
         "Q456: square is not a waveform template the reader samples: constant, gaussian, sech, gaussian_square, drag, "
         "sine are, and explicit samples {s0, s1, …}"},
        {"play(f, {});", "Q456: a waveform holds 1 to 1048576 samples"},
        {"play(f, {1, true});", "Q456: a waveform's sample is a real or complex number, not a boolean"},
        {"play(f, constant(1, 5000000dt));", "Q458: a waveform's length is 5000000 samples; a schedule holds at most 4194304"},
        {"play(f, constant(1, -1dt));", "Q458: a waveform's length is -1 samples; a duration is 0 or more"},
        {"play(f, constant(1, 1.25ns));",
         "Q458: a waveform's length is 2.5 samples at dt = 0.5 ns: a duration in a calibration is a whole number of "
         "samples (write it in dt)"},
        {"float x = sqrt(-1);", "Q110: the square root of a negative number"},
        {"float x = sqrt(2, 3);", "Q104: sqrt takes one argument"},
        {"float x = sin(true);", "Q110: sin takes a number, not a boolean"},
        {"float x = sin(exp(1000));", "Q110: sin takes a number, not a number"},
        {"bit b = capture(f, 100dt);",
         "Q461: a capture is on a frame of an acquisition port (a0 for qubit 0); f is on d0, a drive port"},
        {"bit b = capture(r, 0dt);", "Q461: a capture lasts at least one sample"},
        {"float x = get_phase(f);",
         "Q455: get_phase: the reader does not read a frame's state back; keep the value in a constant"},
        {"float x = foo(1);",
         "Q455: foo is not a function a calibration takes: sin, cos, sqrt, exp, the waveform templates (constant, "
         "gaussian, sech, gaussian_square, drag, sine) and the captures"},
        {"float x = 9007199254740993;", "Q112: 9007199254740993 is past 2^53, the largest whole number a calibration holds exactly"},
        {"float x = -true;", "Q110: `-` does not apply to a boolean"},
        {"complex x = (1+1im) / 0im;", "Q113: division by zero"},
        {"float x = 1 / -0.0;", "Q113: division by zero"},
        {"float x = 2 ** 65;", "Q455: a power in a calibration has a whole exponent of at most 64 (write sqrt for a square root)"},
        {"float x = 0 ** -1;", "Q113: division by zero"},
        {"duration x = 100ns + 2;", "Q110: `+` between a duration and a number"},
        {"bool x = 100ns < 200ns;", "Q110: `<` between a duration and a duration"},
        {"int x = int(2.0);", "Q123: a cast of a number to int in a calibration"},
        {"uint x = -1;", "Q112: an uint is a whole number from 0, not -1"},
        {"int x = 2.5;", "Q112: an int is a whole number, not 2.5"},
        {"int x = true;", "Q110: a int is declared with a boolean"},
        {"float pi = 1;", "Q106: pi is a built-in name"},
        {"float x = 1; float x = 2;", "Q101: x is declared twice"},
        {"play(r, constant(1, 4dt));",
         "Q457: a play on r, a frame of the acquisition port a0: acquisition ports are captured, not played on"},
        {"shift_frequency(f, -6e9);", "Q457: a frame's frequency is a number of hertz, 0 or more, not -1000000000"},
        {"play(d0, constant(1, 4dt));", "Q457: a play is on a frame, not a port"},
        {"return 1;", "Q455: `return` in a `cal` block: only a measurement's `defcal` returns its capture"},
        {"if (true) { }",
         "Q455: `if` in a calibration: the pulse reader takes straight-line calibrations (plays, delays, phase and "
         "frequency changes, captures, barriers), each a statement of its own"},
        {"play(f, constant(1, 4dt))", "Q004: expected `;`"},
        {"x += 1;",
         "Q455: a statement the pulse reader does not take in a calibration: it takes ports, frames, waveforms, values, "
         "bits, play, delay, shift_phase, set_phase, shift_frequency, set_frequency, captures, barriers and `return`"},
        {"extern frame g;",
         "Q455: an `extern` function: its body is outside the program; the pulse reader samples the templates constant, "
         "gaussian, sech, gaussian_square, drag, sine itself, and takes `extern port`"},
        {"cal { }", "Q455: a calibration inside a calibration: `cal` and `defcal` stand at the top level"},
    };
    // Each body is read as a program of its own, so names such as x can recur from case to case.
    // The helper adds only a closing brace, which is why the play without a semicolon is still
    // refused for it.
    for (const auto& [body, expected] : cases) EXPECT_EQ(refusal(body), expected) << body;
}

// Only z and d reach the schedule: 2im * 2im is -4, and 100ns * 2 is 200 ns, or 400 samples. The
// other declarations are checked just by being accepted. They sit at the edge of the refusals
// above: 2 ** 64 has the largest exponent allowed, a duration divided by a duration is a plain
// number that a float can hold, and -0.0 counts as zero for a uint.
TEST(CalibrationValues, ArithmeticAndCasts) {
    auto s = read("cal { port d0; frame f = newframe(d0, 5.0e9, 0);"
                  " float a = 2 ** 64; float b = (-2) ** 3; float c = float(2); complex z = 2im * 2im;"
                  " duration d = 100ns * 2; float r = 100ns / 50ns; uint u = -0.0; play(f, constant(z, d)); }");
    ASSERT_TRUE(s) << s.diagnostic().message;
    // constant(-4, 400 samples at 0.5 ns).
    EXPECT_EQ(s->waveforms[0].samples.size(), 400u);
    EXPECT_EQ(s->waveforms[0].samples[0].re, -4.0);
}

}  // namespace
}  // namespace vop::pulse
