// Reading a module: the scan of its lines, the entry point, version, profile, capability flags
// and counts, the walk of the entry point, and the OpenQASM text with its header and record.
#include "formats/qir/read/module.hpp"

#include "formats/qir/read/read.hpp"
#include "formats/qir/read/values.hpp"

namespace vop::formats::qir {

namespace {

// The upper limit for the required qubit and result counts, itself allowed.
constexpr std::uint32_t max_count = 65536;

Diagnostic module_q700(std::uint32_t line, std::string message) { return coded_diagnostic("Q700", line, std::move(message)); }
Diagnostic q702(std::uint32_t line, std::string message) { return coded_diagnostic("Q702", line, std::move(message)); }

// The line's content before a ";" that stands outside double quotes.
std::string_view without_comment(std::string_view line) {
    // Flipping at each double quote is enough, because LLVM text writes a quote inside a string as
    // the escape \22.
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"') quoted = !quoted;
        if (line[i] == ';' && !quoted) return line.substr(0, i);
    }
    return line;
}

// Gives main for `define void @main() #0 {`. `found` reports the "@" separately, so a missing name
// is not confused with an empty one.
std::string function_name(std::string_view line, bool* found) {
    const std::size_t at = line.find('@');
    *found = at != std::string_view::npos;
    if (!*found) return {};
    const std::size_t open = line.find('(', at);
    return std::string(trim_quotes(line.substr(at + 1, open == std::string_view::npos ? std::string_view::npos : open - at - 1)));
}

// Attribute references follow the parameter list, so for `define void @main() #0 {` this leaves `
// #0 {`.
std::string_view after_last_paren(std::string_view line) {
    const std::size_t close = line.rfind(')');
    return close == std::string_view::npos ? std::string_view() : line.substr(close + 1);
}

// Reads line by line with one piece of state, the function whose body is open. Inside a body,
// lines are only sorted into blocks; outside, the first word decides, and lines that match nothing
// are skipped.
Read<QirModule> scan(std::string_view text) {
    QirModule module;
    // Points into module.functions. It stays valid because a function is appended only while no
    // body is open, so the vector cannot move under it.
    QirFunction* open = nullptr;
    std::uint32_t number = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view raw = text.substr(start, end - start);
        // Steps past the newline. After a last line without one, this lies beyond the text and
        // ends the loop.
        start = end + 1;
        // Lines count from 1, blank and comment lines included, so diagnostics match the source
        // text.
        ++number;
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        const std::string_view line = trim_blanks(without_comment(raw));
        if (line.empty()) continue;
        if (open != nullptr) {
            if (line == "}") {
                open = nullptr;
                continue;
            }
            if (line.back() == ':') {
                const std::string_view label = line.substr(0, line.size() - 1);
                // A label has no blank, tab or "=" before its colon; any other line ending in ":"
                // is kept as an instruction.
                if (label.find_first_of(" \t=") == std::string_view::npos) {
                    open->blocks.push_back({std::string(trim_quotes(label)), {}});
                    continue;
                }
            }
            // The first block may have no label in LLVM text; it then gets an empty name.
            if (open->blocks.empty()) open->blocks.push_back({"", {}});
            open->blocks.back().lines.push_back({line, number});
            continue;
        }
        if (starts_with(line, "define ")) {
            bool named = false;
            QirFunction function;
            function.name = function_name(line, &named);
            if (!named) return module_q700(number, "a `define` with no function name");
            const std::string_view tail = after_last_paren(line);
            function.references = attribute_refs(tail);
            for (const AttributeToken& token : attribute_tokens(tail)) {
                // An `entry_point` written on the define line itself is stored like a reference,
                // so has_entry_point finds it without a group.
                if (token.key == "entry_point") function.references.push_back("entry_point");
            }
            // The body state is entered from this line alone, so an opening brace on a later line
            // would be missed; such a module is refused.
            if (line.back() != '{') return module_q700(number, "a `define` whose body does not open on its line");
            function.define_line = number;
            module.functions.push_back(std::move(function));
            open = &module.functions.back();
        } else if (starts_with(line, "declare ")) {
            bool named = false;
            std::string name = function_name(line, &named);
            if (named) module.declarations.emplace_back(std::move(name), attribute_refs(after_last_paren(line)));
        } else if (starts_with(line, "attributes ")) {
            const std::size_t equals = line.find('=');
            if (equals == std::string_view::npos) return module_q700(number, "an attribute group that does not read");
            // 11 is the length of "attributes ", which leaves the group's name, such as #0, as the
            // key that references are looked up by.
            const std::string name(trim_blanks(line.substr(11, equals - 11)));
            std::string_view list = trim_blanks(line.substr(equals + 1));
            while (!list.empty() && list.front() == '{') list.remove_prefix(1);
            while (!list.empty() && list.back() == '}') list.remove_suffix(1);
            module.groups[name] = attribute_tokens(list);
        } else if (starts_with(line, "!llvm.module.flags")) {
            // 18 is the length of "!llvm.module.flags"; the rest names the metadata nodes that
            // Flags searches. This test has to come before the general "!" branch, which would
            // store the line as ordinary metadata.
            module.flag_nodes = metadata_refs(line.substr(18));
        } else if (line.front() == '!') {
            const std::size_t equals = line.find('=');
            if (equals != std::string_view::npos) {
                module.metadata[std::string(trim_blanks(line.substr(0, equals)))] = std::string(trim_blanks(line.substr(equals + 1)));
            }
        } else if (line.find("%Qubit*") != std::string_view::npos || line.find("%Result*") != std::string_view::npos ||
                   starts_with(line, "%Qubit") || starts_with(line, "%Result")) {
            // Set by lines outside function bodies such as `%Qubit = type opaque`; it only goes
            // into the record.
            module.typed_pointers = true;
        }
    }
    if (open != nullptr) return module_q700(number, "a function body that is not closed with `}`");
    return module;
}

// The text of a metadata tuple without its leading "!" and its outer braces.
std::string_view tuple_inside(std::string_view text) {
    while (!text.empty() && text.front() == '!') text.remove_prefix(1);
    text = trim_blanks(text);
    // Removes one brace at each end, so a nested list such as `!{!"i32", !"i64"}` inside the tuple
    // keeps its own.
    if (!text.empty() && text.front() == '{') text.remove_prefix(1);
    if (!text.empty() && text.back() == '}') text.remove_suffix(1);
    return text;
}

// Looks up module flags by name. It holds a reference, so the module must outlive it.
struct Flags {
    const QirModule& module;

    std::optional<std::string> value(std::string_view name) const {
        // The quotes are part of the search, so a name cannot match inside a longer one.
        const std::string needle = "!\"" + std::string(name) + "\"";
        for (const std::string& node : module.flag_nodes) {
            const auto found = module.metadata.find(node);
            if (found == module.metadata.end() || found->second.find(needle) == std::string::npos) continue;
            // Top-level pieces, so an inline list keeps all its items.
            const auto pieces = split_top_level(tuple_inside(found->second));
            // A flag is a triple of behaviour, name and value: `!{i32 1, !"qir_major_version", i32
            // 2}` yields `i32 2`. The first node holding the name decides, even when it is too
            // short to have a value.
            if (pieces.size() < 3) return std::nullopt;
            return std::string(pieces[2]);
        }
        return std::nullopt;
    }

    std::optional<std::int64_t> integer(std::string_view name) const {
        const auto v = value(name);
        if (!v) return std::nullopt;
        const auto words = words_of(*v);
        if (words.empty()) return std::nullopt;
        // The last word is the value and the words before it the type, so `i1 true` gives 1 and
        // `i32 2` gives 2.
        const std::string_view last = words.back();
        if (last == "true") return 1;
        if (last == "false") return 0;
        const auto n = parse_int128(last);
        // Parsed in 128 bits first, so a number outside the 64-bit range is seen and reported as
        // absent rather than cut down.
        if (!n || *n > INT64_MAX || *n < INT64_MIN) return std::nullopt;
        return static_cast<std::int64_t>(*n);
    }

    // An absent flag counts as false, which leaves the capability undeclared.
    bool boolean(std::string_view name) const {
        const auto v = value(name);
        if (!v) return false;
        const auto words = words_of(*v);
        return !words.empty() && (words.back() == "1" || words.back() == "true");
    }

    // Accepts the list written inline, as `!{...}`, or as a reference to another metadata node; an
    // absent flag or an unknown node gives an empty list.
    std::vector<std::string> list(std::string_view name) const {
        const auto v = value(name);
        if (!v) return {};
        std::string_view listed = *v;
        std::string node_text;
        if (!starts_with(listed, "!{")) {
            const auto found = module.metadata.find(trim_blanks(listed));
            if (found == module.metadata.end()) return {};
            // A local copy that `listed` views until the strings are extracted, so it is declared
            // outside the branch.
            node_text = found->second;
            listed = node_text;
        }
        return metadata_strings(tuple_inside(listed));
    }
};

// An unsigned decimal count of at most 65536, a leading "+" allowed.
std::optional<std::uint32_t> count_value(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + static_cast<std::uint64_t>(c - '0');
        // Checking after each digit keeps n small: at most 65536 * 10 + 9 before the test, so a
        // long digit string cannot overflow. 65536 passes and 65537 does not.
        if (n > max_count) return std::nullopt;
    }
    return static_cast<std::uint32_t>(n);
}

// Returns the first match or null. The pointer goes into the given vector and is valid only while
// that vector is unchanged.
const AttributeToken* attribute(const std::vector<AttributeToken>& attributes, std::string_view key) {
    for (const AttributeToken& a : attributes) {
        if (a.key == key) return &a;
    }
    return nullptr;
}

// True for the attribute on the define line or in any group the function refers to; references to
// unknown groups are ignored.
bool has_entry_point(const QirModule& module, const QirFunction& f) {
    for (const std::string& ref : f.references) {
        if (ref == "entry_point") return true;
        const auto group = module.groups.find(ref);
        if (group != module.groups.end() && attribute(group->second, "entry_point") != nullptr) return true;
    }
    return false;
}

}  // namespace

}  // namespace vop::formats::qir

namespace vop::formats {

// Runs in stages: scan, entry point, version, profile, capabilities, counts, then the walk of the
// entry point and the output. The walk consults reader.caps, so the capabilities have to be
// complete before it. The first refusal ends the read, and the notes gathered until then are
// dropped.
QasmResult<ReadResult> read_qir(std::string_view text) {
    using namespace qir;
    // Checked before the scan, so an oversized text costs no parsing.
    if (text.size() > qir_max_module_bytes) {
        return unplaced("a module of " + std::to_string(text.size()) + " bytes, larger than the " +
                            std::to_string(qir_max_module_bytes) + " the reader takes",
                        "Q700");
    }
    auto scanned = scan(text);
    if (!scanned) return std::move(scanned).take_diagnostic();
    const QirModule& module = scanned.value();
    QirReaderState reader;
    std::vector<Diagnostic> notes;

    const QirFunction* entry = nullptr;
    for (const QirFunction& f : module.functions) {
        if (!has_entry_point(module, f)) continue;
        if (entry != nullptr) return module_q700(f.define_line, "more than one entry point");
        entry = &f;
    }
    if (entry == nullptr) {
        // With no marked function, only a module of exactly one function is unambiguous; it is
        // read with a note.
        if (module.functions.size() != 1) return unplaced("no function has the `entry_point` attribute", "Q700");
        entry = &module.functions.front();
        notes.push_back(q702(entry->define_line, "@" + entry->name +
                                                     " has no `entry_point` attribute; read as the entry point, the "
                                                     "module's only function"));
    }
    const std::string& name = entry->name;
    const std::uint32_t at = entry->define_line;

    // Merges the groups the entry point refers to. When a key occurs twice the first one wins, in
    // the order of the references.
    std::vector<AttributeToken> attributes;
    for (const std::string& ref : entry->references) {
        const auto group = module.groups.find(ref);
        if (group == module.groups.end()) continue;
        for (const AttributeToken& a : group->second) {
            if (attribute(attributes, a.key) == nullptr) attributes.push_back(a);
        }
    }

    const Flags flags{module};
    const auto major = flags.integer("qir_major_version");
    const auto minor = flags.integer("qir_minor_version");
    if (major && *major != 1 && *major != 2) {
        return unplaced("qir_major_version " + std::to_string(*major) + ": the reader takes QIR 1.x and 2.x", "Q701");
    }
    if (!major) notes.push_back(q702(0, "no qir_major_version module flag: read as QIR 2.x"));
    // The minor version is used only next to a major one: 1 and 0 give "1.0", a major of 2 alone
    // gives "2", and a minor alone still gives "unstated".
    const std::string version = !major ? "unstated"
                                : minor ? std::to_string(*major) + "." + std::to_string(*minor)
                                        : std::to_string(*major);

    QirCapabilities& caps = reader.caps;
    const AttributeToken* profiles = attribute(attributes, "qir_profiles");
    if (profiles != nullptr && profiles->value) {
        bool adaptive = false;
        bool base = false;
        for (std::string_view piece : comma_pieces(*profiles->value)) {
            adaptive = adaptive || piece == "adaptive_profile";
            base = base || piece == "base_profile";
        }
        if (!adaptive && !base) {
            return coded_diagnostic("Q703", at,
                                    "qir_profiles=\"" + *profiles->value +
                                        "\": the reader takes base_profile and adaptive_profile");
        }
        // The value may list several profiles; adaptive wins when both are named, as it permits
        // more.
        caps.profile = adaptive ? QirProfile::Adaptive : QirProfile::Base;
    } else {
        bool adaptive = false;
        for (const QirBlock& block : entry->blocks) {
            for (const QirLine& line : block.lines) {
                // With no profile named, reading a result or branching on a condition is taken as
                // the sign of an adaptive program; without either, the stricter base rules apply.
                adaptive = adaptive || line.text.find("read_result") != std::string_view::npos || starts_with(line.text, "br i1");
            }
        }
        caps.profile = adaptive ? QirProfile::Adaptive : QirProfile::Base;
        notes.push_back(q702(at, "@" + name + " names no qir_profiles: read under the " +
                                     std::string(qir_profile_name(caps.profile)) + " profile, which its instructions need"));
    }

    caps.int_computations = flags.list("int_computations");
    caps.float_computations = flags.list("float_computations");
    caps.ir_functions = flags.boolean("ir_functions");
    // An absent or unreadable flag becomes 0, which keeps it out of the recorded capabilities.
    caps.backwards_branching = flags.integer("backwards_branching").value_or(0);
    caps.multiple_target_branching = flags.boolean("multiple_target_branching");
    caps.multiple_return_points = flags.boolean("multiple_return_points");
    caps.dynamic_qubit_management = flags.boolean("dynamic_qubit_management");
    caps.dynamic_result_management = flags.boolean("dynamic_result_management");
    caps.arrays = flags.boolean("arrays");
    const bool dynamic = caps.dynamic_qubit_management || caps.dynamic_result_management;
    // A contradiction between profile and flags is refused here, before any instruction is read.
    if (caps.profile == QirProfile::Base && dynamic) {
        return unplaced("the base profile forbids dynamic qubit or result management, which the module flags declare",
                        "Q704");
    }

    std::vector<std::string> missing_counts;
    for (const char* key : {"required_num_qubits", "required_num_results"}) {
        const AttributeToken* given = attribute(attributes, key);
        // A reference to the matching field in caps, so the assignment below stores the count
        // there directly.
        std::optional<std::uint32_t>& count =
            std::string_view(key) == "required_num_qubits" ? caps.required_num_qubits : caps.required_num_results;
        // A key without a value is treated like a missing key: noted below, not refused.
        if (given == nullptr || !given->value) {
            missing_counts.push_back(key);
            continue;
        }
        count = count_value(*given->value);
        if (!count) {
            return coded_diagnostic("Q707", at,
                                    std::string(key) + "=\"" + *given->value + "\": not a count the reader takes (at most " +
                                        std::to_string(max_count) + ")");
        }
    }
    // Under dynamic management the counts are not expected, so their absence gets no note.
    if (!dynamic) {
        for (const std::string& key : missing_counts) {
            notes.push_back(q702(at, "@" + name + " gives no " + key + ": the count is the highest index used, plus one"));
        }
    }
    if (entry->blocks.empty()) return module_q700(at, "@" + name + " has no blocks");

    // Filled before the walk, because read_qir_instruction looks callees up here. The entry point
    // is in the set too, so a call to itself is recognised as a call of a defined function.
    for (const QirFunction& f : module.functions) reader.defined_functions.insert(f.name);
    ImportedProgram program;
    if (auto refused = read_entry_blocks(reader, *entry, program.statements)) return *refused;
    // A declared count takes precedence; otherwise the count comes from the indices seen in the
    // walk, so this can only follow it.
    program.qubits = caps.required_num_qubits.value_or(reader.qubits_used);
    program.bits = caps.required_num_results.value_or(reader.results_used);
    // Catches a declared count of 0 as well as a program that names no qubit.
    if (program.qubits == 0) return coded_diagnostic("Q100", at, "@" + name + " uses no qubits");

    // Notes from the walk come after those on the module, and the note on angles comes last.
    for (Diagnostic& note : reader.notes) notes.push_back(std::move(note));
    if (reader.non_dyadic_angles > 0) {
        const std::uint64_t n = reader.non_dyadic_angles;
        notes.push_back(unplaced(std::to_string(n) + " rotation" + (n == 1 ? "" : "s") +
                                     " at angles that are not dyadic multiples of 2π: the double-precision methods take "
                                     "them; the bit-exact method refuses them (Q500)",
                                 "Q709"));
    }

    ReadResult out;
    const std::string header = "Read from QIR " + version + ", " + std::string(qir_profile_name(caps.profile)) +
                               " profile, entry point @" + name + ": qubit i is q[i], result r is c[r].";
    // The program's statements, qubit count and bit count are all set by now; the header tells the
    // reader of the text how QIR indices map to q and c.
    out.text = write_imported_qasm(program, header);
    out.notes = std::move(notes);
    Json& record = out.record;
    record["format"] = "qir";
    record["version"] = version;
    record["profile"] = std::string(qir_profile_name(caps.profile));
    record["entry_point"] = name;
    record["qubits"] = program.qubits;
    record["results"] = program.bits;
    Json capabilities = Json::array();
    auto type_list = [](const std::vector<std::string>& names) {
        Json list = Json::array();
        for (const std::string& n : names) list.push_back(n);
        return list;
    };
    // Type lists and the branching level are recorded as one-key objects and plain flags as bare
    // names; whatever is empty, off or 0 is left out.
    if (!caps.int_computations.empty()) capabilities.push_back({{"int_computations", type_list(caps.int_computations)}});
    if (!caps.float_computations.empty()) {
        capabilities.push_back({{"float_computations", type_list(caps.float_computations)}});
    }
    const std::pair<const char*, bool> declared[] = {
        {"ir_functions", caps.ir_functions},
        {"multiple_target_branching", caps.multiple_target_branching},
        {"multiple_return_points", caps.multiple_return_points},
        {"dynamic_qubit_management", caps.dynamic_qubit_management},
        {"dynamic_result_management", caps.dynamic_result_management},
        {"arrays", caps.arrays},
    };
    for (const auto& [flag, on] : declared) {
        if (on) capabilities.push_back(flag);
    }
    if (caps.backwards_branching > 0) capabilities.push_back({{"backwards_branching", caps.backwards_branching}});
    record["capabilities"] = std::move(capabilities);
    Json recorded = Json::array();
    // Result indices in the order they were recorded as output, which need not be ascending.
    for (std::uint32_t r : reader.outputs) recorded.push_back(r);
    record["recorded"] = std::move(recorded);
    record["typed_pointers"] = module.typed_pointers;
    record["arbitrary_angles"] = reader.non_dyadic_angles;
    return out;
}

}  // namespace vop::formats
