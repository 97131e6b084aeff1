/*
 * Turns a parsed JSON document into a Target by settling on a format and passing the document to
 * that format's reader. import_target drives the work: it matches the caller's format name against
 * all_formats, or asks detect_import_format when none is given, and read_as then dispatches on the
 * result. The names from import_format_name serve both the matching and the list shown when a name
 * is unknown. A refusal at any stage ends the import with its message.
 */
#include "targets/import/import.hpp"

#include <array>

#include "receipt/receipt.hpp"
#include "targets/document.hpp"
#include "targets/import/readers.hpp"

namespace vop::targets {

namespace {

// The formats a caller can select by name. An enumerator left out here could still be detected,
// but import_target would refuse its name.
constexpr std::array<ImportFormat, 6> all_formats = {
    ImportFormat::device_properties,   ImportFormat::instruction_target,   ImportFormat::device_capabilities,
    ImportFormat::provider_describe,   ImportFormat::dynamic_architecture, ImportFormat::target_document,
};

bool has(const Json& object, const char* member) { return json_member(object, member) != nullptr; }

bool is_string_equal(const Json& object, const char* member, std::string_view text) {
    const std::string* s = json_string(json_member(object, member));
    return s != nullptr && *s == text;
}

// False for an empty list, so "qubits": [] does not count as names when the format is detected.
bool is_name_list(const Json* value) {
    if (value == nullptr || !value->is_array() || value->empty()) return false;
    for (const Json& item : *value) {
        if (!item.is_string()) return false;
    }
    return true;
}

Result<Target> read_as(ImportFormat format, const Json& document) {
    switch (format) {
        case ImportFormat::device_properties: return import::read_device_properties(document);
        case ImportFormat::instruction_target: return import::read_instruction_target(document);
        case ImportFormat::device_capabilities: return import::read_device_capabilities(document);
        case ImportFormat::provider_describe: return import::read_provider_describe(document);
        case ImportFormat::dynamic_architecture: return import::read_dynamic_architecture(document);
        // The target's own format leaves the switch and is read by read_target below, as would an
        // enumerator that has no case here.
        case ImportFormat::target_document: break;
    }
    return read_target(document);
}

}  // namespace

std::string_view import_format_name(ImportFormat format) {
    switch (format) {
        case ImportFormat::device_properties: return "device-properties";
        case ImportFormat::instruction_target: return "instruction-target";
        case ImportFormat::device_capabilities: return "device-capabilities";
        case ImportFormat::provider_describe: return "provider-describe";
        case ImportFormat::dynamic_architecture: return "dynamic-architecture";
        case ImportFormat::target_document: break;
    }
    return kTargetFormat;
}

// The first matching test wins, so the order matters: explicit format and protocol strings come
// first, then members specific to one format, and the loosest member pairs last.
Result<ImportFormat> detect_import_format(const Json& d) {
    if (!d.is_object()) {
        return fail("the document is none of the formats read: device-properties, instruction-target, "
                    "device-capabilities, provider-describe, dynamic-architecture or a target (give --format to say "
                    "which)");
    }
    if (is_string_equal(d, "format", kTargetFormat)) return ImportFormat::target_document;
    if (is_string_equal(d, "protocol", "vop.rodavar.provider/1")) return ImportFormat::provider_describe;
    if (has(d, "native_gates") && has(d, "connectivity")) return ImportFormat::provider_describe;
    if (has(d, "paradigm") || has(d, "standardized") || has(d, "deviceCapabilities")) {
        return ImportFormat::device_capabilities;
    }
    if (has(d, "instructions") || has(d, "qubit_properties")) return ImportFormat::instruction_target;
    if (has(d, "computational_resonators")) return ImportFormat::dynamic_architecture;
    const Json* gates = json_member(d, "gates");
    // Must precede the looser qubits-and-gates test at the end. {"qubits": ["a"], "gates": {}} is
    // a dynamic architecture, while {"qubits": 5, "gates": []} goes on to device_properties.
    if (gates != nullptr && gates->is_object() && is_name_list(json_member(d, "qubits"))) {
        return ImportFormat::dynamic_architecture;
    }
    if (has(d, "properties") || has(d, "configuration") || has(d, "backend_name")) {
        return ImportFormat::device_properties;
    }
    if (has(d, "basis_gates") && has(d, "coupling_map")) return ImportFormat::device_properties;
    if (has(d, "qubits") && has(d, "gates")) return ImportFormat::device_properties;
    // A default Json is null, not an object, so this call returns the refusal at the top and
    // recurses only once.
    return detect_import_format(Json());
}

Result<Target> import_target(const Json& document, std::optional<std::string_view> format_name,
                             std::optional<std::string_view> name) {
    ImportFormat format = ImportFormat::target_document;
    if (format_name) {
        bool known = false;
        // Collected while matching, which is why the loop runs on after a hit: the refusal needs
        // the full list.
        std::string names;
        for (ImportFormat f : all_formats) {
            if (!names.empty()) names += ", ";
            names += import_format_name(f);
            if (import_format_name(f) == *format_name) {
                format = f;
                known = true;
            }
        }
        if (!known) return fail("no format " + std::string(*format_name) + "; the formats are " + names);
    } else {
        auto detected = detect_import_format(document);
        if (!detected) return fail(detected.error());
        format = *detected;
    }
    auto target = read_as(format, document);
    if (!target || !name) return target;
    target->name = std::string(*name);
    // The reader finished with the old name in place, so the renamed target is checked as a whole
    // before it is returned.
    if (auto checked = check_target(*target); !checked) return fail(checked.error());
    return target;
}

std::string document_content_id(const Json& document) {
    // Hashing the canonical text makes the id independent of member order and whitespace in the
    // source.
    return "content:" + hex_digest(blake3(canonical_json(document)));
}

}  // namespace vop::targets
