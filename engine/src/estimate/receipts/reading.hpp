// A resource receipt as the JSON object of kind "rodavar-resource" that estimate documents carry,
// and read back all or nothing: every double a 16-digit lower-case bits string, every hash 64
// lower-case hexadecimal digits, every count a non-negative JSON integer, the clock object
// present exactly when the estimate's runtime exceeds its steps.
#pragma once

#include <optional>
#include <string>

#include "estimate/receipts/sign.hpp"

namespace vop::estimate {

// The receipt object as a JSON value.
Json receipt_json_value(const ResourceReceipt& receipt);
// The receipt, or none for any departure from the form.
std::optional<ResourceReceipt> read_resource_receipt(const Json& value);
// The RFC 8785 text of a value.
std::string canonical_bytes(const Json& value);

}  // namespace vop::estimate
