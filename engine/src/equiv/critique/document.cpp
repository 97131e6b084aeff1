/*
 * Turns a program text into a JSON critique: figures and smells when it reads, a short failure
 * object when it does not. The entry points differ in who reads the text and with which inputs,
 * then share one step that appends the smells to the figures. Text and program have to belong
 * together, because the smells combine the program's op lines with the lines of the text. The
 * reduced smells are taken from the finished document.
 */
#include "equiv/critique/document.hpp"

#include <algorithm>

#include "equiv/critique/figures.hpp"
#include "qasm/elab.hpp"
#include "job/verdict_document.hpp"

namespace vop::equiv {

using Json = nlohmann::ordered_json;

namespace {

// The "line" key is written even when the message names no line; it is then null.
Json reading_failure(const std::string& message) {
    Json out = Json::object();
    out["ok"] = false;
    out["error"] = message;
    const auto line = message_line(message);
    out["line"] = line ? Json(*line) : Json(nullptr);
    return out;
}

Json document_of(std::string_view text, const qasm::Program& program, bool unfixable) {
    Json out = critique_analyse(program);
    Json smells = Json::array();
    for (const Smell& smell : find_smells(text, program, program.op_lines)) smells.push_back(smell_to_json(smell, unfixable));
    out["smells"] = std::move(smells);
    return out;
}

}  // namespace

// Takes what stands between "line " and the first colon, or up to the end without one. A leading
// plus is accepted; a space, a minus or a letter gives nothing.
std::optional<std::uint64_t> message_line(std::string_view message) {
    if (message.size() < 5 || !message.starts_with("line ")) return std::nullopt;
    std::string_view piece = message.substr(5);
    piece = piece.substr(0, piece.find(':'));
    if (piece.starts_with('+')) piece.remove_prefix(1);
    // The largest 64-bit value has 20 digits, and 128 bits hold any 20-digit number, so the sum
    // cannot overflow before the range check after the loop.
    if (piece.empty() || piece.size() > 20) return std::nullopt;
    unsigned __int128 value = 0;
    for (char c : piece) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value > ~std::uint64_t{0}) return std::nullopt;
    return static_cast<std::uint64_t>(value);
}

Json smell_to_json(const Smell& smell, bool unfixable) {
    Json out = Json::object();
    out["kind"] = smell.kind;
    out["message"] = smell.message;
    out["lines"] = smell.lines;
    out["ops"] = smell.ops;
    out["qubits"] = smell.qubits;
    out["fixable"] = !unfixable && smell.fix.has_value();
    return out;
}

Json critique_text(std::string_view text) {
    auto program = qasm::qasm_read_with_inputs(text, {});
    if (!program) return reading_failure(program.error());
    return document_of(text, *program, false);
}

Json critique_of_read(std::string_view text, const qasm::Program& program) { return document_of(text, program, false); }

Json critique_with_inputs(std::string_view text, const qasm::ProgramInputs& inputs) {
    // Going through critique_text keeps each smell's own "fixable" and leaves "inputs" out.
    if (inputs.empty()) return critique_text(text);
    auto program = qasm::qasm_read_with_inputs(text, inputs);
    if (!program) return reading_failure(program.error());
    Json out = document_of(text, *program, true);
    std::vector<std::pair<std::string, std::int64_t>> sorted(inputs.begin(), inputs.end());
    // The JSON object keeps insertion order, so this sort decides the order written. Bytes compare
    // as unsigned, which puts those from 0x80 up after ASCII even where char is signed.
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        return std::lexicographical_compare(a.first.begin(), a.first.end(), b.first.begin(), b.first.end(),
                                            [](char x, char y) { return static_cast<unsigned char>(x) < static_cast<unsigned char>(y); });
    });
    Json given = Json::object();
    for (const auto& [name, value] : sorted) given[name] = value;
    out["inputs"] = std::move(given);
    return out;
}

Json write_smells(std::string_view text) {
    Json out = Json::array();
    const Json critique = critique_text(text);
    // A failure document has no "smells", so a text that does not read ends here with the empty
    // array.
    if (!critique.is_object() || !critique.contains("smells") || !critique["smells"].is_array()) return out;
    for (const Json& smell : critique["smells"]) out.push_back(verdict::write_smell(smell));
    return out;
}

}  // namespace vop::equiv
