// The form of a routine document ({"version": "v1", "program": routine}), checked down the whole
// tree before anything is read from it: names, ports, resources, children, connections between
// the routine's ports and its children's, parameters and links. Every failure is a message
// ending in [QE07] and naming the path of what is wrong ("main.adder.T"); members not named
// here are ignored at every level.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/result.hpp"

namespace vop::estimate {

using Json = nlohmann::ordered_json;

// ASCII letters, digits and "_", not empty and not starting with a digit.
bool is_identifier(std::string_view text);
// Every element a string of identifiers joined by single full stops.
bool is_name_list(const Json& list);
// Every element {"source": one or two identifiers, "targets": [dotted names holding a full stop]}.
bool is_link_list(const Json& list);

// The path of a named part below a parent's path (the empty text at the top).
std::string routine_path(std::string_view parent, std::string_view name);

// Nothing, or the first message for a port's `direction` and `size`.
Status check_port(const Json& port, std::string_view path);
// Nothing, or the first message for a resource's `type` and `value`.
Status check_resource(const Json& resource, std::string_view path);

using ElementCheck = Status (*)(const Json& element, std::string_view path);
// The names of the elements of `ports` or `resources` (none when absent or null), or the first
// message.
Result<std::vector<std::string>> check_named_list(const Json& routine, std::string_view member, std::string_view path,
                                                  ElementCheck check);

// The routine's port names, or the first message of the routine or of a routine below it.
Result<std::vector<std::string>> check_routine(const Json& routine, std::string_view parent_path);

// The envelope, then the top routine.
Status check_routine_document(const Json& document);

}  // namespace vop::estimate
