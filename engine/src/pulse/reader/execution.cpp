/*
 * Runs parsed calibration statements against a reader, turning them into schedule instructions
 * while moving each frame's clock. Gate calls enter through apply_calibration, which picks a
 * matching calibration, lines up its frames and qubits in time, runs the body and records the
 * call; run_cal_statements does the statement work for bodies and for `cal` blocks alike. The
 * reader holds the shared state: ports, frames with their clocks at the same index, declared
 * values and the instruction list. Evaluated arguments that cannot change are kept on the
 * statement, and a body made only of such statements is later replayed without evaluating
 * anything. Failures return a diagnostic at once, and what was pushed before them stays in the
 * schedule.
 */
#include "pulse/reader/execution.hpp"

#include <algorithm>
#include <cmath>

#include "pulse/reader/templates.hpp"

namespace vop::pulse {

namespace {

using K = CalKindOfValue;

// Null when the expression is not a call; otherwise a pointer into the expression's own payload,
// good only as long as the expression lives.
const Expression::Call* as_call(const Expression& e) {
    return e.kind() == qasm::ExpressionKind::Call ? &std::get<Expression::Call>(e.payload) : nullptr;
}

// Evaluates afresh at each run and keeps nothing on the statement, unlike frame_argument. The
// caller chooses the span, so an error can point at the whole statement or at the one expression.
QasmResult<std::size_t> frame_at(PulseReader& reader, const Expression& e, const Bound& bound, std::string_view label,
                                 const Span& span) {
    auto v = eval_cal_expr(reader, e, bound);
    if (!v) return std::move(v).take_diagnostic();
    if (v->kind != K::Frame) {
        return pulse_diagnostic(reader.text, span, "Q457",
                                std::string(label) + " is on a frame, not " + std::string(kind_word(*v)));
    }
    return static_cast<std::size_t>(v->index);
}

// Reads a port as one letter and one to six decimal digits, so "d12" is drive port of qubit 12 and
// "x1", "d" and "d1a" give nothing.
std::optional<PulsePort> port_by_name(const std::string& name) {
    // The upper length of 7 leaves at most six digits, so q stays at or below 999999 and the
    // 32-bit accumulation below cannot overflow.
    if (name.size() < 2 || name.size() > 7) return std::nullopt;
    PortKind kind;
    switch (name[0]) {
    case 'd': kind = PortKind::Drive; break;
    case 'm': kind = PortKind::Measure; break;
    case 'a': kind = PortKind::Acquire; break;
    default: return std::nullopt;
    }
    std::uint32_t q = 0;
    for (std::size_t i = 1; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9') return std::nullopt;
        // For "m12", q goes 0, 1, then 1 * 10 + 2 = 12. Leading zeros are taken, so "m012" reaches
        // the same qubit under a different port name.
        q = q * 10 + static_cast<std::uint32_t>(name[i] - '0');
    }
    return PulsePort{name, q, kind};
}

// Adds a port to the schedule and declares its name with the port's index as the value. Ports
// belong to `cal` blocks: a body runs once per gate call and would add the port again each time.
QasmStatus declare_port(PulseReader& reader, const CalStatement& st, RunMode mode) {
    if (mode == RunMode::CalibrationBody) {
        return pulse_diagnostic(reader.text, st.span, "Q455", "declare ports in a `cal` block");
    }
    std::optional<PulsePort> port;
    // The job's map is asked before the naming rule, so a mapped name wins even where it also
    // reads as a plain port: a "d0" mapped to qubit 3 drives qubit 3.
    for (const PulsePort& p : reader.port_map) {
        if (p.name == st.name) {
            port = p;
            break;
        }
    }
    if (!port) port = port_by_name(st.name);
    if (!port) {
        return pulse_diagnostic(reader.text, st.span, "Q457",
                                "the port " + st.name +
                                    " reaches no qubit: name drive ports d0, d1, …, measurement ports m0, … and "
                                    "acquisition ports a0, …, or map it in the job's pulse.ports");
    }
    // The index is the size before the push, which is the place the new port takes; the declared
    // value refers to the port by that index from then on.
    const std::size_t index = reader.schedule.ports.size();
    reader.schedule.ports.push_back(*port);
    return declare_cal_value(reader, st.name, CalValue::of(K::Port, index), st.span);
}

// Makes a frame from newframe(port, frequency, phase). The three arguments are evaluated and
// checked in order before the schedule is touched, so a refused declaration leaves no half-made
// frame behind.
QasmStatus declare_frame(PulseReader& reader, const CalStatement& st, Bound& bound) {
    const Expression::Call* call = as_call(*st.value);
    if (call == nullptr) {
        return pulse_diagnostic(reader.text, st.span, "Q457", "a frame is made with newframe(port, frequency, phase)");
    }
    const auto& args = call->arguments();
    if (call->name().text.view() != "newframe" || args.size() != 3) {
        return pulse_diagnostic(reader.text, st.span, "Q457",
                                "a frame is made with newframe(port, frequency, phase): three arguments");
    }
    auto port = eval_cal_expr(reader, args[0], bound);
    if (!port) return std::move(port).take_error();
    if (port->kind != K::Port) {
        return pulse_diagnostic(reader.text, st.span, "Q457",
                                "newframe's first argument is a port, not " + std::string(kind_word(*port)));
    }
    auto frequency = eval_cal_expr(reader, args[1], bound);
    if (!frequency) return std::move(frequency).take_error();
    if (frequency->kind != K::Number) {
        return pulse_diagnostic(reader.text, st.span, "Q457",
                                "a frame's frequency is a number of hertz, 0 or more, not " +
                                    std::string(kind_word(*frequency)));
    }
    // Written as a negated comparison so that a NaN, for which every comparison is false, is
    // refused together with negative numbers; infinity passes the comparison and needs its own
    // test.
    if (!(frequency->x >= 0.0) || std::isinf(frequency->x)) {
        return pulse_diagnostic(reader.text, st.span, "Q457",
                                "a frame's frequency is a number of hertz, 0 or more, not " + number_text(frequency->x));
    }
    auto phase = eval_cal_expr(reader, args[2], bound);
    if (!phase) return std::move(phase).take_error();
    if (phase->kind != K::Number || !std::isfinite(phase->x)) {
        return pulse_diagnostic(reader.text, st.span, "Q457",
                                "a frame's phase is an angle, not " + std::string(kind_word(*phase)));
    }
    // The reduced phase goes both to the frame's record and to its clock, so the two start out
    // equal.
    const double reduced = reduce_phase(phase->x);
    const std::size_t index = reader.schedule.frames.size();
    reader.schedule.frames.push_back({st.name, static_cast<std::size_t>(port->index), frequency->x, reduced});
    // The clock is pushed right after its frame, which keeps clocks[i] the clock of frames[i]. The
    // rest of the code indexes both lists with one frame index and relies on this.
    FrameClock clock;
    clock.phase = reduced;
    clock.frequency_hz = frequency->x;
    reader.clocks.push_back(clock);
    return declare_cal_value(reader, st.name, CalValue::of(K::Frame, index), st.span);
}

// Puts a value where its scope is: a `cal` block's values are declared in the reader and outlive
// the block, while a body's go to `bound`, which lasts for one gate call.
QasmStatus bind_name(PulseReader& reader, const CalStatement& st, const CalValue& value, Bound& bound, RunMode mode,
                     bool check_bound) {
    if (mode == RunMode::CalBlock) return declare_cal_value(reader, st.name, value, st.span);
    // Only value declarations ask for this test. A bit declared again in a body is appended as a
    // second entry, and an assignment, which searches from the back, reaches the newest one.
    if (check_bound) {
        for (const NamedValue& b : bound) {
            if (b.name == st.name) return pulse_diagnostic(reader.text, st.span, "Q101", st.name + " is declared twice");
        }
    }
    bound.push_back({st.name, value});
    return {};
}

// Whether the expression gives the same value at every run of its statement: it names nothing
// bound at the call (a parameter, a body's own value) and no bit, and captures nothing. The
// reader's declared values never change once declared, and a waveform made once is found again.
bool fixed_expression(const PulseReader& reader, const Expression& e, const Bound& bound) {
    using qasm::ExpressionKind;
    // Recurses through the operands and stops at the first part that can vary. The answer concerns
    // the expression only; eval_argument asks it after an evaluation has succeeded.
    switch (e.kind()) {
    case ExpressionKind::IntegerLiteral:
    case ExpressionKind::FloatLiteral:
    case ExpressionKind::ImaginaryLiteral:
    case ExpressionKind::BooleanLiteral:
    case ExpressionKind::DurationLiteral: return true;
    case ExpressionKind::Name: {
        const std::string_view name = std::get<Expression::Name>(e.payload).text.view();
        // A bound name is tested first because it may hide a declared one, and its value can
        // differ at the next call of the same gate.
        for (const NamedValue& b : bound) {
            if (b.name == name) return false;
        }
        const CalValue* v = declared_value(reader, name);
        // A name that is neither bound nor declared counts as fixed: the evaluation has already
        // accepted it, so it does not depend on the call. A bit is excluded because a later
        // capture can be assigned to it.
        return v == nullptr || v->kind != K::Bit;
    }
    case ExpressionKind::Unary: return fixed_expression(reader, std::get<Expression::Unary>(e.payload).operand(), bound);
    case ExpressionKind::Binary: {
        const auto& b = std::get<Expression::Binary>(e.payload);
        return fixed_expression(reader, b.left(), bound) && fixed_expression(reader, b.right(), bound);
    }
    case ExpressionKind::OperatorChain: {
        const auto& chain = std::get<Expression::OperatorChain>(e.payload);
        if (!fixed_expression(reader, chain.first(), bound)) return false;
        for (const qasm::ChainPair& pair : chain.rest()) {
            if (!fixed_expression(reader, pair.operand, bound)) return false;
        }
        return true;
    }
    case ExpressionKind::Call: {
        const auto& call = std::get<Expression::Call>(e.payload);
        // A call that cal_call_of recognises acts on the schedule or the clocks, so keeping its
        // value would drop that effect on later runs. Other calls are as fixed as their arguments.
        if (cal_call_of(call.name().text.view()) != CalCall::Other) return false;
        for (const Expression& arg : call.arguments()) {
            if (!fixed_expression(reader, arg, bound)) return false;
        }
        return true;
    }
    case ExpressionKind::Cast: return fixed_expression(reader, std::get<Expression::Cast>(e.payload).operand(), bound);
    case ExpressionKind::BracedList:
        for (const Expression& item : std::get<Expression::BracedList>(e.payload).items) {
            if (!fixed_expression(reader, item, bound)) return false;
        }
        return true;
    // Kinds not listed count as varying, which costs a repeated evaluation and cannot bring back a
    // stale value. A new expression kind therefore works here before it is added above.
    default: return false;
    }
}

// The statement's argument `slot` as eval_cal_expr gives it, kept on the statement when it is
// fixed.
QasmResult<CalValue> eval_argument(PulseReader& reader, const CalStatement& st, std::size_t slot, const Expression& e,
                                   const Bound& bound) {
    // A kept value is returned without looking at the expression or at `bound`. The statement is
    // const here, so its kept fields have to be mutable, and running a body changes them.
    if (st.fixed[slot]) return *st.fixed[slot];
    auto v = eval_cal_expr(reader, e, bound);
    // The test on the value's kind comes besides the one on names, so no bit is kept however the
    // expression produced it. A failed evaluation keeps nothing and is tried again at the next
    // run.
    if (v && v->kind != K::Bit && fixed_expression(reader, e, bound)) st.fixed[slot] = *v;
    return v;
}

// The frame is the first argument of each call statement that uses this, hence slot 0;
// rerun_settled and settle_body read the frame back from that slot.
QasmResult<std::size_t> frame_argument(PulseReader& reader, const CalStatement& st, const Expression& e,
                                       const Bound& bound, std::string_view label) {
    auto v = eval_argument(reader, st, 0, e, bound);
    if (!v) return std::move(v).take_diagnostic();
    if (v->kind != K::Frame) {
        return pulse_diagnostic(reader.text, st.span, "Q457",
                                std::string(label) + " is on a frame, not " + std::string(kind_word(*v)));
    }
    return static_cast<std::size_t>(v->index);
}

// A play's instruction on the frame at its clock.
PulseInstruction play_instruction(const PulseReader& reader, std::size_t frame, std::uint64_t waveform) {
    PulseInstruction play;
    play.kind = InstructionKind::Play;
    play.frame = static_cast<std::uint32_t>(frame);
    play.waveform = static_cast<std::uint32_t>(waveform);
    play.phase = reader.clocks[frame].phase;
    play.frequency_hz = reader.clocks[frame].frequency_hz;
    play.carrier = reader.carrier_cycles(frame);
    return play;
}

// A phase change's instruction, the frame's phase changed.
PulseInstruction phase_instruction(PulseReader& reader, CalCall kind, std::size_t frame, double angle) {
    FrameClock& clock = reader.clocks[frame];
    // Setting replaces the phase and shifting adds to it; both are reduced, which keeps the
    // running phase from growing over many shifts.
    clock.phase = kind == CalCall::SetPhase ? reduce_phase(angle) : reduce_phase(clock.phase + angle);
    PulseInstruction change;
    change.kind = kind == CalCall::SetPhase ? InstructionKind::SetPhase : InstructionKind::ShiftPhase;
    change.frame = static_cast<std::uint32_t>(frame);
    // The instruction carries the angle as it was written, not the reduced phase: after a shift by
    // 0.25 it holds 0.25, whatever phase the frame had before.
    change.value = angle;
    return change;
}

// A settled statement's run again: its arguments are the kept ones and passed every check.
QasmStatus rerun_settled(PulseReader& reader, const CalStatement& st) {
    const std::size_t frame = static_cast<std::size_t>(st.fixed[0]->index);
    if (st.call == CalCall::Play) {
        const std::uint64_t waveform = st.fixed[1]->index;
        // The frame may have moved since the last run, so the instruction is built anew from the
        // clock; only the evaluation and the argument checks are saved.
        if (auto pushed = reader.push_instruction(play_instruction(reader, frame, waveform), st.span); !pushed) return pushed;
        return reader.advance_frame(frame, reader.schedule.waveforms[waveform].samples.size(), st.span);
    }
    return reader.push_instruction(phase_instruction(reader, st.call, frame, st.fixed[1]->x), st.span);
}

// Marks the body settled once each of its statements is, keeping the samples it plays on
// each frame.
void settle_body(const PulseReader& reader, const Calibration& calibration) {
    std::vector<std::pair<std::size_t, std::uint64_t>> samples;
    for (const CalStatement& st : calibration.body) {
        if (st.kind != CalKind::CallStmt || !st.settled) return;
        if (st.call != CalCall::Play) continue;
        const std::size_t frame = static_cast<std::size_t>(st.fixed[0]->index);
        const std::uint64_t n = reader.schedule.waveforms[st.fixed[1]->index].samples.size();
        // Adds up plays per frame: plays of 160 and 80 samples on frame 3 and one of 40 on frame 5
        // give (3, 240) and (5, 40). Phase changes take no samples and were passed over.
        auto it = std::find_if(samples.begin(), samples.end(), [&](const auto& p) { return p.first == frame; });
        if (it == samples.end()) {
            samples.emplace_back(frame, n);
        } else {
            it->second += n;
        }
    }
    // The totals are stored before the flag is set, since rerun_settled_body reads them whenever
    // the flag is true.
    calibration.settled_samples = std::move(samples);
    calibration.settled = true;
}

// A settled body run again, as run_cal_statements would run it, when every instruction it
// makes fits in the list and every frame's samples before the schedule's end; otherwise
// nothing is done and false returned, for the statements to run (and refuse) one by one.
bool rerun_settled_body(PulseReader& reader, const Calibration& calibration) {
    InstructionList& list = reader.schedule.instructions;
    // A settled statement makes exactly one instruction, so the body's size is the count needed.
    // Comparing with the room left avoids a sum that could overflow.
    if (calibration.body.size() > kMaxInstructions - list.size()) return false;
    for (const auto& [frame, samples] : calibration.settled_samples) {
        const std::uint64_t time = reader.clocks[frame].time;
        // The first test keeps the subtraction from wrapping below zero. With a limit of 1000 and
        // a clock at 900, a total of 100 samples still fits and 101 does not.
        if (time > kMaxFrameTime || samples > kMaxFrameTime - time) return false;
    }
    for (const CalStatement& st : calibration.body) {
        const std::size_t frame = static_cast<std::size_t>(st.fixed[0]->index);
        FrameClock& clock = reader.clocks[frame];
        // The start is read before the clock moves, so consecutive plays on one frame follow each
        // other: at 200, plays of 160 and 80 start at 200 and 360 and leave the clock at 440.
        const auto start = static_cast<std::uint32_t>(clock.time);
        if (st.call == CalCall::Play) {
            const std::uint64_t waveform = st.fixed[1]->index;
            list.push_play(st.span.line, static_cast<std::uint32_t>(frame), start, static_cast<std::uint32_t>(waveform),
                           clock.phase, clock.frequency_hz, reader.carrier_cycles(frame));
            clock.time += reader.schedule.waveforms[waveform].samples.size();
            continue;
        }
        const double angle = st.fixed[1]->x;
        // The same arithmetic as phase_instruction, repeated for speed of pushing. The two must
        // stay alike, or a body would give different phases on its first run and on its replays.
        clock.phase = st.call == CalCall::SetPhase ? reduce_phase(angle) : reduce_phase(clock.phase + angle);
        list.push_value(st.call == CalCall::SetPhase ? InstructionKind::SetPhase : InstructionKind::ShiftPhase,
                        st.span.line, static_cast<std::uint32_t>(frame), start, angle);
    }
    return true;
}

// Runs one call statement: first the settled shortcut, then the argument count, then the branch
// for its kind. Each branch evaluates and checks the arguments before it changes the clock or the
// list.
QasmStatus run_call(PulseReader& reader, const CalStatement& st, Bound& bound) {
    if (st.settled) return rerun_settled(reader, st);
    const Expression::Call* call = as_call(*st.value);
    if (call == nullptr) {
        return pulse_diagnostic(reader.text, st.span, "Q455", "a statement the pulse reader does not take");
    }
    const std::string_view name = call->name().text.view();
    const auto& args = call->arguments();
    const CalCall kind = st.call;
    const bool two = kind == CalCall::Play || kind == CalCall::ShiftPhase || kind == CalCall::SetPhase ||
                     kind == CalCall::ShiftFrequency || kind == CalCall::SetFrequency;
    // The count is tested here once for the five two-argument calls, so their branches can index
    // args[0] and args[1] freely. Captures and unknown names pass through with any count.
    if (two && args.size() != 2) {
        return pulse_diagnostic(reader.text, st.span, "Q104",
                                std::string(name) + " takes 2 arguments, not " + std::to_string(args.size()));
    }
    if (kind == CalCall::Play) {
        auto frame = frame_argument(reader, st, args[0], bound, "a play");
        if (!frame) return std::move(frame).take_error();
        // A waveform already kept in slot 1 passed this check when it was first evaluated, so the
        // check is skipped even if the frame argument still varies from call to call.
        if (!st.fixed[1]) {
            if (auto check = is_waveform_template(reader, args[1]); !check) return check;
        }
        auto waveform = eval_argument(reader, st, 1, args[1], bound);
        if (!waveform) return std::move(waveform).take_error();
        if (waveform->kind != K::Waveform) {
            return pulse_diagnostic(reader.text, st.span, "Q456",
                                    "a play plays a waveform, not " + std::string(kind_word(*waveform)));
        }
        const PulseFrame& f = reader.schedule.frames[*frame];
        const PulsePort& port = reader.schedule.ports[f.port];
        // What can be done with a frame depends on its port, so the check goes from frame to port.
        // It comes before the statement is settled, since a replay does not repeat it.
        if (port.kind == PortKind::Acquire) {
            return pulse_diagnostic(reader.text, st.span, "Q457",
                                    "a play on " + f.name + ", a frame of the acquisition port " + port.name +
                                        ": acquisition ports are captured, not played on");
        }
        // insert reports true only the first time a frame is added, so a frame gets one warning
        // however many plays it has. The play itself goes ahead.
        if (port.kind == PortKind::Measure && reader.warned_frames.insert(*frame).second) {
            reader.push_warning("Q462", st.span,
                                "plays on " + f.name + ", a frame of the measurement port " + port.name +
                                    ", are scheduled and timed; their effect on the readout is not simulated (a "
                                    "capture reads the qubit's state)");
        }
        // Settled means that both arguments are fixed and passed every check above. If the frame
        // or waveform comes from a gate parameter or a body's own value, one slot is empty and the
        // statement is evaluated each time.
        st.settled = st.fixed[0] && st.fixed[1];
        // The push comes before the advance because the instruction starts at the frame's present
        // time; the other order would place the play after its own samples.
        if (auto pushed = reader.push_instruction(play_instruction(reader, *frame, waveform->index), st.span); !pushed) {
            return pushed;
        }
        return reader.advance_frame(*frame, reader.schedule.waveforms[waveform->index].samples.size(), st.span);
    }
    if (kind == CalCall::ShiftPhase || kind == CalCall::SetPhase) {
        auto frame = frame_argument(reader, st, args[0], bound, name);
        if (!frame) return std::move(frame).take_error();
        auto angle = eval_argument(reader, st, 1, args[1], bound);
        if (!angle) return std::move(angle).take_error();
        if (angle->kind != K::Number || !std::isfinite(angle->x)) {
            return pulse_diagnostic(reader.text, st.span, "Q457", "a phase is an angle, not " + std::string(kind_word(*angle)));
        }
        // Set before the push, since it records only that the arguments are good; the list's limit
        // is still met by each later run.
        st.settled = st.fixed[0] && st.fixed[1];
        return reader.push_instruction(phase_instruction(reader, kind, *frame, angle->x), st.span);
    }
    // Frequency changes are not marked settled even when their arguments are kept, because the
    // resulting frequency depends on the clock and set_frame_frequency can refuse it. A body
    // holding one is therefore not replayed as a whole.
    if (kind == CalCall::ShiftFrequency || kind == CalCall::SetFrequency) {
        auto frame = frame_argument(reader, st, args[0], bound, name);
        if (!frame) return std::move(frame).take_error();
        auto hz = eval_argument(reader, st, 1, args[1], bound);
        if (!hz) return std::move(hz).take_error();
        if (hz->kind != K::Number || !std::isfinite(hz->x)) {
            return pulse_diagnostic(reader.text, st.span, "Q457",
                                    "a frequency is a number of hertz, not " + std::string(kind_word(*hz)));
        }
        // The clock is given the absolute frequency and the instruction the written number: a
        // shift of -2e6 on a frame at 5.0e9 sets 4.998e9 and records -2e6.
        const double f = kind == CalCall::SetFrequency ? hz->x : reader.clocks[*frame].frequency_hz + hz->x;
        if (auto set = reader.set_frame_frequency(*frame, f, st.span); !set) return set;
        PulseInstruction change;
        change.kind = kind == CalCall::SetFrequency ? InstructionKind::SetFrequency : InstructionKind::ShiftFrequency;
        change.frame = *frame;
        change.value = hz->x;
        return reader.push_instruction(change, st.span);
    }
    // The whole call is evaluated as an expression, which makes the capture, and its bit is
    // dropped. A measurement can still find it, as apply_calibration looks for captures among the
    // instructions the body made.
    if (kind == CalCall::Capture) {
        auto bit = eval_cal_expr(reader, *st.value, bound);
        if (!bit) return std::move(bit).take_error();
        return {};
    }
    // These names are known mistakes and get their own advice; they have to be tested before the
    // general refusal at the end, which would otherwise answer for them.
    if (name == "newframe") {
        return pulse_diagnostic(reader.text, st.span, "Q455",
                                "newframe makes a frame in a declaration: `frame f = newframe(d0, 5.0e9, 0);` in a "
                                "`cal` block");
    }
    if (name == "get_phase" || name == "get_frequency") {
        return pulse_diagnostic(reader.text, st.span, "Q455",
                                std::string(name) + ": the reader does not read a frame's state back; keep the value in a constant");
    }
    return pulse_diagnostic(reader.text, st.span, "Q455",
                            "`" + std::string(name) +
                                "(…)` is not a statement the pulse reader takes: play, shift_phase, set_phase, "
                                "shift_frequency, set_frequency, a capture, delay and barrier are");
}

}  // namespace

// Qubits 0 and 3 give "$0, $3"; an empty list gives an empty string. Used for the text of
// diagnostics.
std::string qubit_names(std::span<const std::uint32_t> qubits) {
    std::string out;
    for (std::size_t i = 0; i < qubits.size(); ++i) out += (i ? ", $" : "$") + std::to_string(qubits[i]);
    return out;
}

// Makes frame_at available outside this unit, with errors placed on the argument itself instead of
// on its statement.
QasmResult<std::size_t> eval_frame_argument(PulseReader& reader, const Expression& expression, const Bound& bound,
                                            std::string_view label) {
    return frame_at(reader, expression, bound, label, expression.span);
}

// Runs the statements in order until one fails or returns. The result is empty when the end is
// reached without a `return`, which apply_calibration tells apart from a returned value. Body
// declarations are added to the caller's `bound`, so later statements see them.
QasmResult<std::optional<CalValue>> run_cal_statements(PulseReader& reader, const std::vector<CalStatement>& statements,
                                                       Bound& bound, RunMode mode,
                                                       const std::vector<std::size_t>& calibration_frames) {
    for (const CalStatement& st : statements) {
        QasmStatus done;
        switch (st.kind) {
        case CalKind::PortDecl: done = declare_port(reader, st, mode); break;
        case CalKind::ExternDecl: break;
        case CalKind::FrameDecl: done = declare_frame(reader, st, bound); break;
        case CalKind::ValueDecl: {
            if (st.type_word == "waveform") {
                // The initializer is checked before it is evaluated, so a refused one adds no
                // waveform to the schedule.
                if (auto check = is_waveform_template(reader, *st.value); !check) return std::move(check).take_error();
            }
            auto v = eval_cal_expr(reader, *st.value, bound);
            if (!v) return std::move(v).take_diagnostic();
            auto kept = check_declared_value(reader, st.type_word, *v, st.span);
            if (!kept) return std::move(kept).take_diagnostic();
            // Equal waveforms can share one index, so a second declaration may meet a waveform
            // that already has a name; the first name is the one that stays.
            if (st.type_word == "waveform" && kept->kind == K::Waveform && !reader.waveform_named[kept->index]) {
                reader.schedule.waveforms[kept->index].name = st.name;
                reader.waveform_named[kept->index] = true;
            }
            done = bind_name(reader, st, *kept, bound, mode, true);
            break;
        }
        case CalKind::BitDecl: {
            // A bit declared without a value starts as unwritten. Returning it like that from a
            // measurement's calibration is refused later through this false flag.
            CalValue value = CalValue::bit(false, 0);
            if (st.value) {
                auto v = eval_cal_expr(reader, *st.value, bound);
                if (!v) return std::move(v).take_diagnostic();
                if (v->kind != K::Bit) {
                    return pulse_diagnostic(reader.text, st.span, "Q461",
                                            "a bit is given a capture, not " + std::string(kind_word(*v)));
                }
                value = *v;
            }
            done = bind_name(reader, st, value, bound, mode, false);
            break;
        }
        case CalKind::CallStmt: done = run_call(reader, st, bound); break;
        case CalKind::DelayStmt: {
            auto d = eval_cal_expr(reader, *st.value, bound);
            if (!d) return std::move(d).take_diagnostic();
            auto n = duration_to_samples(reader, *d, "the delay", st.value->span);
            if (!n) return std::move(n).take_diagnostic();
            // Every frame is resolved before any is delayed, so an error in the second name leaves
            // the first frame's clock where it was.
            std::vector<std::size_t> frames;
            for (const Expression& e : st.frames) {
                auto f = frame_at(reader, e, bound, "a delay", st.span);
                if (!f) return std::move(f).take_diagnostic();
                frames.push_back(*f);
            }
            if (frames.empty()) {
                return pulse_diagnostic(reader.text, st.span, "Q457",
                                        "a delay in a calibration names its frames: `delay[100dt] f;`");
            }
            // Each frame gets its own instruction and its own advance: a delay of 100 samples on
            // two frames makes two instructions, and frames at 40 and 60 end at 140 and 160, still
            // 20 apart.
            for (std::size_t f : frames) {
                PulseInstruction delay;
                delay.kind = InstructionKind::Delay;
                delay.frame = f;
                delay.length = *n;
                if (auto pushed = reader.push_instruction(delay, st.span); !pushed) return std::move(pushed).take_error();
                if (auto moved = reader.advance_frame(f, *n, st.span); !moved) return std::move(moved).take_error();
            }
            break;
        }
        case CalKind::BarrierStmt: {
            std::vector<std::size_t> frames;
            for (const Expression& e : st.frames) {
                auto f = frame_at(reader, e, bound, "a barrier", st.span);
                if (!f) return std::move(f).take_diagnostic();
                frames.push_back(*f);
            }
            // A barrier without names means the calibration's own frames inside a body, and every
            // frame declared so far in a `cal` block. The narrower meaning keeps a gate from
            // holding up frames of unrelated qubits.
            if (st.frames.empty()) {
                if (mode == RunMode::CalibrationBody) {
                    frames = calibration_frames;
                } else {
                    for (std::size_t f = 0; f < reader.schedule.frames.size(); ++f) frames.push_back(f);
                }
            }
            reader.barrier_frames(frames, st.span.line, true);
            break;
        }
        case CalKind::AssignStmt: {
            auto v = eval_cal_expr(reader, *st.value, bound);
            if (!v) return std::move(v).take_diagnostic();
            CalValue* target = nullptr;
            // Both lists are searched from the back, the body's before the declared ones, so the
            // innermost and latest name is assigned. The pointer is taken after the evaluation and
            // used before either list can grow.
            for (auto it = bound.rbegin(); it != bound.rend() && target == nullptr; ++it) {
                if (it->name == st.name) target = &it->value;
            }
            for (auto it = reader.values.rbegin(); it != reader.values.rend() && target == nullptr; ++it) {
                if (it->name == st.name) target = &it->value;
            }
            if (target == nullptr || target->kind != K::Bit) {
                return pulse_diagnostic(reader.text, st.span, "Q455",
                                        "an assignment to " + st.name +
                                            ": a calibration's values are fixed where they are declared; only a bit is "
                                            "given a capture later");
            }
            if (v->kind != K::Bit) {
                return pulse_diagnostic(reader.text, st.span, "Q461",
                                        st.name + " is a bit: it is given a capture, not " + std::string(kind_word(*v)));
            }
            *target = *v;
            break;
        }
        // Leaves at once, so statements after a `return` do not run. The value's kind is not
        // checked here; apply_calibration checks it when there is a measured bit to connect.
        case CalKind::ReturnStmt: {
            if (mode == RunMode::CalBlock) {
                return pulse_diagnostic(reader.text, st.span, "Q455",
                                        "`return` in a `cal` block: only a measurement's `defcal` returns its capture");
            }
            auto v = eval_cal_expr(reader, *st.value, bound);
            if (!v) return std::move(v).take_diagnostic();
            return std::optional<CalValue>(*v);
        }
        }
        // The one place where the statements' statuses are looked at; a case that reports through
        // `done` has to leave the switch with `break` to get here.
        if (!done) return std::move(done).take_error();
    }
    return std::optional<CalValue>();
}

// Plays one gate call: finds the calibration, starts it when its frames and qubits are all free,
// runs or replays the body, connects a measured bit, and records the call with its start and end.
QasmStatus apply_calibration(PulseReader& reader, std::string_view gate, std::span<const std::uint32_t> qubits,
                             std::vector<double> values, std::optional<std::uint64_t> measured_bit,
                             const Span& span) {
    if (reader.schedule.calls.size() >= kMaxGateCalls) {
        return pulse_diagnostic(reader.text, span, "Q458", "more than " + std::to_string(kMaxGateCalls) + " gate calls");
    }
    // Qubits must match in order, so a calibration on $0, $1 does not serve a call on $1, $0. The
    // equal parameter counts are also what makes indexing params by the values' positions valid
    // below.
    auto fits = [&](const Calibration& c) {
        return c.gate == gate && std::ranges::equal(c.qubits, qubits) && c.params.size() == values.size();
    };
    auto fixed_matches = [&](const CalParam& p, double v) {
        // The tolerance is 1e-12 for values up to 1 in size and grows in proportion above that: at
        // 1000 it is 1e-9. A NaN fails the comparison and matches no fixed parameter.
        return std::fabs(v - p.fixed) <= std::max(std::fabs(v), 1.0) * 1e-12;
    };
    const Calibration* found = nullptr;
    // The first pass takes only calibrations whose parameters are all fixed, so for a call with
    // 0.5 a calibration written for 0.5 wins over one with a named parameter, whichever was
    // declared first.
    for (const Calibration& c : reader.calibrations) {
        if (!fits(c)) continue;
        bool all = true;
        for (std::size_t i = 0; i < values.size() && all; ++i) all = !c.params[i].named && fixed_matches(c.params[i], values[i]);
        if (all) {
            found = &c;
            break;
        }
    }
    // The second pass lets named parameters take any value while fixed ones must still match. The
    // first fit in declaration order is taken, not the one with the most fixed parameters.
    if (found == nullptr) {
        for (const Calibration& c : reader.calibrations) {
            if (!fits(c)) continue;
            bool all = true;
            for (std::size_t i = 0; i < values.size() && all; ++i) all = c.params[i].named || fixed_matches(c.params[i], values[i]);
            if (all) {
                found = &c;
                break;
            }
        }
    }
    if (found == nullptr) {
        // Gathers the places where the gate is calibrated, whatever the parameters, so the message
        // can tell a wrong qubit from a missing calibration. Calibrations on $0 and $1 give "$0;
        // $1".
        std::string elsewhere;
        for (const Calibration& c : reader.calibrations) {
            if (c.gate != gate) continue;
            elsewhere += (elsewhere.empty() ? "" : "; ") + qubit_names(c.qubits);
        }
        const std::string on = qubit_names(qubits);
        return pulse_diagnostic(reader.text, span, "Q459",
                                "no `defcal` calibrates " + std::string(gate) + " on " + on + " with " + std::to_string(values.size()) +
                                    " parameter" + (values.size() == 1 ? "" : "s") +
                                    ": a pulse run plays each gate's calibration, so add `defcal " + std::string(gate) + " " + on +
                                    " { … }` before the call" +
                                    (elsewhere.empty() ? "" : "; " + std::string(gate) + " is calibrated on " + elsewhere));
    }
    // A body declares no calibration, so the list stands still while it runs.
    const Calibration& calibration = *found;
    // Fresh for each call, so neither parameters nor a body's own values pass from one call to the
    // next. Fixed parameters have no name and are not bound.
    Bound bound;
    for (std::size_t i = 0; i < calibration.params.size(); ++i) {
        if (calibration.params[i].named) bound.push_back({calibration.params[i].name, CalValue::number(values[i])});
    }
    // The names are looked up once and the indices kept. If a name is not declared yet, the flag
    // stays false and the next call looks again, as a later `cal` block may declare it.
    if (!calibration.frames_found) {
        std::vector<std::size_t>& found_frames = calibration.frame_indices;
        found_frames.clear();
        bool all = true;
        for (const std::string& name : calibration.frames) {
            const CalValue* v = declared_value(reader, name);
            all = all && v != nullptr;
            if (v != nullptr && v->kind == K::Frame) found_frames.push_back(v->index);
        }
        // Sorting brings equal indices together, which unique needs; two names can stand for one
        // frame, and it should appear once.
        std::sort(found_frames.begin(), found_frames.end());
        found_frames.erase(std::unique(found_frames.begin(), found_frames.end()), found_frames.end());
        calibration.frames_found = all;
    }
    const std::vector<std::size_t>& frames = calibration.frame_indices;  // a body applies no calibration
    // The body starts at the latest of its frames' and qubits' clocks. Frames at 120 and 200 with
    // a qubit busy until 160 give t = 200; a qubit without an entry has not been used and counts
    // as 0.
    std::uint64_t t = 0;
    for (std::size_t f : frames) t = std::max(t, reader.clocks[f].time);
    for (std::uint32_t q : qubits) {
        if (auto it = reader.qubit_clocks.find(q); it != reader.qubit_clocks.end()) t = std::max(t, it->second);
    }
    // The frames jump to the common start without a Delay instruction. This comes before the body
    // runs, since each instruction takes its start from its frame's clock.
    for (std::size_t f : frames) reader.clocks[f].time = t;
    // Marks where this call's instructions begin; both the reservation and the search for captures
    // count from here.
    const std::size_t before = reader.schedule.instructions.size();
    std::optional<CalValue> returned;
    // A replay that does not fit has changed nothing, so the ordinary run follows and reports the
    // exact statement that fails. A settled body has no `return`, so `returned` rightly stays
    // empty after a replay.
    if (!calibration.settled || !rerun_settled_body(reader, calibration)) {
        auto ran = run_cal_statements(reader, calibration.body, bound, RunMode::CalibrationBody, frames);
        if (!ran) return std::move(ran).take_diagnostic();
        returned = *ran;
        settle_body(reader, calibration);
    }
    // Counted down before the reservation, so the room made is for the calls after this one. The
    // test keeps the unsigned count from wrapping when there are more calls than expected.
    if (reader.calls_ahead > 0) --reader.calls_ahead;
    if (!reader.reserved && reader.schedule.instructions.size() > before) {
        // Once: room for every later call at this call's count, within the list's limit.
        reader.reserved = true;
        InstructionList& list = reader.schedule.instructions;
        const std::uint64_t each = list.size() - before;
        std::uint64_t plays = 0;
        for (std::size_t i = before; i < list.size(); ++i) plays += list[i].kind == InstructionKind::Play;
        // If this call made 3 instructions, 2 of them plays, and 100 calls are ahead, room is 300.
        // The list's remaining space caps it.
        const std::uint64_t room = std::min<std::uint64_t>(kMaxInstructions - list.size(), each * reader.calls_ahead);
        // Scales the plays by whole calls: room 300 at 3 per call with 2 plays gives 200. A room
        // capped at 250 gives 250 / 3 = 83 calls and 166 plays.
        const std::uint64_t play_room = each == 0 ? 0 : room / each * plays;
        // The calls ahead are counted high (by `;`s), and room made is counted as held: it is
        // made only where the budget has it, the list left to grow otherwise.
        if (reader.count_held(list.bytes_for(list.size() + room), span)) {
            list.reserve(list.size() + room, list.plays() + play_room);
        }
    }
    // Connects the classical bit to the capture that fills it, either the one the body returned
    // or, without a `return`, the only one it made.
    if (measured_bit) {
        const std::optional<CalValue>& result = returned;
        if (result) {
            // The flag shows that a capture wrote the bit, which makes its index a valid capture
            // instruction; without the flag the index means nothing.
            if (result->kind == K::Bit && result->flag) {
                reader.schedule.instructions.set_bit(result->index, static_cast<std::uint32_t>(*measured_bit));
            } else if (result->kind == K::Bit) {
                return pulse_diagnostic(reader.text, span, "Q461",
                                        "the calibration of " + std::string(gate) + " returns a bit no capture wrote");
            } else {
                return pulse_diagnostic(reader.text, span, "Q461",
                                        "the calibration of " + std::string(gate) + " returns " + std::string(kind_word(*result)) +
                                            ", not a captured bit");
            }
        } else {
            // With nothing returned, the capture is clear only if there is exactly one. None or
            // several are refused, which also covers a replayed body, since settled statements
            // make no captures.
            std::vector<std::size_t> captures;
            for (std::size_t i = before; i < reader.schedule.instructions.size(); ++i) {
                if (reader.schedule.instructions[i].kind == InstructionKind::Capture) captures.push_back(i);
            }
            if (captures.size() != 1) {
                return pulse_diagnostic(reader.text, span, "Q461",
                                        "the calibration of " + std::string(gate) + " makes " + std::to_string(captures.size()) +
                                            " captures and returns none: end it with `return capture_v2(a0, …);`");
            }
            reader.schedule.instructions.set_bit(captures[0], static_cast<std::uint32_t>(*measured_bit));
        }
    }
    // The call ends when its longest frame does: from t = 200, frames ending at 360 and 200 give e
    // = 360. An empty body ends where it started.
    std::uint64_t e = t;
    for (std::size_t f : frames) e = std::max(e, reader.clocks[f].time);
    // Only the qubits are held until the end; the frames keep their own clocks and are lined up
    // when the next calibration using them starts.
    for (std::uint32_t q : qubits) reader.qubit_clocks[q] = e;
    // The name's id is looked up at the calibration's first call and kept, so repeated calls do
    // not search by text.
    if (!calibration.call_name) calibration.call_name = reader.schedule.calls.name_id(calibration.gate);
    reader.schedule.calls.push_back(*calibration.call_name, qubits, values, static_cast<std::uint32_t>(t),
                                    static_cast<std::uint32_t>(e), span.line);
    return {};
}

}  // namespace vop::pulse
