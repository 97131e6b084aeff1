/*
 * Writes a schedule as a Json tree for documents and as text for hashing, with the same members in
 * the same order. The tree can thin its waveforms, while the text keeps each sample so that its
 * digest covers the full schedule. Both refer to ports, waveforms and bits by their index in the
 * schedule's own vectors and read them unchecked, so the indexes must be in range. The digests
 * join the schedule's text with those of the program and its calibrations.
 */
#include "pulse/schedule_json.hpp"

#include <algorithm>
#include <cmath>

#include "json/json_write.hpp"
#include "receipt/receipt.hpp"

namespace vop::pulse {

// JSON has no spelling for NaN or the infinities, so they become an explicit null and the member
// stays present.
Json finite_or_null(double value) { return std::isfinite(value) ? Json(value) : Json(nullptr); }

std::string blake3_hex(std::string_view text) { return hex_digest(blake3(text)); }

namespace {

// Every k-th sample of a thinned waveform: k = ceil(n / 1024), at least 1.
std::uint64_t thinning_step(std::uint64_t n) { return std::max<std::uint64_t>(1, (n + 1023) / 1024); }

}  // namespace

// The full form, with no sample left out and no "samples_every" member.
Json schedule_json(const PulseSchedule& s) { return schedule_json(s, false); }

Json schedule_json(const PulseSchedule& s, bool thinned) {
    Json out = Json::object();
    out["dt_ns"] = finite_or_null(s.dt_ns);
    out["duration"] = s.duration;
    out["duration_ns"] = finite_or_null(s.dt_ns * static_cast<double>(s.duration));
    out["grammar"] = s.grammar ? Json(*s.grammar) : Json(nullptr);
    Json ports = Json::array();
    for (const PulsePort& p : s.ports) {
        Json o = Json::object();
        o["name"] = p.name;
        o["kind"] = port_kind_word(p.kind);
        o["qubit"] = p.qubit;
        ports.push_back(std::move(o));
    }
    out["ports"] = std::move(ports);
    Json frames = Json::array();
    for (const PulseFrame& f : s.frames) {
        // The port's name, qubit and kind are repeated in the frame's record, so a reader of the
        // document need not look up the port.
        const PulsePort& p = s.ports[f.port];
        Json o = Json::object();
        o["name"] = f.name;
        o["port"] = p.name;
        o["qubit"] = p.qubit;
        o["kind"] = port_kind_word(p.kind);
        o["frequency_hz"] = finite_or_null(f.frequency_hz);
        o["phase"] = finite_or_null(f.phase);
        frames.push_back(std::move(o));
    }
    out["frames"] = std::move(frames);
    Json waveforms = Json::array();
    for (const PulseWaveform& w : s.waveforms) {
        const std::uint64_t n = w.samples.size();
        // Up to 1024 samples give a step of 1. For n = 1025 the step is (1025 + 1023) / 1024 = 2,
        // which keeps indexes 0, 2, up to 1024, or 513 samples. The final sample can fall between
        // steps: with n = 1026, index 1025 is left out.
        const std::uint64_t k = thinned ? thinning_step(n) : 1;
        Json o = Json::object();
        o["name"] = w.name;
        // The true sample count even when thinned, so it can exceed the number of pairs in
        // "samples"; "samples_every" gives the spacing needed to place them.
        o["length"] = n;
        Json samples = Json::array();
        for (std::uint64_t i = 0; i < n; i += k) {
            samples.push_back(Json::array({finite_or_null(w.samples[i].re), finite_or_null(w.samples[i].im)}));
        }
        o["samples"] = std::move(samples);
        if (thinned) o["samples_every"] = k;
        waveforms.push_back(std::move(o));
    }
    out["waveforms"] = std::move(waveforms);
    Json instructions = Json::array();
    for (const PulseInstruction& i : s.instructions) {
        Json o = Json::object();
        o["frame"] = static_cast<std::uint64_t>(i.frame);
        o["op"] = instruction_word(i.kind);
        o["start"] = i.start;
        o["length"] = instruction_length(s, i);
        o["line"] = i.line;
        // Adds the members that belong to one kind of instruction. Kinds that reach the default
        // carry just the common members above, so a new kind with data of its own needs a case
        // here and in schedule_text.
        switch (i.kind) {
        case InstructionKind::Play:
            o["waveform"] = i.waveform;
            o["phase"] = finite_or_null(i.phase);
            o["frequency_hz"] = finite_or_null(i.frequency_hz);
            o["carrier"] = finite_or_null(i.carrier);
            break;
        case InstructionKind::ShiftPhase:
        case InstructionKind::SetPhase:
        case InstructionKind::ShiftFrequency:
        case InstructionKind::SetFrequency: o["value"] = finite_or_null(i.value); break;
        // A capture may have no bit, and the optional must be tested before it is used as an index
        // into s.bits.
        case InstructionKind::Capture: o["bit"] = i.bit ? Json(s.bits[*i.bit]) : Json(nullptr); break;
        default: break;
        }
        instructions.push_back(std::move(o));
    }
    out["instructions"] = std::move(instructions);
    Json calls = Json::array();
    for (const GateCall& c : s.calls) {
        Json o = Json::object();
        o["name"] = c.name;
        o["qubits"] = c.qubits;
        Json params = Json::array();
        for (double p : c.params) params.push_back(finite_or_null(p));
        o["params"] = std::move(params);
        o["start"] = c.start;
        o["end"] = c.end;
        o["line"] = c.line;
        calls.push_back(std::move(o));
    }
    out["calls"] = std::move(calls);
    out["bits"] = s.bits;
    // Derived from the instructions, so a port that no instruction uses appears under "ports"
    // while its qubit may be missing here.
    out["qubits"] = schedule_qubits(s);
    return out;
}

// Writes the text straight into one string without building a tree first. The schedule digest is
// taken over these bytes, so a change in key order, number format or members changes the digest of
// an unchanged schedule.
std::string schedule_text(const PulseSchedule& s) {
    std::string out;
    std::uint64_t samples = 0;
    for (const PulseWaveform& w : s.waveforms) samples += w.samples.size();
    // A size estimate, not a limit: a low guess costs a reallocation and nothing else. For 1000
    // samples, 10 instructions and 4 calls it reserves 256 + 48000 + 1200 + 256 = 49712 bytes.
    out.reserve(256 + 48 * samples + 120 * s.instructions.size() + 64 * s.calls.size());
    JsonTextWriter j(out);
    j.begin_object();
    j.key("dt_ns");
    j.value(s.dt_ns);
    j.key("duration");
    j.value(s.duration);
    j.key("duration_ns");
    j.value(s.dt_ns * static_cast<double>(s.duration));
    j.key("grammar");
    if (s.grammar) {
        j.value(std::string_view(*s.grammar));
    } else {
        j.null();
    }
    j.key("ports");
    j.begin_array();
    for (const PulsePort& p : s.ports) {
        j.begin_object();
        j.key("name");
        j.value(std::string_view(p.name));
        j.key("kind");
        j.value(port_kind_word(p.kind));
        j.key("qubit");
        j.value(p.qubit);
        j.end_object();
    }
    j.end_array();
    j.key("frames");
    j.begin_array();
    for (const PulseFrame& f : s.frames) {
        const PulsePort& p = s.ports[f.port];
        j.begin_object();
        j.key("name");
        j.value(std::string_view(f.name));
        j.key("port");
        j.value(std::string_view(p.name));
        j.key("qubit");
        j.value(p.qubit);
        j.key("kind");
        j.value(port_kind_word(p.kind));
        j.key("frequency_hz");
        j.value(f.frequency_hz);
        j.key("phase");
        j.value(f.phase);
        j.end_object();
    }
    j.end_array();
    j.key("waveforms");
    j.begin_array();
    for (const PulseWaveform& w : s.waveforms) {
        j.begin_object();
        j.key("name");
        j.value(std::string_view(w.name));
        j.key("length");
        j.value(static_cast<std::uint64_t>(w.samples.size()));
        j.key("samples");
        j.begin_array();
        // No thinning here: two waveforms that differ in a single sample between the thinned steps
        // must still give different text.
        for (const Sample& x : w.samples) {
            j.begin_array();
            j.value(x.re);
            j.value(x.im);
            j.end_array();
        }
        j.end_array();
        j.end_object();
    }
    j.end_array();
    j.key("instructions");
    j.begin_array();
    for (const PulseInstruction& i : s.instructions) {
        j.begin_object();
        j.key("frame");
        j.value(static_cast<std::uint64_t>(i.frame));
        j.key("op");
        j.value(instruction_word(i.kind));
        j.key("start");
        j.value(i.start);
        j.key("length");
        j.value(instruction_length(s, i));
        j.key("line");
        j.value(i.line);
        // Mirrors the switch in schedule_json, member for member; the two have to be changed
        // together to stay the same document.
        switch (i.kind) {
        case InstructionKind::Play:
            j.key("waveform");
            j.value(static_cast<std::uint64_t>(i.waveform));
            j.key("phase");
            j.value(i.phase);
            j.key("frequency_hz");
            j.value(i.frequency_hz);
            j.key("carrier");
            j.value(i.carrier);
            break;
        case InstructionKind::ShiftPhase:
        case InstructionKind::SetPhase:
        case InstructionKind::ShiftFrequency:
        case InstructionKind::SetFrequency:
            j.key("value");
            j.value(i.value);
            break;
        case InstructionKind::Capture:
            j.key("bit");
            if (i.bit) {
                j.value(std::string_view(s.bits[*i.bit]));
            } else {
                j.null();
            }
            break;
        default: break;
        }
        j.end_object();
    }
    j.end_array();
    j.key("calls");
    j.begin_array();
    for (const GateCall& c : s.calls) {
        j.begin_object();
        j.key("name");
        j.value(std::string_view(c.name));
        j.key("qubits");
        j.begin_array();
        for (std::uint32_t q : c.qubits) j.value(q);
        j.end_array();
        j.key("params");
        j.begin_array();
        for (double p : c.params) j.value(p);
        j.end_array();
        j.key("start");
        j.value(c.start);
        j.key("end");
        j.value(c.end);
        j.key("line");
        j.value(c.line);
        j.end_object();
    }
    j.end_array();
    j.key("bits");
    j.begin_array();
    for (const std::string& b : s.bits) j.value(std::string_view(b));
    j.end_array();
    j.key("qubits");
    j.begin_array();
    // The list is computed afresh, in ascending order, so the text does not depend on the order in
    // which instructions first touch the qubits.
    for (std::uint32_t q : schedule_qubits(s)) j.value(q);
    j.end_array();
    j.end_object();
    return out;
}

// Qubits that at least one instruction acts on, ascending and without repeats. An empty schedule
// gives an empty list.
std::vector<std::uint32_t> schedule_qubits(const PulseSchedule& s) {
    std::vector<std::uint32_t> out;
    // An instruction names a frame, the frame a port and the port its qubit. Qubits 5, 2, 5 are
    // collected here with the repeat still in.
    for (const PulseInstruction& i : s.instructions) out.push_back(s.ports[s.frames[i.frame].port].qubit);
    // std::unique drops only neighbouring repeats, so the sort must come first: 5, 2, 5 becomes 2,
    // 5, 5 and then 2, 5.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// Three separate digests, so a reader can tell which part changed. Reformatting the program alters
// "program", yet "schedule" stays the same as long as the text of the resulting schedule does;
// that text includes line numbers, so moving a statement to another line alters it too.
Json calibration_digests(std::string_view program, const PulseSchedule& schedule) {
    std::string joined;
    for (std::size_t i = 0; i < schedule.calibration_texts.size(); ++i) {
        // The newline goes between texts, not before the first. It keeps the texts "ab" and "c"
        // from hashing the same as "a" and "bc", and their order in the schedule counts.
        if (i) joined += '\n';
        joined += schedule.calibration_texts[i];
    }
    Json out = Json::object();
    out["program"] = blake3_hex(program);
    out["calibrations"] = blake3_hex(joined);
    out["schedule"] = blake3_hex(schedule_text(schedule));
    return out;
}

}  // namespace vop::pulse
