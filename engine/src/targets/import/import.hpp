// The one entry for device descriptions: a parsed document in one of five published formats (or
// a target document) becomes a Target. The format is named by the caller or recognised from the
// document's members; each format's reader converts the values to the target's units and
// hands its parts to make_target.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "targets/json_values.hpp"
#include "targets/target.hpp"

namespace vop::targets {

enum class ImportFormat {
    device_properties,
    instruction_target,
    device_capabilities,
    provider_describe,
    dynamic_architecture,
    target_document,
};

// "device-properties", ..., "vop.rodavar.target/1".
std::string_view import_format_name(ImportFormat format);

// The format a document is read as when none is named, or the refusal of a document none of
// the readers takes.
Result<ImportFormat> detect_import_format(const Json& document);

// The target, or the first fault's message. A given format name is compared byte for byte; a
// given name replaces the target's own and is checked again.
Result<Target> import_target(const Json& document, std::optional<std::string_view> format,
                             std::optional<std::string_view> name);

// "content:" and the BLAKE3 of the document's RFC 8785 text.
std::string document_content_id(const Json& document);

}  // namespace vop::targets
