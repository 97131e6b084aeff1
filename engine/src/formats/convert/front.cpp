/*
 * Finds front ends by name and carries a program from one format to another through OpenQASM text.
 * Reading yields that text together with the program elaborated from it; the target writes from
 * the program, while the comparison takes both. A bad profile, an unreadable source or a failed
 * write ends the conversion with a diagnostic. The check differs by branch: with OpenQASM as
 * target its failures become an "unchecked" outcome, otherwise a failed read-back fails the
 * conversion. The name and profile helpers return J003 message text instead, for the request layer
 * to wrap.
 */
#include "formats/convert/front.hpp"

#include <algorithm>

#include "core/utf8.hpp"
#include "formats/convert/compare.hpp"
#include "qasm/checked_read.hpp"
#include "qasm/elab.hpp"
#include "qasm/unroll/coded_message.hpp"

namespace vop::formats {

namespace {

std::string joined(const std::vector<std::string>& items, std::string_view joint) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) out += joint;
        out += items[i];
    }
    return out;
}

// The program is elaborated from exactly this reading's text, so holding one of these means the
// text was accepted as OpenQASM.
struct ProvedReading {
    ReadResult reading;
    Program program;
};

// The front end's own diagnostic passes through unchanged. An elaboration failure is reworded to
// name the front end and keeps its code but loses its position, which would point into the
// OpenQASM text and not into the bytes given.
QasmResult<ProvedReading> read_and_elaborate(const FrontEnd& front_end, std::string_view bytes) {
    auto reading = front_end.read(bytes);
    if (!reading) return std::move(reading).take_diagnostic();
    auto program = qasm::qasm_front_end(reading.value().text, qasm::ProgramInputs{});
    if (!program) {
        const Diagnostic& inner = program.diagnostic();
        return unplaced("the program read from " + front_end.name() + " does not read as OpenQASM: " + inner.message,
                        inner.code);
    }
    return ProvedReading{std::move(reading).value(), std::move(program).value()};
}

// "verdict" holds the whole outcome object, not just its verdict word, while "what" says which two
// programs were compared.
Json check_record(std::string what, Json verdict) {
    Json out = Json::object();
    out["what"] = std::move(what);
    out["verdict"] = std::move(verdict);
    return out;
}

}  // namespace

// Both tests run on each entry in turn, so list order decides when two entries could answer. "LL"
// folds to Qir and finds the entry "qir"; a name outside the built-in set has to match exactly,
// case included. The pointer refers into the list and lasts no longer than it.
const registry::Component* find_format(const FrontEndList& list, std::string_view name) {
    const auto format = format_from_name(name);
    for (const registry::Component& entry : list) {
        if (format && entry.name == format_name(*format)) return &entry;
        if (entry.name == name) return &entry;
    }
    return nullptr;
}

std::string format_names(const FrontEndList& list) {
    std::vector<std::string> names;
    for (const registry::Component& entry : list) names.push_back(entry.name);
    return joined(names, ", ");
}

// Three results the caller must tell apart: monostate leaves the choice to the caller, a pointer
// is the entry, and a string is a finished error message. An explicit null counts as absent.
ResolvedFormat resolve_format(const FrontEndList& list, const Json& request, std::string_view member) {
    if (!request.is_object()) return std::monostate{};
    const auto found = request.find(std::string(member));
    if (found == request.end() || found->is_null()) return std::monostate{};
    if (found->is_string()) {
        const std::string& name = found->get_ref<const std::string&>();
        if (const registry::Component* entry = find_format(list, name)) return entry;
        return qasm::with_code("J003", std::string(member) + ": " + name + " is not a format; the formats are " +
                                           format_names(list));
    }
    return qasm::with_code("J003", std::string(member) + " is a format's name: " + format_names(list));
}

std::string target_format_required(const FrontEndList& list) {
    return qasm::with_code("J003", "\"to\": the format to write, one of " + format_names(list));
}

// A canonical profile is returned without asking whether the target has it: "base" for jeff passes
// here and is refused by convert_program with Q720. Other text must equal one of the target's
// profiles exactly.
std::optional<std::string> match_profile(std::optional<QirProfile> canonical, const FrontEnd& target,
                                         const std::string& text) {
    if (canonical) return std::string(qir_profile_name(*canonical));
    const auto profiles = target.profiles();
    if (std::find(profiles.begin(), profiles.end(), text) != profiles.end()) return text;
    return std::nullopt;
}

std::string unknown_profile_message(const std::string& text) {
    return qasm::with_code("J003", "profile: " + text + " is not a QIR profile; the profiles are base and adaptive");
}

// Elaborates the text as proof and then drops the program, so a caller gets the reading only if
// its text elaborates.
QasmResult<ReadResult> read_with_front_end(const FrontEnd& front_end, std::string_view bytes) {
    auto proved = read_and_elaborate(front_end, bytes);
    if (!proved) return std::move(proved).take_diagnostic();
    return std::move(proved.value().reading);
}

QasmResult<Conversion> convert_program(const FrontEndList& list, const FrontEnd& source, const FrontEnd& target,
                                       std::string_view bytes, const std::optional<std::string>& profile, bool check) {
    // Checked before the bytes are read, so a wrong profile is reported even when the program is
    // unreadable too.
    if (profile) {
        const auto profiles = target.profiles();
        // The message names the front ends in the list that do take profiles. With QIR as the only
        // such entry and jeff as target it reads "a profile is QIR's; jeff takes none".
        if (profiles.empty()) {
            std::vector<std::string> titles;
            for (const registry::Component& entry : list) {
                // An entry may carry no front end, so the pointer is tested before its profiles
                // are asked for.
                if (entry.front_end != nullptr && !entry.front_end->profiles().empty()) {
                    titles.push_back(entry.front_end->title());
                }
            }
            return unplaced("a profile is " + joined(titles, " or ") + "'s; " + target.name() + " takes none", "Q720");
        }
        if (std::find(profiles.begin(), profiles.end(), *profile) == profiles.end()) {
            return unplaced("profile: " + *profile + " is not a " + target.title() + " profile; the profiles are " +
                                joined(profiles, " and "),
                            "Q720");
        }
    }
    auto first = read_and_elaborate(source, bytes);
    if (!first) return std::move(first).take_diagnostic();
    ReadResult& reading = first.value().reading;
    // This reference and the one above point into `first`, which has to stay alive until the
    // comparison at the end.
    const Program& a = first.value().program;

    Conversion out;
    // Copied into the result because every conversion returns the pivot text, whatever the target,
    // and the comparisons below read it from there.
    out.qasm = reading.text;
    out.notes = std::move(reading.notes);
    out.read = std::move(reading.record);

    // The pivot text is already the answer, so target.write is not called. This also lets a
    // branching program through, which the built-in OpenQASM writer refuses.
    if (target.name() == "qasm") {
        out.bytes = out.qasm;
        out.written = Json::object();
        out.written["format"] = "qasm";
        if (!check) return out;
        // Input and output are the same text, so the verdict is fixed and nothing is written or
        // compared.
        if (source.name() == "qasm") {
            out.check = check_record("OpenQASM to OpenQASM: the text is the program",
                                     compare_outcome("equivalent", "identity", "the program is passed through as it is"));
            return out;
        }
        // The requested output is already settled here. A failure on the way back to the source
        // format therefore says only that no check was possible, and the conversion still
        // succeeds.
        const auto unchecked = [&](const Diagnostic& why) {
            return check_record("the program read, written back as " + source.name(),
                                compare_outcome("unchecked", "none", qasm::diagnostic_text(why)));
        };
        // The output itself needs no proof, so the check tests the reading: the program goes back
        // to the source format and is read again. No profile is passed, since the request's
        // profile was matched against the target.
        auto back = source.write(a, std::nullopt);
        if (!back) {
            out.check = unchecked(back.diagnostic());
            return out;
        }
        auto again = source.read(back.value().bytes);
        if (!again) {
            out.check = unchecked(again.diagnostic());
            return out;
        }
        auto b = qasm::qasm_front_end(again.value().text, qasm::ProgramInputs{});
        if (!b) {
            // The proof step of reading with the front end: a text that does not elaborate.
            const Diagnostic& inner = b.diagnostic();
            out.check = unchecked(unplaced("the program read from " + source.name() +
                                               " does not read as OpenQASM: " + inner.message,
                                           inner.code));
            return out;
        }
        // Whatever the verdict, it is recorded and the conversion returned; a difference is
        // reported, not turned into an error.
        out.check = check_record("the program read, written back as " + source.name() +
                                     " and read again, against the first reading",
                                 compare_converted(a, out.qasm, b.value(), again.value().text));
        return out;
    }

    auto written = target.write(a, profile);
    if (!written) return std::move(written).take_diagnostic();
    out.bytes = std::move(written.value().bytes);
    out.written = std::move(written.value().record);
    // Appended after the reader's notes, so notes keep the order in which the steps ran.
    for (Diagnostic& note : written.value().notes) out.notes.push_back(std::move(note));
    if (!check) return out;
    // Here the bytes under test are the requested output, so a target that cannot read back what
    // it wrote fails the whole conversion.
    auto back = read_and_elaborate(target, out.bytes);
    if (!back) return std::move(back).take_diagnostic();
    out.check = check_record("the " + target.name() + " written, read back, against the program read",
                             compare_converted(a, out.qasm, back.value().program, back.value().reading.text));
    return out;
}

Json notes_json(const std::vector<Diagnostic>& notes) {
    Json out = Json::array();
    for (const Diagnostic& note : notes) out.push_back(qasm::write_diagnostics(note));
    return out;
}

std::string text_output_not_utf8(const FrontEnd& target) {
    return qasm::with_code("J064", "the front end " + target.name() + " is text, and wrote bytes that are not UTF-8");
}

// Order and repeats are kept: converting a format to itself passes the same name twice and yields
// the same entry twice.
std::vector<const registry::Component*> components_used(const registry::Registry& registry,
                                                        const std::vector<std::string>& names) {
    std::vector<const registry::Component*> out;
    for (const std::string& name : names) {
        if (const registry::Component* entry = registry::find_component(registry, registry::ComponentKind::FrontEnd, name)) {
            out.push_back(entry);
        }
    }
    return out;
}

}  // namespace vop::formats
