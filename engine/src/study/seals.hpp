// Sealed protocols and sealed records: a protocol sealed by its researcher's key before any
// data, a record sealed by its participant's key and naming its study by the protocol seal's
// digest, and the opening of a sealed protocol (checked again, its seal verified).
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "receipt/receipt.hpp"

namespace vop::study {

using Json = nlohmann::ordered_json;

struct OpenedProtocol {
    Json protocol;
    std::string digest;  // the study id
};

// {"protocol", "seal"} of a protocol that passes the check.
Result<Json> seal_protocol(const Json& protocol, const SigningKey& key);
// {"record", "seal"}: the record with "record" 1 and "participant" the signer's did:key.
Result<Json> seal_record(const Json& record, const SigningKey& key);
Result<OpenedProtocol> open_sealed_protocol(const Json& sealed);

Json opened_protocol_answer(const Json& protocol, const std::string& digest);
Json protocol_ok_answer();

}  // namespace vop::study
