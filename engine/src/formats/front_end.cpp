/*
 * Puts the three built-in formats behind the FrontEnd interface and maps the names of formats and
 * profiles to their enum values. Each built-in front end holds just its format and switches on it.
 * Reading gives OpenQASM text whatever the input was; writing turns the profile name into an enum
 * value and hands over to write_program_as, which first lowers programs the writers are not given
 * as they are. Most refusals made here carry no position, with Q700 for reading and Q720 for
 * writing.
 */
#include "formats/front_end.hpp"

#include <array>

#include "compile/circuit_qasm.hpp"
#include "core/unicode_props.hpp"
#include "core/utf8.hpp"
#include "formats/qir/read/read.hpp"
#include "formats/qir/write.hpp"
#include "qasm/elab.hpp"

namespace vop::formats {

namespace {

// Changes A to Z only and ignores the locale, so the bytes of a multi-byte UTF-8 character stay as
// they were.
std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// True when some operation lists more qubits than its kind's arity, such as three qubits on a
// one-qubit kind. One such operation is enough to have the whole program lowered before writing.
bool takes_more_qubits_than_its_kind(const Program& program) {
    for (const qasm::Op& op : program.ops) {
        if (op.qubits.size() > qasm::gate_arity(op.kind)) return true;
    }
    return false;
}

constexpr const char* plugin_version = "0.9.0";

// A built-in front end is its format byte and nothing else.
class BuiltinFrontEnd final : public FrontEnd {
public:
    explicit BuiltinFrontEnd(Format format) : format_(format) {}

    std::string name() const override { return std::string(format_name(format_)); }
    std::string version() const override { return plugin_version; }
    std::string title() const override {
        switch (format_) {
            case Format::Qasm: return "OpenQASM 3";
            case Format::Qir: return "QIR";
            case Format::Jeff: return "jeff";
        }
        return "";
    }
    Json describe() const override {
        Json out = Json::object();
        switch (format_) {
            case Format::Qasm:
                out["reads"] = "OpenQASM 3, and the OpenQASM 2 forms in common use";
                out["writes"] = "OpenQASM 3";
                break;
            case Format::Qir:
                out["reads"] = "QIR as LLVM text, under its base and adaptive profiles";
                out["writes"] = "QIR 2.0 under the base or the adaptive profile";
                break;
            case Format::Jeff:
                out["reads"] = "jeff, its Cap'n Proto message";
                out["writes"] = "jeff, its Cap'n Proto message";
                break;
        }
        return out;
    }
    // Decides how a converted program travels in the JSON answer: base64 when true, a plain string
    // when false.
    bool is_binary() const override { return format_ == Format::Jeff; }
    // Separate from the words format_from_name accepts: "inc" is listed here but not taken there,
    // and "openqasm" the other way round.
    std::vector<std::string> aliases() const override {
        switch (format_) {
            case Format::Qasm: return {"qasm", "inc"};
            case Format::Qir: return {"ll", "qir"};
            case Format::Jeff: return {"jeff"};
        }
        return {};
    }
    // An empty list is what makes convert_program refuse a profile for this format. The two QIR
    // names must stay the ones qir_profile_name gives, because a canonical profile is looked up in
    // this list.
    std::vector<std::string> profiles() const override {
        if (format_ == Format::Qir) return {"base", "adaptive"};
        return {};
    }

    QasmResult<ReadResult> read(std::string_view bytes) const override {
        switch (format_) {
            case Format::Qasm: {
                if (!utf8_valid(bytes)) return unplaced("qasm is text, and this is not UTF-8", "Q700");
                // Elaborated just to find errors; the program is dropped and the input returned
                // byte for byte, so comments and layout survive.
                auto program = qasm::qasm_front_end(bytes, qasm::ProgramInputs{});
                if (!program) return std::move(program).take_diagnostic();
                ReadResult out;
                out.text = std::string(bytes);
                out.record["format"] = "qasm";
                return out;
            }
            case Format::Qir:
                if (!utf8_valid(bytes)) return unplaced("qir is text, and this is not UTF-8", "Q700");
                return read_qir(bytes);
            // No UTF-8 test here, because a jeff message is binary.
            case Format::Jeff: return read_jeff_message(bytes);
        }
        return unplaced("an unknown format", "Q700");
    }

    // Without a profile `chosen` stays empty and the choice is left to write_qir. A profile given
    // for another format is refused, not ignored.
    QasmResult<WriteResult> write(const Program& program, const std::optional<std::string>& profile) const override {
        std::optional<QirProfile> chosen;
        if (profile) {
            if (format_ != Format::Qir) {
                return unplaced("a profile is QIR's; " + name() + " takes none", "Q720");
            }
            chosen = qir_profile_from_name(*profile);
            if (!chosen) {
                return unplaced("profile: " + *profile + " is not a QIR profile; the profiles are base and adaptive",
                                "Q720");
            }
        }
        return write_program_as(format_, program, chosen);
    }

private:
    Format format_;
};

}  // namespace

// Trims white space and ignores ASCII case, so " OpenQASM3 " is Qasm. An empty result is no error
// in itself: find_format then tries the name as an exact entry name.
std::optional<Format> format_from_name(std::string_view name) {
    const std::string word = ascii_lower(trim_white_space(name));
    if (word == "qasm" || word == "qasm2" || word == "qasm3" || word == "openqasm" || word == "openqasm2" ||
        word == "openqasm3") {
        return Format::Qasm;
    }
    if (word == "qir" || word == "ll") return Format::Qir;
    if (word == "jeff") return Format::Jeff;
    return std::nullopt;
}

std::string_view format_name(Format format) {
    switch (format) {
        case Format::Qasm: return "qasm";
        case Format::Qir: return "qir";
        case Format::Jeff: return "jeff";
    }
    return "qasm";
}

// Ignores case and trailing "_profile" suffixes, so "Base_Profile" gives Base. White space is not
// trimmed, unlike in format_from_name, and "_profile" alone shrinks to nothing and matches no
// profile.
std::optional<QirProfile> qir_profile_from_name(std::string_view name) {
    std::string word = ascii_lower(name);
    constexpr std::string_view suffix = "_profile";
    // The size test must come first: the subtraction is unsigned and would wrap for a word shorter
    // than the suffix.
    while (word.size() >= suffix.size() && std::string_view(word).substr(word.size() - suffix.size()) == suffix) {
        word.resize(word.size() - suffix.size());
    }
    if (word == "base") return QirProfile::Base;
    if (word == "adaptive") return QirProfile::Adaptive;
    return std::nullopt;
}

std::string_view qir_profile_name(QirProfile profile) {
    return profile == QirProfile::Adaptive ? "adaptive" : "base";
}

// For problems that belong to no place in the input, such as a refused profile or a wrong
// encoding.
Diagnostic unplaced(std::string message, std::string_view code) {
    return Diagnostic{std::move(message), std::nullopt, code};
}

// Lowering happens before the switch, so each writer gets operations that fit their kind's arity.
// If lowering fails, its diagnostic is returned and nothing is written.
QasmResult<WriteResult> write_program_as(Format format, const Program& given, std::optional<QirProfile> profile) {
    std::optional<Program> lowered;
    if (takes_more_qubits_than_its_kind(given)) {
        auto done = given.lowered();
        if (!done) return std::move(done).take_diagnostic();
        lowered = std::move(done).value();
    }
    // Refers to the lowered copy if there is one, else to the caller's program; `lowered` is
    // declared outside the block above so that the copy lives through the writing.
    const Program& program = lowered ? *lowered : given;
    switch (format) {
        case Format::Jeff: {
            if (profile) return unplaced("a profile is QIR's; jeff takes none", "Q720");
            auto written = write_jeff_message(program);
            if (!written) return written;
            WriteResult out = std::move(written).value();
            // Replaces whatever record the jeff writer returned, so the fields are exactly the two
            // set here.
            out.record = Json::object();
            out.record["format"] = "jeff";
            out.record["version"] = "0.3.1";
            return out;
        }
        case Format::Qir: {
            auto written = write_qir(program, profile);
            if (!written) return std::move(written).take_diagnostic();
            WriteResult out;
            out.bytes = std::move(written.value().text);
            out.notes = std::move(written.value().notes);
            // Read from the text actually written, because the caller may have named no profile.
            // Without this attribute the record says "base".
            const bool adaptive = out.bytes.find("\"qir_profiles\"=\"adaptive_profile\"") != std::string::npos;
            out.record["format"] = "qir";
            out.record["version"] = "2.0";
            out.record["profile"] = adaptive ? "adaptive" : "base";
            return out;
        }
        case Format::Qasm: {
            // write_circuit_qasm receives operations, measurements and sizes but not the steps, so
            // branches would be lost without notice. convert_program avoids this by copying the
            // text.
            if (program.steps) {
                return unplaced("a program that branches is written as OpenQASM from its own text, not from its steps",
                                "Q720");
            }
            WriteResult out;
            out.bytes = write_circuit_qasm(program.ops, program.num_qubits, program.measurements, program.num_bits);
            out.record["format"] = "qasm";
            return out;
        }
    }
    return unplaced("an unknown format", "Q720");
}

// The array must keep the order of Format's enumerators, since the value is used as the index; a
// new format needs its entry at the matching place. The objects are built on the first call and
// live until the program ends, so callers may keep the reference.
const FrontEnd& builtin_front_end(Format format) {
    static const std::array<BuiltinFrontEnd, 3> front_ends{BuiltinFrontEnd(Format::Qasm), BuiltinFrontEnd(Format::Qir),
                                                           BuiltinFrontEnd(Format::Jeff)};
    return front_ends[static_cast<std::size_t>(format)];
}

}  // namespace vop::formats
