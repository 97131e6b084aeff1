// The OpenPulse reader: one good and one bad program per statement kind, with the exact
// refusals and their positions, and the schedule's timing rules.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "pulse/reader/statements.hpp"
#include "qasm/parse.hpp"
#include "pulse_support.hpp"

namespace vop::pulse {
namespace {

using testing::kFrames;
using testing::read;
using testing::repeated_text;

// Feeds short OpenPulse programs to the reader and checks either the schedule that comes back or
// the code, wording and position of the diagnostic that refuses them. Tables of Refusal rows cover
// the refusals, while the remaining tests look at timing, phases, bits, limits, the memory budget
// and the reading of a body or program in pieces. Where a limit is tested, a program that just
// fits is often paired with one that goes a single step past it. Most tests go through read, which
// sets no budget; the statement tests call the lexing and splitting routines directly. Expected
// lines and columns count from 1 and depend on the exact layout of the program texts.
struct Refusal {
    std::string program;
    std::string code;
    std::string message;
    std::uint32_t line = 0;  // 0: no position expected
    std::uint32_t column = 0;
};

const std::string gate_x = kFrames + "defcal x $0 { play(f0, gaussian(0.5, 160dt, 40dt)); }\n";

TEST(PulseReader, RefusesEachStatementKindInItsOwnWords) {
    const std::vector<Refusal> cases = {
        {"qubit q;", "Q460",
         "a pulse program names physical qubits ($0, $1, …), which its calibrations and ports name; a declared qubit "
         "reaches no port",
         1, 1},
        {"OPENQASM 2.0;\nqreg q[2];\ncreg c[2];", "Q460",
         "a pulse program names physical qubits ($0, $1, …), which its calibrations and ports name; a declared qubit "
         "reaches no port",
         2, 1},
        {"reset $0;", "Q460",
         "`reset` in a pulse run: the schedule starts from the ground state; calibrate a reset as pulses if it needs one", 1,
         1},
        {"bit[65] c;", "Q460", "a bit register's size is a whole number from 1 to 64, not a number", 1, 5},
        {"bit[0] c;", "Q460", "a bit register's size is a whole number from 1 to 64, not a number", 1, 5},
        {"bit[1.5] c;", "Q460", "a bit register's size is a whole number from 1 to 64, not a number", 1, 5},
        {"bit[true] c;", "Q460", "a bit register's size is a whole number from 1 to 64, not a boolean", 1, 5},
        {"bit c = 0;", "Q460",
         "a pulse program's bits are written by its measurements: declare them without a value (`bit[2] c;`)", 1, 1},
        {"input bit b;", "Q460",
         "a pulse program's bits are written by its measurements: declare them without a value (`bit[2] c;`)", 1, 1},
        {"bit c;\nbit c;", "Q101", "c is declared twice", 2, 5},
        {"const float amp = 0.5;\nbit amp;", "Q101", "amp is declared twice", 2, 5},
        {"float amp = 0.5;", "Q460",
         "a statement a pulse program does not take: it holds calibrations (`cal`, `defcal`), constants, bits, and gate "
         "calls, measurements, barriers and delays on physical qubits",
         1, 1},
        {gate_x + "ctrl @ x $0, $1;", "Q460",
         "a modifier on a gate in a pulse run: each gate plays its own calibration, so calibrate the gate the modifier "
         "makes and call it",
         3, 1},
        {gate_x + "x[100dt] $0;", "Q460",
         "a gate's duration in a pulse run: the gate lasts as long as its calibration plays", 3, 3},
        {gate_x + "rx(100dt) $0;", "Q460", "a gate's parameter is a number, not a duration", 3, 4},
        {gate_x + "x $1;", "Q459",
         "no `defcal` calibrates x on $1 with 0 parameters: a pulse run plays each gate's calibration, so add `defcal x "
         "$1 { … }` before the call; x is calibrated on $0",
         3, 1},
        {"gate g a { }\ng $0;", "Q459",
         "no `defcal` calibrates g on $0 with 0 parameters: a pulse run plays each gate's calibration, so add `defcal g "
         "$0 { … }` before the call",
         2, 1},
        {"bit[1] c;\nc[0] = 1;", "Q460",
         "a statement a pulse program does not take: it holds calibrations (`cal`, `defcal`), constants, bits, and gate "
         "calls, measurements, barriers and delays on physical qubits",
         2, 1},
        {"cal { port q0; }", "Q457",
         "the port q0 reaches no qubit: name drive ports d0, d1, …, measurement ports m0, … and acquisition ports a0, …, "
         "or map it in the job's pulse.ports",
         1, 7},
        {"cal { port d0; frame f = newframe(d0, -1.0, 0); }", "Q457",
         "a frame's frequency is a number of hertz, 0 or more, not -1", 1, 16},
        {"defcal x q { }", "Q455",
         "a `defcal` over the qubit argument q: the pulse reader takes calibrations of physical qubits ($0), each naming "
         "its own frames",
         1, 10},
        {"defcal x { }", "Q004", "the `defcal` of x names no physical qubit ($0)", 1, 1},
        {"defcal rx(0.5, ) $0 { }", "Q004", "expected a parameter", 1, 10},
        {"defcal rx(theta) $0 { }", "Q102",
         "theta is not declared: a calibration names the ports, frames, waveforms and values its `cal` blocks declare, "
         "and its own parameters",
         1, 11},
        {"defcal rx(true) $0 { }", "Q455", "a calibration's fixed parameter is a number, not a boolean", 1, 11},
        {"defcal x $0 { port d0; }", "Q455",
         "a port or a frame made inside a `defcal`: declare ports and frames in a `cal` block, so every calibration "
         "plays on the same frames",
         1, 15},
        {"defcalgrammar \"pulse\";", "Q454",
         "`defcalgrammar \"pulse\"`: the pulse reader reads the calibration grammar \"openpulse\" alone", 1, 1},
        {kFrames + "bit[2] c;\ndefcal measure $0 -> bit { return capture_v2(r0, 100dt); }\nc = measure $0;", "Q321",
         "c is 2 bits: measure one qubit into one bit (`c[0] = measure $0;`)", 4, 1},
        {kFrames + "bit[2] c;\ndefcal measure $0 -> bit { return capture_v2(r0, 100dt); }\nc[2] = measure $0;", "Q107",
         "c has bits 0 to 1", 4, 3},
        {"measure $0 -> d[0];", "Q102", "d is not a declared bit register", 1, 15},
        {"measure q;", "Q460", "a pulse program acts on physical qubits ($0, $1, …)", 1, 9},
        {"if (true) { }", "Q460",
         "a statement a pulse program does not take: it holds calibrations (`cal`, `defcal`), constants, bits, and gate "
         "calls, measurements, barriers and delays on physical qubits",
         1, 1},
        {"delay[100] $0;", "Q406", "the delay is a duration: give it a unit (`160dt`, `80ns`)", 1, 7},
        {"cal { delay[4194300dt] ; }", "Q457", "a delay in a calibration names its frames: `delay[100dt] f;`", 1, 7},
        {"x $0, $0;", "Q109", "$0 is named twice", 1, 7},
        {"cal { port d0; frame f = newframe(d0, 5.0e9, 0); waveform a = constant(1, 1048576dt);\n"
         "waveform b = constant(0.5, 1048576dt); waveform c = constant(0.25, 1048576dt);\n"
         "waveform d = constant(0.125, 1048576dt); waveform b2 = constant(0.5, 1048576dt);\n"
         "waveform e = constant(0.0625, 1dt); }",
         "Q456", "the waveforms hold more than 4194304 samples in all", 4, 14},
        {"cal { f.phase = 1; }", "Q455",
         "a frame's attributes (`f.phase`, `f.frequency`, `f.time`) are not taken: write set_phase, shift_phase, "
         "set_frequency and shift_frequency",
         1, 8},
    };
    for (const Refusal& c : cases) {
        // Reading ends at one diagnostic, so a row's program should hold a single fault, or have
        // its expected fault be the one reported first.
        auto s = read(c.program);
        ASSERT_FALSE(s) << c.program;
        const Diagnostic& d = s.diagnostic();
        EXPECT_EQ(d.code, c.code) << c.program;
        EXPECT_EQ(d.message, c.message) << c.program;
        if (c.line != 0) {
            // This has to be an assertion that ends the test, because the next two lines
            // dereference the position.
            ASSERT_TRUE(d.position) << c.program;
            EXPECT_EQ(d.position->line, c.line) << c.program;
            EXPECT_EQ(d.position->column, c.column) << c.program;
        }
    }
}

// A calibration's body is checked where each call runs it: a later call that fails names the
// body's statement, and an earlier call's success does not carry over.
TEST(PulseReader, ACallThatFailsNamesTheStatementOfItsCalibration) {
    const std::vector<Refusal> cases = {
        {kFrames + "defcal g(float a) $0 { shift_phase(f0, sqrt(a)); }\ng(1) $0;\ng(-1) $0;", "Q110",
         "the square root of a negative number", 2, 45},
        {kFrames + "defcal w $0 { play(f0, constant(0.1, 1048576dt)); }\nw $0;\nw $0;\nw $0;\nw $0;\nw $0;", "Q458",
         "the schedule runs past 4194304 samples on f0", 2, 15},
        {kFrames + "defcal g(float a) $0 { play(f0, constant(a, 10dt)); }\ng(0.5) $0;\ng(0.5) $0;\ng(1.5) $0;", "", "", 0, 0},
        {kFrames + "defcal g $0 { play(f0, gaussian(0.5, 16dt, w)); }\ng $0;", "Q102",
         "w is not declared: a calibration names the ports, frames, waveforms and values its `cal` blocks declare, and "
         "its own parameters",
         2, 44},
        {kFrames + "defcal g $0 { play(f0, gaussian(0.5, 16dt, s)); }\ncal { duration s = 4dt; }\ng $0;\ng $0;\n"
                   "cal { waveform s = constant(1, 2dt); }",
         "Q101", "s is declared twice", 6, 7},
        {kFrames + "defcal g(float d) $0 { delay[d * 1dt] f0; }\ng(4) $0;\ng(-4) $0;", "Q458",
         "the delay is -4 samples; a duration is 0 or more", 2, 30},
        {kFrames + "defcal g $0 { play(f0, constant(0.1, 1dt)); shift_phase(f0, 0.1); shift_phase(f0, 0.2); "
                   "shift_phase(f0, 0.3); set_phase(f0, 0.4); }\n" + repeated_text("g $0;\n", 209716),
         "Q458", "the schedule holds more than 1048576 instructions", 2, 45},  // the last call's play fits
    };
    for (const Refusal& c : cases) {
        auto s = read(c.program);
        // An empty code marks a row that must be read. Its two g(0.5) calls share one waveform and
        // g(1.5) needs a second, which gives 2 waveforms for 3 plays; the third play uses index 1
        // and starts at 20, after two plays of 10 samples.
        if (c.code.empty()) {
            ASSERT_TRUE(s) << c.program << ": " << s.diagnostic().message;
            EXPECT_EQ(s->waveforms.size(), 2u) << c.program;
            EXPECT_EQ(s->instructions.size(), 3u) << c.program;
            EXPECT_EQ(s->instructions[2].waveform, 1u) << c.program;
            EXPECT_EQ(s->instructions[2].start, 20u) << c.program;
            continue;
        }
        ASSERT_FALSE(s) << c.program;
        const Diagnostic& d = s.diagnostic();
        EXPECT_EQ(d.code, c.code) << c.program;
        EXPECT_EQ(d.message, c.message) << c.program;
        ASSERT_TRUE(d.position) << c.program;
        EXPECT_EQ(d.position->line, c.line) << c.program;
        EXPECT_EQ(d.position->column, c.column) << c.program;
    }
}

TEST(PulseReader, TheSamplePeriodIsPositiveAndHasNoPosition) {
    // NaN fails every ordered comparison, so a check written as dt <= 0 alone would let it
    // through; infinity needs turning away as well. The program is empty, which shows that the
    // sample period is judged even when there is nothing to schedule.
    for (double dt : {0.0, -1.0, double(INFINITY), double(NAN)}) {
        auto s = read("", dt);
        ASSERT_FALSE(s);
        EXPECT_EQ(s.diagnostic().code, "Q458");
        EXPECT_FALSE(s.diagnostic().position);
    }
    EXPECT_EQ(read("", 0.0).diagnostic().message, "the sample period is 0 ns; it is a positive number of nanoseconds");
    // This is the smallest positive double, a subnormal, so the condition is strictly above zero
    // with no practical minimum.
    EXPECT_TRUE(read("", 5e-324));
}

TEST(PulseReader, EmptyProgramsGiveAnEmptySchedule) {
    // The second text shows that a version line and an include add no instruction, no warning and
    // no grammar of their own.
    for (const char* text : {"", "OPENQASM 3.0;\ninclude \"stdgates.inc\";\n"}) {
        auto s = read(text);
        ASSERT_TRUE(s) << s.diagnostic().message;
        EXPECT_EQ(s->duration, 0u);
        EXPECT_TRUE(s->instructions.empty());
        EXPECT_TRUE(s->warnings.empty());
        EXPECT_FALSE(s->grammar);
    }
}

TEST(PulseReader, TwoCallsOfOneCalibrationFollowEachOther) {
    auto s = read("cal { port d0; frame f0 = newframe(d0, 5.0e9, 0); }\n"
                  "defcal x $0 { play(f0, gaussian(0.5, 160dt, 40dt)); }\nx $0; x $0;\n");
    ASSERT_TRUE(s) << s.diagnostic().message;
    // Both calls evaluate the same envelope, and the schedule stores its samples once while
    // keeping a play instruction for each call.
    ASSERT_EQ(s->waveforms.size(), 1u);
    EXPECT_EQ(s->waveforms[0].samples.size(), 160u);
    ASSERT_EQ(s->instructions.size(), 2u);
    EXPECT_EQ(s->instructions[0].start, 0u);
    EXPECT_EQ(s->instructions[1].start, 160u);
    ASSERT_EQ(s->calls.size(), 2u);
    EXPECT_EQ(s->calls[0].name, "x");
    EXPECT_EQ(s->calls[0].qubits, (std::vector<std::uint32_t>{0}));
    EXPECT_EQ(s->calls[0].start, 0u);
    // The end is exclusive: the first call covers samples 0 to 159, the second starts at 160, and
    // the duration equals the last end.
    EXPECT_EQ(s->calls[0].end, 160u);
    EXPECT_EQ(s->calls[1].start, 160u);
    EXPECT_EQ(s->calls[1].end, 320u);
    EXPECT_EQ(s->duration, 320u);
    // A cal block and a defcal each warn once (Q453).
    ASSERT_EQ(s->warnings.size(), 2u);
    EXPECT_EQ(s->warnings[1].message, "the `defcal` of x read as OpenPulse; it runs at each call");
}

TEST(PulseReader, BitsConstantsAndGrammar) {
    auto s = read("defcalgrammar \"openpulse\";\nbit c;\nbit[2] d;\ncreg e[1];\nconst float amp = 0.5;\n"
                  "pragma keep this\ncal { }\n");
    ASSERT_TRUE(s) << s.diagnostic().message;
    // Registers are flattened in the order they are declared. A plain `bit c` keeps its bare name,
    // while a register of size one still carries an index, as e[0] shows.
    EXPECT_EQ(s->bits, (std::vector<std::string>{"c", "d[0]", "d[1]", "e[0]"}));
    EXPECT_EQ(s->grammar, "openpulse");
    EXPECT_EQ(s->calibration_texts.size(), 2u);
    ASSERT_EQ(s->warnings.size(), 2u);
    EXPECT_EQ(s->warnings[0].code, "Q013");
    EXPECT_EQ(s->warnings[0].message, "`pragma keep this` is kept, not applied");
    EXPECT_EQ(s->warnings[1].message, "a `cal` block read as OpenPulse and run here");
}

TEST(PulseReader, FixedCalibrationsComeBeforeGeneralOnes) {
    // The general calibration is declared first on purpose: if the reader took the first match,
    // rx(pi/2) would last 10 samples. It must last 20, from the fixed calibration, while rx(0.3)
    // matches no fixed value and falls back to the 10 samples of the general one.
    auto s = read(kFrames +
                  "defcal rx(angle theta) $0 { play(f0, constant(1, 10dt)); }\n"
                  "defcal rx(pi/2) $0 { play(f0, constant(1, 20dt)); }\n"
                  "rx(pi/2) $0; rx(0.3) $0;\n");
    ASSERT_TRUE(s) << s.diagnostic().message;
    ASSERT_EQ(s->calls.size(), 2u);
    EXPECT_EQ(s->calls[0].end - s->calls[0].start, 20u);
    EXPECT_EQ(s->calls[1].end - s->calls[1].start, 10u);
}

TEST(PulseReader, DelaysAndBarriersOnQubitsMoveTheirClocks) {
    auto s = read("cal { port d0; frame f = newframe(d0, 5.0e9, 0); play(f, constant(1, 40dt)); }\n"
                  "cal { port d1; frame g = newframe(d1, 5.1e9, 0); play(g, constant(1, 60dt)); }\n"
                  "barrier $0, $1;\ndelay[100dt] $0;\n");
    ASSERT_TRUE(s) << s.diagnostic().message;
    // The barrier aligns f to 60; the delay runs from 60 to 160 on f alone.
    ASSERT_EQ(s->instructions.size(), 5u);
    // Indices 0 and 1 are the plays. The barrier is recorded once for each of the two frames, at 2
    // and 3, which puts the delay at 4 and makes five instructions in all.
    EXPECT_EQ(s->instructions[2].kind, InstructionKind::Barrier);
    EXPECT_EQ(s->instructions[2].start, 60u);
    EXPECT_EQ(s->instructions[4].kind, InstructionKind::Delay);
    EXPECT_EQ(s->instructions[4].start, 60u);
    EXPECT_EQ(s->duration, 160u);
    // A clock may reach 4194304 exactly; the program after this one adds a single sample on the
    // same frame and is refused. Port d5 shows that the qubits of a program need not start at 0.
    auto past = read("cal { port d5; frame f = newframe(d5, 5.0e9, 0); delay[4194304dt] f; }\n");
    ASSERT_TRUE(past) << past.diagnostic().message;
    auto over = read("cal { port d5; frame f = newframe(d5, 5.0e9, 0); delay[4194304dt] f; delay[1dt] f; }\n");
    ASSERT_FALSE(over);
    EXPECT_EQ(over.diagnostic().message, "the schedule runs past 4194304 samples on f");
}

TEST(PulseReader, CarrierCyclesAndPhases) {
    auto s = read("cal { port d0; frame f = newframe(d0, 5.0e9, 7.0); frame g = newframe(d0, 5.0e9, -1.0);\n"
                  "delay[3dt] f; play(f, constant(1, 1dt)); shift_phase(g, 7.0); shift_phase(g, 7.0); }\n");
    ASSERT_TRUE(s) << s.diagnostic().message;
    // A frame's starting phase is brought into the range from 0 up to one turn. 7.0 loses one turn
    // and becomes about 0.717; for -1.0 the floor is -1, so a turn is added and the phase becomes
    // about 5.283.
    EXPECT_EQ(s->frames[0].phase, 7.0 - 6.283185307179586);
    EXPECT_EQ(s->frames[1].phase, -1.0 - std::floor(-1.0 / 6.283185307179586) * 6.283185307179586);
    // The carrier is the fraction of a cycle at the instruction's start: 3 samples of 0.5 ns are
    // 1.5 ns, which at 5 GHz makes 7.5 cycles and leaves 0.5. The comparison is exact, so rounding
    // in that calculation would show here.
    EXPECT_EQ(s->instructions[1].carrier, 0.5);
    // The amount of a shift is kept as written, unlike a frame's starting phase, so 7.0 is not
    // reduced by a turn.
    EXPECT_EQ(s->instructions[2].value, 7.0);
}

TEST(PulseReader, MeasurementsBindTheirCaptureToTheBit) {
    auto s = read(kFrames + "bit[2] c;\ndefcal measure $0 -> bit { return capture_v2(r0, 100dt); }\n"
                            "c[1] = measure $0;\n");
    ASSERT_TRUE(s) << s.diagnostic().message;
    ASSERT_EQ(s->instructions.size(), 1u);
    EXPECT_EQ(s->instructions[0].kind, InstructionKind::Capture);
    // The bit is an index into the schedule's flattened list of bits, where c[0] is 0 and c[1] is
    // 1.
    EXPECT_EQ(s->instructions[0].bit, 1u);
    // With two captures and no return, nothing says which result belongs in b, so the call is
    // refused and no capture is picked on the program's behalf.
    auto twice = read(kFrames + "defcal measure $0 { capture(r0, 10dt); capture(r0, 10dt); }\nbit b;\nmeasure $0 -> b;\n");
    ASSERT_FALSE(twice);
    EXPECT_EQ(twice.diagnostic().message,
              "the calibration of measure makes 2 captures and returns none: end it with `return capture_v2(a0, …);`");
}

TEST(CalibrationStatements, TokenRoutines) {
    EXPECT_EQ(physical_qubit_index("$0"), 0u);
    // Six digits are the most that are taken; the seven digits of $1234567 are refused below, as
    // are a sign, a letter, a lone $ and a number without its $.
    EXPECT_EQ(physical_qubit_index("$999999"), 999999u);
    for (const char* bad : {"$", "$1234567", "$-1", "$a", "0"}) EXPECT_FALSE(physical_qubit_index(bad)) << bad;
    auto tokens = qasm::qasm_lex("a, (b, c), ");
    ASSERT_TRUE(tokens);
    const auto items = split_top_level(*tokens);
    // The commas inside the parentheses do not split, so the middle item keeps its five tokens:
    // both parentheses, b, the comma and c. A trailing comma leaves an empty third item, which
    // lets a caller notice it.
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[1].size(), 5u);
    EXPECT_TRUE(items[2].empty());
}

TEST(CalibrationStatements, BodiesReadIntoStatements) {
    const std::string text = "{ extern drag(complex a, duration l, duration s, float b) -> waveform; port d0; "
                             "const float[64] x = 1.0; bit b; barrier; delay[10dt] f, g; w = 1; play(f, w); }";
    auto tokens = lex_calibration_text(text, 0, text.size());
    ASSERT_TRUE(tokens);
    // The lexed range includes the outer braces, so the first and last tokens are cut off before
    // the body is read. The span borrows from tokens, which must stay alive during the call.
    auto body = read_calibration_body(text, std::span<const Token>(*tokens).subspan(1, tokens->size() - 2));
    ASSERT_TRUE(body) << body.diagnostic().message;
    std::vector<CalKind> kinds;
    for (const CalStatement& s : *body) kinds.push_back(s.kind);
    // Reading settles the form of a statement and not its names: f, g and w are declared nowhere
    // in this body, yet the delay, the assignment and the play are accepted. Names are looked up
    // when the body runs.
    EXPECT_EQ(kinds, (std::vector<CalKind>{CalKind::ExternDecl, CalKind::PortDecl, CalKind::ValueDecl, CalKind::BitDecl,
                                            CalKind::BarrierStmt, CalKind::DelayStmt, CalKind::AssignStmt,
                                            CalKind::CallStmt}));
    // The type word leaves out the width, so float[64] and float give the same word.
    EXPECT_EQ((*body)[2].type_word, "float");
    EXPECT_EQ((*body)[5].frames.size(), 2u);
}

// What a read holds is counted against the job's budget as it goes: a kept body of 20000 plays
// is refused under 8 MiB, at its statement, and read under 1 GiB.
TEST(PulseReaderBudget, AKeptBodyIsCountedAgainstTheBudget) {
    const std::string text = "OPENQASM 3.0;\n" + kFrames + "defcal x $0 {\n" +
                             repeated_text("play(f0, constant(0.1, 1dt));\n", 20000) + "}\nx $0;\n";
    // The third field is the budget in bytes, and 8 << 20 is the 8 MiB that the message repeats.
    auto small = read_pulse_program(text, PulseReaderContext{{}, 0.5, std::uint64_t{8} << 20});
    ASSERT_FALSE(small);
    EXPECT_EQ(small.diagnostic().code, "J005");
    EXPECT_EQ(small.diagnostic().message,
              "reading the pulse program holds more than 8 MiB by this statement; a job here takes at most 8 MiB: "
              "shorten its calibrations");
    ASSERT_TRUE(small.diagnostic().position);
    EXPECT_EQ(small.diagnostic().position->line, 3u);
    auto roomy = read_pulse_program(text, PulseReaderContext{{}, 0.5, std::uint64_t{1} << 30});
    ASSERT_TRUE(roomy) << roomy.diagnostic().message;
    EXPECT_EQ(roomy->instructions.size(), 20000u);
    // Without a budget nothing is counted.
    auto unbounded = read(text);
    ASSERT_TRUE(unbounded);
    EXPECT_EQ(unbounded->instructions.size(), 20000u);
}

// A sample list one past the limit is refused by its commas before it is lexed, in the words
// and at the place its evaluation would give; at the limit it is read.
TEST(PulseReaderBudget, SampleListsAtAndPastTheLimit) {
    // The builder writes one comma too many and takes it off again, so it needs at least one
    // sample: popping from an empty string is undefined. That is why the empty list further down
    // is written out by hand.
    const auto program = [](std::size_t samples) {
        std::string list = repeated_text("0,", samples);
        list.pop_back();
        return "OPENQASM 3.0;\n" + kFrames + "cal {\n  waveform w = {" + list + "}; play(f0, w); }\n";
    };
    auto at_limit = read(program(1048576));
    ASSERT_TRUE(at_limit) << at_limit.diagnostic().message;
    ASSERT_EQ(at_limit->waveforms.size(), 1u);
    EXPECT_EQ(at_limit->waveforms[0].samples.size(), 1048576u);
    auto past = read(program(1048577));
    ASSERT_FALSE(past);
    EXPECT_EQ(past.diagnostic().code, "Q456");
    EXPECT_EQ(past.diagnostic().message, "a waveform holds 1 to 1048576 samples");
    ASSERT_TRUE(past.diagnostic().position);
    EXPECT_EQ(past.diagnostic().position->line, 4u);
    EXPECT_EQ(past.diagnostic().position->column, 16u);
    // An empty list, refused by its evaluation, gives the same words at the same place.
    auto empty = read("OPENQASM 3.0;\n" + kFrames + "cal {\n  waveform w = {}; play(f0, w); }\n");
    ASSERT_FALSE(empty);
    EXPECT_EQ(empty.diagnostic().message, past.diagnostic().message);
    ASSERT_TRUE(empty.diagnostic().position);
    EXPECT_EQ(empty.diagnostic().position->line, past.diagnostic().position->line);
    EXPECT_EQ(empty.diagnostic().position->column, past.diagnostic().position->column);
}

// Pieces of any size read to the statements the whole body reads to: cuts fall only after a
// statement's `;`, never inside brackets, strings, comments or pragmas, and every place in a
// later piece is where it stands in the whole text.
TEST(CalibrationStatements, PiecesReadAsTheWholeBody) {
    const std::string text =
        "defcal x $0 {\n  play(f, constant(0.1, 4dt)); // a; comment\n /* ; */ delay[10dt] f, g;\n"
        "  waveform w = {0.1, 0.2; 0.3};\n  barrier f; shift_phase(f, (1; 2)); #pragma a;b\n  play(f, w);\n"
        "  é = 1; capture_v2(r, 20dt);\n}";
    // The range runs from just after the first brace up to, but not including, the last one, so no
    // token has to be trimmed as in the test above.
    const std::size_t open = text.find('{') + 1, close = text.size() - 1;
    auto whole_tokens = lex_calibration_text(text, open, close);
    ASSERT_TRUE(whole_tokens);
    auto whole = read_calibration_body(text, *whole_tokens);
    // The whole body reads to its first diagnostic; pieces must give the very same one.
    ASSERT_FALSE(whole);
    const Diagnostic expected = whole.diagnostic();
    ASSERT_TRUE(expected.position);
    // The sizes go from 1, which cuts as early as a statement allows, to 100000, which exceeds the
    // text and leaves it in one piece. The diagnostic may not depend on the choice.
    for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{40}, std::size_t{100000}}) {
        std::vector<std::size_t> sizes;
        auto read = read_calibration_pieces(
            text, Span{1, 1, 0, 0}, open, close,
            [&](std::vector<CalStatement>&& statements, std::size_t) -> QasmStatus {
                // The callback can be handed good statements before the faulty piece is reached,
                // and an empty status tells the reader to carry on. The failure checked below
                // therefore comes from the reading and not from the callback.
                sizes.push_back(statements.size());
                return {};
            },
            piece);
        ASSERT_FALSE(read) << piece;
        EXPECT_EQ(read.diagnostic().message, expected.message) << piece;
        EXPECT_EQ(read.diagnostic().code, expected.code) << piece;
        EXPECT_EQ(read.diagnostic().position->line, expected.position->line) << piece;
        EXPECT_EQ(read.diagnostic().position->column, expected.position->column) << piece;
    }
    // Without the faulty statement, the pieces' statements in order are the whole body's.
    std::string good = text;
    // The lengths passed to replace are in bytes. `é = 1;` counts as 7 because é takes two bytes
    // in UTF-8; a length of 6 would leave its semicolon behind as an extra statement.
    good.replace(good.find("waveform w = {0.1, 0.2; 0.3};"), 29, "waveform w = {0.1, 0.2, 0.3};");
    good.replace(good.find("shift_phase(f, (1; 2));"), 23, "shift_phase(f, 1.5);    ");
    good.replace(good.find("é = 1;"), 7, "w = w; ");
    // The edits all fall after the opening brace, so open still holds. The end is taken from
    // good.size() again, because the replacements need not have kept the text's length.
    auto good_tokens = lex_calibration_text(good, open, good.size() - 1);
    ASSERT_TRUE(good_tokens);
    auto body = read_calibration_body(good, *good_tokens);
    ASSERT_TRUE(body) << body.diagnostic().message;
    EXPECT_EQ(count_calibration_statements(good, open, good.size() - 1), body->size() + 1);  // the space after the last `;`
    for (const std::size_t piece : {std::size_t{1}, std::size_t{30}, std::size_t{100000}}) {
        std::vector<Span> spans;
        std::vector<CalKind> kinds;
        std::size_t pieces = 0;
        // The statements arrive as a temporary vector for each piece, so their spans and kinds are
        // copied out here and compared once reading has finished.
        auto read = read_calibration_pieces(
            good, Span{1, 1, 0, 0}, open, good.size() - 1,
            [&](std::vector<CalStatement>&& statements, std::size_t) -> QasmStatus {
                ++pieces;
                for (const CalStatement& st : statements) {
                    spans.push_back(st.span);
                    kinds.push_back(st.kind);
                }
                return {};
            },
            piece);
        ASSERT_TRUE(read) << read.diagnostic().message;
        // The sizes must agree before the loop indexes the whole body's statements with the same
        // i.
        ASSERT_EQ(spans.size(), body->size()) << piece;
        for (std::size_t i = 0; i < spans.size(); ++i) {
            // Equal spans show that places in a later piece are counted from the start of the
            // whole text and not from the start of the piece, which matters for the positions that
            // diagnostics report.
            EXPECT_EQ(spans[i], (*body)[i].span) << piece << " " << i;
            EXPECT_EQ(kinds[i], (*body)[i].kind) << piece << " " << i;
        }
        // The piece count is checked at the two extremes, where it is determined by the text; at
        // size 30 it depends on where the cuts happen to fall and is left open.
        if (piece == 1) {
            EXPECT_EQ(pieces, body->size() + 1);  // one a statement, and the white space after the last
        }
        if (piece == 100000) {
            EXPECT_EQ(pieces, 1u);
        }
    }
}

}  // namespace
}  // namespace vop::pulse

namespace vop::pulse {
namespace {

// The program is read and run a stretch of statements at a time, yet the front end's first
// diagnostic still comes before any of the reader's, wherever in the text it stands: the
// oracle is the front end's own diagnostic of the whole text.
TEST(PulseReader, TheFrontEndsDiagnosticComesFirstWhereverItStands) {
    // There must be enough calls to put the two faults of a case into different stretches. In a
    // short program both would be met together and the order would prove little.
    const std::string calls = testing::repeated_text("x $0;\n", 3000);  // several stretches
    const std::string head = "OPENQASM 3.0;\n" + gate_x;
    const struct {
        std::string name;
        std::string program;
    } cases[] = {
        {"a refusal, then a lexer's fault", head + "qubit q;\n" + calls + "x $0 \"open;\n"},
        {"a refusal, then a parser's fault", head + "qubit q;\n" + calls + "x $0 (;\n"},
        {"calls, a refusal far on, then a parser's fault", head + calls + "qubit q;\n" + calls + "x $0 );\n"},
        {"a parser's fault, then a lexer's", head + "x $0 );\n" + calls + "x $0 \"open;\n"},
    };
    for (const auto& c : cases) {
        // The whole text is lexed before it is parsed, so a lexer's fault comes ahead of a
        // parser's even when it stands later. In the last case the open string at the end is
        // expected, not the stray parenthesis thousands of lines earlier.
        auto tokens = qasm::qasm_lex(c.program);
        std::optional<Diagnostic> expected;
        if (!tokens) {
            expected = tokens.diagnostic();
        } else if (auto parsed = qasm::qasm_parse_program(c.program, *tokens); !parsed) {
            expected = parsed.diagnostic();
        }
        // A case whose text passed the front end would have nothing to compare with, so it fails
        // here before expected is dereferenced.
        ASSERT_TRUE(expected) << c.name;
        auto s = read(c.program);
        ASSERT_FALSE(s) << c.name;
        EXPECT_EQ(s.diagnostic().code, expected->code) << c.name;
        EXPECT_EQ(s.diagnostic().message, expected->message) << c.name;
        ASSERT_TRUE(s.diagnostic().position && expected->position) << c.name;
        EXPECT_EQ(s.diagnostic().position->line, expected->position->line) << c.name;
        EXPECT_EQ(s.diagnostic().position->column, expected->position->column) << c.name;
    }
}

// A refusal far into the program, past the first stretches, names its own line; the calls
// before it were run (one instruction each) and the schedule dropped.
TEST(PulseReader, ARefusalInALaterStretchNamesItsLine) {
    const std::string program = "OPENQASM 3.0;\n" + gate_x + testing::repeated_text("x $0;\n", 5000) + "reset $0;\n";
    auto s = read(program);
    ASSERT_FALSE(s);
    EXPECT_EQ(s.diagnostic().code, "Q460");
    ASSERT_TRUE(s.diagnostic().position);
    EXPECT_EQ(s.diagnostic().position->line, 5000u + 4u);  // the header, the frames, the defcal, the calls
    // The same program without the reset is read in full, which shows that the refusal came from
    // that statement and not from the number of calls.
    auto whole = read("OPENQASM 3.0;\n" + gate_x + testing::repeated_text("x $0;\n", 5000));
    ASSERT_TRUE(whole) << whole.diagnostic().message;
    EXPECT_EQ(whole->instructions.size(), 5000u);
    EXPECT_EQ(whole->calls.size(), 5000u);
    // The clock carries on across stretches: 4999 calls of 160 samples put the last start at
    // 799840. A clock reset at a stretch's edge would give a smaller number.
    EXPECT_EQ(whole->calls.back().start, 4999u * 160u);
}

// A call's qubits: three or fewer in the record, more on the heap; copies and moves keep them.
TEST(PulseReader, GateCallsKeepTheirQubitsThroughCopiesAndMoves) {
    const struct {
        // The lengths 0, 1, 2 and 3 fit in the record, while 4 and 10 need the heap, so both forms
        // and the edge between them are exercised. The unsorted lists would expose a copy that
        // reorders its elements.
        std::vector<std::uint32_t> qubits;
    } cases[] = {{{}}, {{7}}, {{0, 1}}, {{5, 3, 9}}, {{4, 0, 2, 8}}, {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}}};
    for (const auto& c : cases) {
        const QubitList list(c.qubits);
        EXPECT_EQ(list, c.qubits);
        EXPECT_EQ(list.size(), c.qubits.size());
        QubitList copy = list;
        EXPECT_EQ(copy, c.qubits);
        QubitList moved = std::move(copy);
        EXPECT_EQ(moved, c.qubits);
        // The type promises more than the standard asks of a moved-from object: the source must be
        // left empty, and therefore still fit to be read.
        EXPECT_TRUE(copy.empty());
        QubitList assigned{99};
        assigned = moved;
        EXPECT_EQ(assigned, c.qubits);
        // Five elements always need the heap, so the move assignment after this one replaces a
        // heap list by each case's list, including the short ones. The target has to give up its
        // old storage and switch form without keeping stale elements.
        assigned = QubitList{1, 2, 3, 4, 5};
        EXPECT_EQ(assigned, (std::vector<std::uint32_t>{1, 2, 3, 4, 5}));
        assigned = std::move(moved);
        EXPECT_EQ(assigned, c.qubits);
        EXPECT_EQ(std::vector<std::uint32_t>(assigned.begin(), assigned.end()), c.qubits);
    }
    std::string program = "OPENQASM 3.0;\ncal {";
    for (int q = 0; q < 5; ++q) {
        program += " port d" + std::to_string(q) + "; frame f" + std::to_string(q) + " = newframe(d" + std::to_string(q) + ", 5.0e9, 0);";
    }
    // The calibration and its calls name the qubits in the same unsorted order. The body plays on
    // f4 alone for 4 samples, so the second call starts at 4 even though the other four frames
    // have played nothing.
    program += " }\ndefcal g $4, $1, $3, $0, $2 { play(f4, constant(0.1, 4dt)); }\ng $4, $1, $3, $0, $2;\ng $4, $1, $3, $0, $2;\n";
    auto s = read(program);
    ASSERT_TRUE(s) << s.diagnostic().message;
    // The whole schedule is copied, so the five qubits of a call, which are on the heap, have to
    // be duplicated along with their record.
    const PulseSchedule copy = *s;
    ASSERT_EQ(copy.calls.size(), 2u);
    EXPECT_EQ(copy.calls[1].qubits, (std::vector<std::uint32_t>{4, 1, 3, 0, 2}));
    EXPECT_EQ(copy.calls[1].start, 4u);
}

}  // namespace
}  // namespace vop::pulse

namespace vop::pulse {
namespace {

// The calls ahead are counted high, by the program's `;`s, and the room the list makes for
// them is counted against the budget: under a tight one it is not made, and a call followed by
// many declarations reads where the call alone does.
TEST(PulseReaderBudget, RoomMadeAheadStaysWithinTheBudget) {
    const std::string call = "OPENQASM 3.0;\n" + kFrames + "defcal x $0 {\n" +
                             repeated_text("play(f0, constant(0.1, 1dt));\n", 2000) + "}\nx $0;\n";
    std::string declared = call;
    // Each declaration adds one semicolon and no call, so the estimate of calls ahead grows by
    // 3000 while the true number stays at 1.
    for (int i = 0; i < 3000; ++i) declared += "const float k" + std::to_string(i) + " = 0.5;\n";
    // Six MiB is meant to be tight: enough for the kept body of 2000 plays, with little to spare
    // for a list sized by the estimate. Raising it would weaken the test, since the room could
    // then be made without being noticed.
    const std::uint64_t budget = std::uint64_t{6} << 20;
    for (const std::string& program : {call, declared}) {
        auto s = read_pulse_program(program, PulseReaderContext{{}, 0.5, budget});
        ASSERT_TRUE(s) << s.diagnostic().message;
        EXPECT_EQ(s->instructions.size(), 2000u);
        // One call is recorded in both programs, so the estimate has affected the room set aside
        // and not the contents of the schedule.
        EXPECT_EQ(s->calls.size(), 1u);
    }
}

}  // namespace
}  // namespace vop::pulse
