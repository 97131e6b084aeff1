// The "parsed" record of a pulse request: its options' refusal, the pulse reader's refusing
// diagnostic, or the reader's warnings when the program reads.
#include "pulse/reader/program.hpp"
#include "pulse/options.hpp"
#include "pulse/refused_verdict.hpp"
#include "qasm/checked_read.hpp"

namespace vop::pulse {

Json pulse_parsed_member(const Json& request) {
    Json parsed = Json::object();
    auto options = read_pulse_options(request);
    if (!options) {
        parsed["ok"] = false;
        parsed["text"] = options.error();
        return parsed;
    }
    const auto found = request.is_object() ? request.find("qasm") : request.end();
    const Json* program = request.is_object() && found != request.end() ? &*found : nullptr;
    const std::string text = program != nullptr && program->is_string() ? program->get<std::string>() : std::string();
    auto read = read_pulse_program(text, PulseReaderContext{options->ports, options->dt_ns});
    if (!read) {
        const Diagnostic& d = read.diagnostic();
        parsed = qasm::write_diagnostics(d);
        parsed["ok"] = false;
        parsed["text"] = (d.position ? "line " + std::to_string(d.position->line) + ": " : std::string()) + d.message +
                         " [" + std::string(d.code) + "]";
        return parsed;
    }
    parsed["ok"] = true;
    Json diagnostics = Json::array();
    for (const Diagnostic& w : read->warnings) diagnostics.push_back(qasm::write_diagnostics(w));
    parsed["diagnostics"] = std::move(diagnostics);
    return parsed;
}

}  // namespace vop::pulse
