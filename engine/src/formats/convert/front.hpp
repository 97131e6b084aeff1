// The conversion front: front ends found by name in the registry's list, the profile checked
// against the target, the program read (its OpenQASM text proved), elaborated, written, and the
// written program read back and compared with the first reading. OpenQASM text is the pivot.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "formats/front_end.hpp"
#include "registry/registry.hpp"

namespace vop::formats {

using FrontEndList = std::vector<registry::Component>;

// The first entry answering to the name: a built-in format's names (format_from_name) find the
// entry of its canonical name, any other name only an entry of exactly that name.
const registry::Component* find_format(const FrontEndList& list, std::string_view name);
// Every entry's name in list order, joined by ", ".
std::string format_names(const FrontEndList& list);

// The front end a request member names: nothing when absent or null; the entry; or the J003
// message for a name no entry answers to, or a value that is not a string.
using ResolvedFormat = std::variant<std::monostate, const registry::Component*, std::string>;
ResolvedFormat resolve_format(const FrontEndList& list, const Json& request, std::string_view member);
// "\"to\": the format to write, one of {names} [J003]".
std::string target_format_required(const FrontEndList& list);
// The profile to pass on: a canonical QIR name unchanged, else the text when the target lists it.
std::optional<std::string> match_profile(std::optional<QirProfile> canonical, const FrontEnd& target,
                                         const std::string& text);
// "profile: {text} is not a QIR profile; the profiles are base and adaptive [J003]".
std::string unknown_profile_message(const std::string& text);

struct Conversion {
    std::string bytes;
    std::string qasm;
    std::vector<Diagnostic> notes;
    Json read = Json::object();
    Json written = Json::object();
    std::optional<Json> check;  // none when no check was asked
};

// The front end's read, then the proof that its OpenQASM text reads.
QasmResult<ReadResult> read_with_front_end(const FrontEnd& front_end, std::string_view bytes);

QasmResult<Conversion> convert_program(const FrontEndList& list, const FrontEnd& source, const FrontEnd& target,
                                       std::string_view bytes, const std::optional<std::string>& profile, bool check);

// One object per note, as write_diagnostics writes it.
Json notes_json(const std::vector<Diagnostic>& notes);
// "the front end {name} is text, and wrote bytes that are not UTF-8 [J064]".
std::string text_output_not_utf8(const FrontEnd& target);
// The registry entries the names find, in order; a name found nowhere is skipped.
std::vector<const registry::Component*> components_used(const registry::Registry& registry,
                                                        const std::vector<std::string>& names);

}  // namespace vop::formats
