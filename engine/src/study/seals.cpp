/*
 * Signs protocols and records with a caller's key and opens sealed protocols. Sealing and opening
 * build the signed request with the same functions from the protocol code, and they have to agree
 * on it for a seal to verify. A protocol passes check_protocol both before it is signed and again
 * when it is opened. The digest taken from an opened seal is handed on as the study id.
 */
#include "study/seals.hpp"

#include "receipt/did_key.hpp"
#include "receipt/receipt_verifies.hpp"
#include "receipt/sealed_numbers.hpp"
#include "study/protocol.hpp"

namespace vop::study {

Result<Json> seal_protocol(const Json& protocol, const SigningKey& key) {
    auto checked = check_protocol(protocol);
    if (!checked) return fail(checked.error());
    // Signs while checked still holds the protocol; the move into the answer has to come after.
    Json seal = sign_receipt(key, protocol_seal_request(), *checked);
    Json sealed = Json::object();
    sealed["protocol"] = std::move(checked).value();
    sealed["seal"] = std::move(seal);
    return sealed;
}

Result<Json> seal_record(const Json& record, const SigningKey& key) {
    if (!record.is_null() && !record.is_object()) {
        return fail("a record is an object of the participant's study data, not " + std::string(record.type_name()));
    }
    const std::string participant = did_key_text(key.public_key);
    // Works on a copy so the caller's record stays as it was. A null record starts as an empty
    // object and then fails below for want of a protocol.
    Json copy = record.is_null() ? Json::object() : record;
    copy["record"] = 1;
    // Overwrites whatever the caller put there, so the named participant is the holder of the
    // signing key.
    copy["participant"] = participant;
    const auto protocol = copy.find("protocol");
    if (protocol == copy.end() || !protocol->is_string()) return fail("the record names no protocol");
    if (auto unsealable = unsealable_number_message(copy, "the record")) return fail("the record's " + *unsealable);
    Json sealed = Json::object();
    // The signature covers the copy after both members were set, so it must not be changed past
    // this point.
    Json seal = sign_receipt(key, record_seal_request(protocol->get<std::string>(), participant), copy);
    sealed["record"] = std::move(copy);
    sealed["seal"] = std::move(seal);
    return sealed;
}

Result<OpenedProtocol> open_sealed_protocol(const Json& sealed) {
    if (!sealed.is_object() || !sealed.contains("protocol")) return fail("a sealed protocol is {protocol, seal}");
    // The rules are applied before the seal is looked at, so a rule message wins over a seal
    // message.
    auto checked = check_protocol(sealed["protocol"]);
    if (!checked) return fail(checked.error());
    const auto seal = sealed.find("seal");
    if (seal == sealed.end()) return fail("the protocol is not sealed");
    if (!receipt_verifies(protocol_seal_request(), *checked, *seal)) {
        return fail("the protocol's seal does not verify: it changed after it was sealed");
    }
    // Stays empty unless the seal carries a string digest.
    std::string digest;
    if (seal->is_object()) {
        const auto d = seal->find("digest");
        if (d != seal->end() && d->is_string()) digest = d->get<std::string>();
    }
    return OpenedProtocol{std::move(checked).value(), std::move(digest)};
}

Json opened_protocol_answer(const Json& protocol, const std::string& digest) {
    Json out = Json::object();
    out["protocol"] = protocol;
    out["digest"] = digest;
    return out;
}

Json protocol_ok_answer() {
    Json out = Json::object();
    out["ok"] = true;
    return out;
}

}  // namespace vop::study
