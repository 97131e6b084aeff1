#include "pulse/schedule_json.hpp"

#include <algorithm>
#include <cmath>

#include "json/json_write.hpp"
#include "receipt/receipt.hpp"

namespace vop::pulse {

Json finite_or_null(double value) { return std::isfinite(value) ? Json(value) : Json(nullptr); }

std::string blake3_hex(std::string_view text) { return hex_digest(blake3(text)); }

Json schedule_json(const PulseSchedule& s) {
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
        Json o = Json::object();
        o["name"] = w.name;
        o["length"] = static_cast<std::uint64_t>(w.samples.size());
        Json samples = Json::array();
        for (const Sample& x : w.samples) samples.push_back(Json::array({finite_or_null(x.re), finite_or_null(x.im)}));
        o["samples"] = std::move(samples);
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
    out["qubits"] = schedule_qubits(s);
    return out;
}

std::vector<std::uint32_t> schedule_qubits(const PulseSchedule& s) {
    std::vector<std::uint32_t> out;
    for (const PulseInstruction& i : s.instructions) out.push_back(s.ports[s.frames[i.frame].port].qubit);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

Json calibration_digests(std::string_view program, const PulseSchedule& schedule) {
    return calibration_digests(program, schedule, schedule_json(schedule));
}

Json calibration_digests(std::string_view program, const PulseSchedule& schedule, const Json& written) {
    std::string joined;
    for (std::size_t i = 0; i < schedule.calibration_texts.size(); ++i) {
        if (i) joined += '\n';
        joined += schedule.calibration_texts[i];
    }
    Json out = Json::object();
    out["program"] = blake3_hex(program);
    out["calibrations"] = blake3_hex(joined);
    out["schedule"] = blake3_hex(compact_json_text(written));
    return out;
}

}  // namespace vop::pulse
