// A routine document's resources rolled up its tree (each child's totals merged into its
// parent's by the resource's rule: additive sums, multiplicative products, qubits the larger,
// other stays with its routine; a routine's own resource overrides its children's), the top
// routine's totals read as the six counts the estimate takes, and the routine document an
// estimate exports, which reads back as the same counts. A value that does not read as a
// number is carried as the message that reports it, and reported only if a count needs it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "estimate/count/outcome.hpp"
#include "estimate/declared.hpp"

namespace vop::estimate {

// A number, or the deferred message of a value that is an expression.
using ResourceValue = std::variant<double, std::string>;

struct RoutineResource {
    std::string name;
    std::string type;  // as written; empty when not a string
    ResourceValue value;
};

// A JSON number as a double; a string that reads as a decimal number (white space around it
// trimmed; inf, infinity and nan in any case) as that number, any other string as the deferred
// message; nothing for null, an absent member or any other value.
std::optional<ResourceValue> read_resource_value(const Json* value, std::string_view context);

// A whole number from 0 to 2^53 - 1, or "{context} is a whole number from 0 to 2^53 − 1, not
// {number} [QE07]" or "{context} is a number, not {json} [QE07]".
Result<std::uint64_t> read_whole_count(const Json& value, std::string_view context);

// The totals of a routine: its own resources, then what its children add up to under other
// names, in order of first appearance.
Result<std::vector<RoutineResource>> roll_up_resources(const Json& routine, std::string_view parent_path);

// The routine member of a request checked, rolled up and read as declared counts.
Result<DeclaredCounts> routine_counts(const Json& document);

// {"version": "v1", "program": {"name", "ports", "resources", "meta"}} of the counts, the
// routine named after `name` as an identifier.
Json write_routine_document(const CountOutcome& counts, std::string_view name);

}  // namespace vop::estimate
