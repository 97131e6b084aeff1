/*
 * Evaluates the calls inside calibration expressions. call_cal_function picks a path by name: a
 * numeric function, a waveform template or a capture. Each path evaluates its arguments with
 * eval_cal_expr, which comes back here for nested calls, and hands back the first diagnostic it
 * meets. A template turns its checked arguments into a key, looks that key up in the reader, and
 * samples only on a miss; intern_waveform then stores the samples and the key under one index. A
 * capture appends an instruction to the schedule and then moves its frame on by the same length.
 */
#include "pulse/reader/templates.hpp"

#include <array>
#include <bit>
#include <cmath>

#include "core/portable_math.hpp"

namespace vop::pulse {

namespace {

using K = CalKindOfValue;

constexpr const char* template_list = "constant, gaussian, sech, gaussian_square, drag, sine";

// A name added here also needs a branch in sample_template, whose arity rule and final else take
// an unlisted name for a four-argument sine, and a place in template_list, which the refusals
// quote.
bool is_template(std::string_view name) {
    return name == "constant" || name == "gaussian" || name == "sech" || name == "gaussian_square" ||
           name == "drag" || name == "sine";
}

// The six names are treated alike: capture uses the name only to word its refusal of a wrong
// argument count.
bool is_capture(std::string_view name) {
    return name == "capture" || name == "capture_v0" || name == "capture_v1" || name == "capture_v2" ||
           name == "capture_v3" || name == "capture_v4";
}

// Two hex digits a byte, from a table made once.
void append_hex(std::string& out, double value) {
    // Built at compile time. The digits of byte b sit at 2 * b and 2 * b + 1, so 0xA3 (163) finds
    // 'a' at 326 and '3' at 327.
    static constexpr auto pairs = [] {
        std::array<char, 512> t{};
        constexpr char digits[] = "0123456789abcdef";
        for (int b = 0; b < 256; ++b) {
            t[2 * b] = digits[b >> 4];
            t[2 * b + 1] = digits[b & 0xF];
        }
        return t;
    }();
    // The bits are written, not a decimal rounding, so two doubles give the same text only when
    // they are bit for bit equal: 1.0 is 3ff0000000000000, and 0.0 and -0.0 differ.
    std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
    char text[16];
    // The lowest byte goes into the last two characters and the shift brings down the next one, so
    // the eight rounds fill the text from the right and it reads highest byte first.
    for (int i = 14; i >= 0; i -= 2, bits >>= 8) {
        text[i] = pairs[2 * (bits & 0xFF)];
        text[i + 1] = pairs[2 * (bits & 0xFF) + 1];
    }
    out.append(text, sizeof text);
}

// The label is the source text of the call, or the bare name when the span is reversed, runs past
// the text or would cut a UTF-8 character in two.
std::string label_of(std::string_view text, const Span& span, std::string_view name) {
    // A UTF-8 continuation byte has the form 10xxxxxx, so a cut just before one splits a
    // character. The end of the text is tested first because there is no byte to read there; the
    // range checks below run before this is called.
    auto boundary = [&](std::size_t at) {
        return at == text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
    };
    if (span.start <= span.end && span.end <= text.size() && boundary(span.start) && boundary(span.end)) {
        return std::string(text.substr(span.start, span.end - span.start));
    }
    return std::string(name);
}

// A name other than sin, cos and exp falls through to the square root, so the caller must pass
// only the four numeric functions.
QasmResult<CalValue> one_number(PulseReader& reader, std::string_view name, std::span<const Expression> args,
                                const Bound& bound, const Span& span) {
    if (args.size() != 1) return pulse_diagnostic(reader.text, span, "Q104", std::string(name) + " takes one argument");
    auto v = eval_cal_expr(reader, args[0], bound);
    if (!v) return v;
    if (v->kind != K::Number || !std::isfinite(v->x)) {
        return pulse_diagnostic(reader.text, args[0].span, "Q110",
                                std::string(name) + " takes a number, not " + std::string(kind_word(*v)));
    }
    const double x = v->x;
    if (name == "sin") return CalValue::number(portable_sincos(x).first);
    if (name == "cos") return CalValue::number(portable_sincos(x).second);
    if (name == "exp") return CalValue::number(portable_exp(x));
    // Negative zero is not less than 0.0, so it passes, and std::sqrt returns it unchanged.
    if (x < 0.0) return pulse_diagnostic(reader.text, args[0].span, "Q110", "the square root of a negative number");
    return CalValue::number(std::sqrt(x));
}

// A template's duration parameter: sigma (more than 0) or the flat width (0 or more).
QasmResult<double> duration_parameter(PulseReader& reader, const CalValue& v, const Expression& arg,
                                      std::string_view label, bool positive) {
    // The value stays a double counted in samples and may be fractional: a sigma of 10.5dt is
    // accepted here, while a waveform's length must pass duration_to_samples and be whole.
    const std::string l(label);
    if (v.kind != K::Duration) {
        return pulse_diagnostic(reader.text, arg.span, "Q456",
                                l + " is a duration (`40dt`), not " + std::string(kind_word(v)));
    }
    // Sigma must be more than 0 because the sampling loop divides by it or by its square. A flat
    // width of 0 is allowed and leaves only the two sloping sides.
    const bool ok = std::isfinite(v.x) && (positive ? v.x > 0.0 : !(v.x < 0.0));
    if (!ok) {
        return pulse_diagnostic(reader.text, arg.span, "Q456",
                                l + " is " + number_text(v.x) + " samples; it is " +
                                    (positive ? "more than 0" : "0 or more"));
    }
    return v.x;
}

// A complex value is refused even when its imaginary part is 0, since the kind is tested and not
// the parts.
QasmResult<double> number_parameter(PulseReader& reader, const CalValue& v, const Expression& arg,
                                    std::string_view label) {
    if (v.kind != K::Number || !std::isfinite(v.x)) {
        return pulse_diagnostic(reader.text, arg.span, "Q456",
                                std::string(label) + " is a number, not " + std::string(kind_word(v)));
    }
    return v.x;
}

QasmResult<CalValue> sample_template(PulseReader& reader, std::string_view name, std::span<const Expression> args,
                                     const Bound& bound, const Span& span) {
    // The order is amplitude, length, then shape: nothing more for constant, sigma for gaussian
    // and sech, and two parameters for the other three.
    const std::size_t arity = name == "constant" ? 2 : (name == "gaussian" || name == "sech") ? 3 : 4;
    if (args.size() != arity) {
        return pulse_diagnostic(reader.text, span, "Q456",
                                std::string(name) + " takes " + std::to_string(arity) + " arguments, not " +
                                    std::to_string(args.size()));
    }
    // All arguments are evaluated before the first is checked, so an argument that fails to
    // evaluate is reported ahead of an earlier one of the wrong kind.
    std::array<CalValue, 4> values;
    for (std::size_t i = 0; i < arity; ++i) {
        auto v = eval_cal_expr(reader, args[i], bound);
        if (!v) return v;
        values[i] = *v;
    }
    double a = 0, b = 0;
    const CalValue& amp = values[0];
    // A real amplitude leaves b at 0, so it makes the same key, and shares the same waveform, as a
    // complex amplitude whose imaginary part is 0.0.
    if (amp.kind == K::Number && std::isfinite(amp.x)) {
        a = amp.x;
    } else if (amp.kind == K::Complex && std::isfinite(amp.x) && std::isfinite(amp.y)) {
        a = amp.x;
        b = amp.y;
    } else {
        return pulse_diagnostic(reader.text, args[0].span, "Q456",
                                "a waveform's amplitude is a real or complex number, not " + std::string(kind_word(amp)));
    }
    auto length = duration_to_samples(reader, values[1], "a waveform's length", args[1].span);
    // The helper's result holds a different type from this method's, so the diagnostic alone is
    // moved out and returned.
    if (!length) return std::move(length).take_diagnostic();
    const std::uint64_t n = *length;
    // The lower bound keeps the unsigned n - 1 below from wrapping, and the upper bound limits the
    // vector allocated for the samples.
    if (n < 1 || n > kMaxWaveformSamples) {
        return pulse_diagnostic(reader.text, args[1].span, "Q456",
                                "a waveform is 1 to " + std::to_string(kMaxWaveformSamples) + " samples long, not " +
                                    std::to_string(n));
    }
    // The middle of the waveform, counted in samples from the first. For n = 5 it is 2.0 and
    // sample 2 lies on the peak; for n = 4 it is 1.5 and the offsets are -1.5, -0.5, 0.5 and 1.5,
    // so the shape is symmetric either way.
    const double c = static_cast<double>(n - 1) * 0.5;
    // This is a reference to the reader's own string, so its room is reused from call to call;
    // intern_waveform receives a copy at the end.
    std::string& key = reader.waveform_key;  // the arguments are read: nothing below makes a key
    key.clear();
    key += name;
    key += ':';
    append_hex(key, a);
    append_hex(key, b);
    // With amplitude 1.0 and length 16dt a constant's key is "constant:", then 3ff0000000000000
    // and sixteen zeros for the two parts, then ":16".
    key += ':' + std::to_string(n);
    double sigma = 0, width = 0, beta = 0, frequency = 0, phase = 0;
    // The name at the front of the key fixes which parameters follow and in what order, so keys of
    // different templates do not meet. A parameter that changes the samples must be added to the
    // key, or two different waveforms would share one entry.
    auto add = [&](double v) {
        key += ':';
        append_hex(key, v);
    };
    if (name == "gaussian" || name == "sech") {
        auto s = duration_parameter(reader, values[2], args[2], "sigma", true);
        if (!s) return std::move(s).take_diagnostic();
        sigma = *s;
        add(sigma);
    } else if (name == "gaussian_square") {
        auto w = duration_parameter(reader, values[2], args[2], "the flat width", false);
        if (!w) return std::move(w).take_diagnostic();
        auto s = duration_parameter(reader, values[3], args[3], "sigma", true);
        if (!s) return std::move(s).take_diagnostic();
        width = *w;
        sigma = *s;
        // A width equal to the length passes: the farthest sample is (n - 1) / 2 from the middle,
        // inside the half width n / 2, so the whole waveform is flat.
        if (width > static_cast<double>(n)) {
            return pulse_diagnostic(reader.text, args[2].span, "Q456",
                                    "the flat width, " + number_text(width) + " samples, is longer than the waveform, " +
                                        std::to_string(n));
        }
        add(width);
        add(sigma);
    } else if (name == "drag") {
        auto s = duration_parameter(reader, values[2], args[2], "sigma", true);
        if (!s) return std::move(s).take_diagnostic();
        auto be = number_parameter(reader, values[3], args[3], "beta");
        if (!be) return std::move(be).take_diagnostic();
        sigma = *s;
        beta = *be;
        add(sigma);
        add(beta);
    } else if (name == "sine") {
        auto f = number_parameter(reader, values[2], args[2], "the frequency");
        if (!f) return std::move(f).take_diagnostic();
        auto p = number_parameter(reader, values[3], args[3], "the phase");
        if (!p) return std::move(p).take_diagnostic();
        frequency = *f;
        phase = *p;
        add(frequency);
        add(phase);
    }

    // The key names the samples: a waveform made before is not sampled again.
    if (auto it = reader.waveform_keys.find(key); it != reader.waveform_keys.end()) {
        return CalValue::of(K::Waveform, it->second);
    }
    std::vector<Sample> samples(n);
    // Cycles per sample: the frequency in hertz times the sample time in seconds. 1e8 at a dt of
    // 0.5 ns gives 0.05, so a period lasts 20 samples. It stays 0 for the other templates, which
    // do not read it.
    const double nu = (frequency * reader.schedule.dt_ns) * 1e-9;
    for (std::uint64_t k = 0; k < n; ++k) {
        const double x = static_cast<double>(k) - c;
        Sample& s = samples[k];
        if (name == "constant") {
            s = {a, b};
        } else if (name == "gaussian") {
            // This is exp(-x² / (2σ²)): 1 in the middle and about 0.607 at a distance of sigma.
            const double v = portable_exp(((-x) * x) / ((sigma + sigma) * sigma));
            s = {a * v, v * b};
        } else if (name == "sech") {
            // The hyperbolic secant written as 2y / (y² + 1) with y = exp(-|x / σ|). As y lies
            // between 0 and 1, samples far from the middle fall towards 0, where the usual form
            // with a growing exponential could overflow.
            const double y = portable_exp(-std::fabs(x / sigma));
            const double v = (y + y) / (y * y + 1.0);
            s = {a * v, v * b};
        } else if (name == "gaussian_square") {
            // Samples within half the width of the middle keep the full amplitude, and the sides
            // are Gaussian in the distance from the flat edge, so they join it at 1. With n = 8
            // and width 4, samples 2 to 5 are flat and samples 0 and 1 lie 1.5 and 0.5 outside the
            // edge.
            const double h = width * 0.5;
            const double u = std::fabs(x);
            double v = 1.0;
            if (!(h >= u)) {
                const double d = u - h;
                v = portable_exp(((-d) * d) / ((sigma + sigma) * sigma));
            }
            s = {a * v, v * b};
        } else if (name == "drag") {
            // g is the Gaussian, and f is beta times its derivative, since g' = -x / σ² * g. The
            // sample is the complex product (a + ib)(g + if), written out by parts.
            const double g = portable_exp((x * x) / ((sigma * (-2.0)) * sigma));
            const double e = (x * beta) / ((sigma * (-1.0)) * sigma);
            const double f = e * g;
            s = {g * a - f * b, g * b + f * a};
        } else {
            // The phase runs from the first sample, not from the middle. Whole turns are dropped
            // before the phase is added, which keeps the angle small for a long waveform: t = 3.25
            // becomes a quarter turn.
            const double t = static_cast<double>(k) * nu;
            const double theta = (t - std::floor(t)) * kTwoPi + phase;
            const double v = portable_sincos(theta).first;
            s = {a * v, v * b};
        }
        // Finite parameters can still fail here: when sigma is so small that its square rounds to
        // 0, the exponent at the middle of a gaussian with an odd length is 0 / 0. Nothing has
        // been stored yet, so the refusal leaves no entry behind.
        if (!std::isfinite(s.re) || !std::isfinite(s.im)) {
            return pulse_diagnostic(reader.text, span, "Q456",
                                    std::string(name) + " has a sample that is not a finite number");
        }
    }
    return intern_waveform(reader, key, label_of(reader.text, span, name), std::move(samples), span);
}

// The frame is evaluated and checked before the second argument is looked at, so a wrong frame is
// reported first.
QasmResult<CalValue> capture(PulseReader& reader, std::string_view name, std::span<const Expression> args,
                             const Bound& bound, const Span& span) {
    if (args.size() != 2) {
        return pulse_diagnostic(reader.text, span, "Q461",
                                std::string(name) + " takes a frame and a duration or a waveform");
    }
    auto frame = eval_cal_expr(reader, args[0], bound);
    if (!frame) return frame;
    if (frame->kind != K::Frame) {
        return pulse_diagnostic(reader.text, args[0].span, "Q461",
                                "a capture is on a frame, not " + std::string(kind_word(*frame)));
    }
    const std::size_t f = frame->index;
    const PulsePort& port = reader.schedule.ports[reader.schedule.frames[f].port];
    if (port.kind != PortKind::Acquire) {
        return pulse_diagnostic(reader.text, args[0].span, "Q461",
                                "a capture is on a frame of an acquisition port (a0 for qubit 0); " +
                                    reader.schedule.frames[f].name + " is on " + port.name + ", a " +
                                    std::string(port_kind_word(port.kind)) + " port");
    }
    auto length = eval_cal_expr(reader, args[1], bound);
    if (!length) return length;
    std::uint64_t n = 0;
    if (length->kind == K::Duration) {
        auto samples = duration_to_samples(reader, *length, "the capture", args[1].span);
        if (!samples) return std::move(samples).take_diagnostic();
        n = *samples;
    } else if (length->kind == K::Waveform) {
        // A waveform serves only as a length here: its sample count is taken and its samples are
        // not used.
        n = reader.schedule.waveforms[length->index].samples.size();
    } else {
        return pulse_diagnostic(reader.text, args[1].span, "Q461",
                                "a capture lasts a duration or a waveform's length, not " +
                                    std::string(kind_word(*length)));
    }
    // duration_to_samples accepts 0, so a capture of 0dt gets this far and is refused here.
    if (n == 0) return pulse_diagnostic(reader.text, args[1].span, "Q461", "a capture lasts at least one sample");
    PulseInstruction instruction;
    instruction.kind = InstructionKind::Capture;
    instruction.frame = f;
    instruction.length = n;
    // The size is read before the push, so it is the index the next instruction in the list will
    // have; the returned bit carries it to say which capture it comes from.
    const std::uint64_t index = reader.schedule.instructions.size();
    if (auto pushed = reader.push_instruction(instruction, span); !pushed) return std::move(pushed).take_error();
    if (auto moved = reader.advance_frame(f, n, span); !moved) return std::move(moved).take_error();
    return CalValue::bit(true, index);
}

}  // namespace

void append_samples_key(std::string& out, std::span<const Sample> samples) {
    // Each sample adds 32 characters, 16 for each of its two doubles, so one reservation covers
    // the whole list.
    out.reserve(out.size() + samples.size() * 32);
    for (const Sample& s : samples) {
        append_hex(out, s.re);
        append_hex(out, s.im);
    }
}

std::string samples_key_text(std::span<const Sample> samples) {
    std::string out;
    append_samples_key(out, samples);
    return out;
}

QasmResult<CalValue> intern_waveform(PulseReader& reader, std::string key, std::string label,
                                     std::vector<Sample> samples, const Span& span) {
    // One hash of the key, however long: a listed waveform's key holds all its samples.
    const std::size_t index = reader.schedule.waveforms.size();
    // The key is entered with the index the waveform will have once it is pushed below, so between
    // here and the push the map points one past the end of the list.
    auto [it, inserted] = reader.waveform_keys.try_emplace(std::move(key), index);
    // On a match the first waveform's label stays, even if this call was written differently.
    if (!inserted) return CalValue::of(K::Waveform, it->second);
    const std::uint64_t n = samples.size();
    // The key just entered must go again on this path. Left in place, it would send a later call
    // with the same key to an index that holds no waveform, or a different one.
    if (reader.total_samples + n > kMaxTotalSamples) {
        reader.waveform_keys.erase(it);
        return pulse_diagnostic(reader.text, span, "Q456",
                                "the waveforms hold more than " + std::to_string(kMaxTotalSamples) + " samples in all");
    }
    // The total, the waveform list and waveform_named change together, so one index serves both
    // lists and the total matches the samples held.
    reader.total_samples += n;
    reader.schedule.waveforms.push_back({std::move(label), std::move(samples)});
    reader.waveform_named.push_back(false);
    return CalValue::of(K::Waveform, index);
}

// The name alone decides the path; the argument count and kinds are checked by the method it leads
// to. The branches for newframe, get_phase and get_frequency exist only to give a more helpful
// refusal than the general one at the end.
QasmResult<CalValue> call_cal_function(PulseReader& reader, std::string_view name,
                                       std::span<const Expression> arguments, const Bound& bound, const Span& span) {
    if (name == "sin" || name == "cos" || name == "exp" || name == "sqrt") {
        return one_number(reader, name, arguments, bound, span);
    }
    if (is_template(name)) return sample_template(reader, name, arguments, bound, span);
    if (is_capture(name)) return capture(reader, name, arguments, bound, span);
    if (name == "newframe") {
        return pulse_diagnostic(reader.text, span, "Q455",
                                "newframe makes a frame in a declaration: `frame f = newframe(d0, 5.0e9, 0);` in a "
                                "`cal` block");
    }
    if (name == "get_phase" || name == "get_frequency") {
        return pulse_diagnostic(reader.text, span, "Q455",
                                std::string(name) +
                                    ": the reader does not read a frame's state back; keep the value in a constant");
    }
    return pulse_diagnostic(reader.text, span, "Q455",
                            std::string(name) +
                                " is not a function a calibration takes: sin, cos, sqrt, exp, the waveform templates (" +
                                template_list + ") and the captures");
}

// Looks at the name of the outermost call and evaluates nothing, so the arguments may still be
// refused later. The numeric functions pass too, so success does not mean that the expression
// gives a waveform; a capture is refused.
QasmStatus is_waveform_template(const PulseReader& reader, const Expression& expression) {
    if (expression.kind() != qasm::ExpressionKind::Call) return {};
    const auto& call = std::get<Expression::Call>(expression.payload);
    const std::string_view name = call.name().text.view();
    if (name == "sin" || name == "cos" || name == "exp" || name == "sqrt" || is_template(name)) return {};
    return pulse_diagnostic(reader.text, call.name().span, "Q456",
                            std::string(name) + " is not a waveform template the reader samples: " + template_list +
                                " are, and explicit samples {s0, s1, …}");
}

}  // namespace vop::pulse
