// What many result documents share: the engine stamp, the list of plug-in components a result
// used, and the refusal of a request holding a number a receipt could not bind.
#pragma once

#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "registry/registry.hpp"
#include "core/result.hpp"

namespace vop {

// Adds "engine" {"name": "vop-quantum", "version": "0.9.0"} and "schema" (the tag); a member
// already present keeps its place and takes the new value; a non-object is left alone.
void stamp_engine(nlohmann::ordered_json& document, std::string_view tag);

// A whole number beyond 2^53 - 1, or a number no double holds as written, refused with J005.
Status check_receipt_numbers(const nlohmann::ordered_json& request);
// The refusal of the first whole number beyond 2^53 - 1, at its path in the request ("seed",
// "options.fusion"), with J005: the same whether the reading held it as an integer or, past the
// 64-bit range, only its text said it was one (read_json_text's `wide_integer`).
Error wide_integer_refusal(std::string_view path);

nlohmann::ordered_json list_components(const std::vector<const registry::Component*>& entries);
// Kind, name, version, digest and origin all equal to those of some listed entry.
bool component_listed(const registry::Component& entry, const std::vector<const registry::Component*>& list);

}  // namespace vop
