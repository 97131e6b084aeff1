// The `verify` command: the text of a stored job in, one JSON answer out. The text is read
// strictly, to judge every number as it is written, and the same reading is then held as the
// general JSON reader holds a document (numbers as integers or doubles) to classify it.
#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

#include "receipt/receipt.hpp"
#include "json/ijson.hpp"

namespace vop {

// {"valid", "reasons", "key", "form", then "provider", "planner", "wasmq", "landscape" when
// present, "signer"}; for a job set, the set answer with "reasons", "form", "valid" and
// "signer" set. Both end with "vouches_for" (["request", "result"] when valid, else []) and
// "outside" (the document's other members, which no receipt covers). Never fails.
Json verify_command(std::string_view job_text);

// True at the first number whose written text fails the exact-text test. With `first_form`
// (receipts of version 1, which digest integers exactly) plain decimal integers that fit 64
// bits pass.
bool ijson_has_changed_number(const IjsonValue& value, bool first_form);

// Whether the document's request, or a member of its result other than "receipt" (and
// "items" of a set), holds a changed number.
bool job_has_changed_number(const IjsonValue& document, bool first_form);

}  // namespace vop
