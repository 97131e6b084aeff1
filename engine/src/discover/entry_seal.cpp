/*
 * Seals a judged entry by signing what was asked and what was found, and later checks an entry
 * against its seal. seal_entry builds the request and result objects and signs them into a
 * receipt; entry_seal_problem takes the three back out of the entry, verifies the receipt, then
 * the signer, then the entry's own members. Both sides must use the same member names and shapes:
 * a change to what is written here without the same change in differing_member makes sealed
 * entries be reported as edited.
 */
#include "discover/entry_seal.hpp"

#include "receipt/did_key.hpp"
#include "receipt/receipt_verifies.hpp"

namespace vop::discover {

namespace {

Json seal_request(const std::string& spec_digest, const Entry& entry) {
    Json request = Json::object();
    request["workbench"] = spec_digest;
    request["source"] = entry.source;
    request["proposer"] = entry.proposer;
    // An entry with no parent is written as an explicit null, because the check treats a missing
    // `parent` member as a difference.
    request["parent"] = entry.parent ? Json(*entry.parent) : Json(nullptr);
    return request;
}

// Returns a pointer into the object passed in, valid only while that object lives unchanged. A
// value that is not an object gives null just as an absent member does, so callers can probe
// malformed JSON without testing its type first.
const Json* member(const Json& object, const char* name) {
    if (!object.is_object()) return nullptr;
    const auto it = object.find(name);
    return it == object.end() ? nullptr : &*it;
}

bool same_text(const Json* value, const std::string& text) {
    return value != nullptr && value->is_string() && value->get_ref<const std::string&>() == text;
}

// JSON may hold the same whole number as signed or unsigned, so both forms are accepted: a signed
// 5 matches 5. The sign is tested before the cast, since -1 would otherwise wrap to the largest
// unsigned value. A floating 5.0 does not match.
bool same_unsigned(const Json& value, std::uint64_t n) {
    if (value.is_number_unsigned()) return value.get<std::uint64_t>() == n;
    return value.is_number_integer() && value.get<std::int64_t>() >= 0 &&
           static_cast<std::uint64_t>(value.get<std::int64_t>()) == n;
}

// The first member of the entry that its sealed request or result does not hold, or nothing.
const char* differing_member(const std::string& spec_digest, const Entry& entry, const Json& request,
                             const Json& result) {
    if (!same_text(member(request, "workbench"), spec_digest)) return "specification";
    if (!same_text(member(request, "source"), entry.source)) return "source";
    if (!same_text(member(request, "proposer"), entry.proposer)) return "proposer";
    const Json* parent = member(request, "parent");
    if (entry.parent ? !same_text(parent, *entry.parent) : (parent == nullptr || !parent->is_null())) return "parent";
    const Json* cost = member(result, "cost");
    // The comparison is exact, with no tolerance, so any change to the cost shows. A sealed null,
    // which cost_json writes for a cost that is not finite, is not a number and counts as a
    // difference.
    if (cost == nullptr || !cost->is_number() || cost->get<double>() != entry.cost) return "cost";
    const Json* axes = member(result, "axes");
    if (axes == nullptr || !axes->is_array() || axes->size() != 2 || !same_unsigned((*axes)[0], entry.axes.first) ||
        !same_unsigned((*axes)[1], entry.axes.second)) {
        return "axes";
    }
    const Json* strength = member(result, "strength");
    if (strength == nullptr) return "strength";
    // The entry holds a missing strength as empty text while seal_entry writes null for it, so
    // either form matches an empty strength. Any other strength must match as text.
    if (entry.strength.empty() ? !(strength->is_null() || same_text(strength, "")) : !same_text(strength, entry.strength)) {
        return "strength";
    }
    return nullptr;
}

}  // namespace

// Cost and axes are taken from the entry, strength and sizes from the evaluation. The later check
// compares the sealed strength with entry.strength, so the caller must have the two agree when
// sealing.
Json seal_entry(const SigningKey& key, const std::string& spec_digest, const Entry& entry,
                const Evaluation& evaluation) {
    Json request = seal_request(spec_digest, entry);
    Json result = Json::object();
    result["cost"] = cost_json(entry.cost);
    result["axes"] = Json::array({entry.axes.first, entry.axes.second});
    result["strength"] = evaluation.strength ? Json(*evaluation.strength) : Json(nullptr);
    Json sizes = Json::array();
    for (const Json& s : evaluation.sizes) sizes.push_back(s);
    result["sizes"] = std::move(sizes);
    // Signing has to come before the moves below, which empty request and result.
    Json receipt = sign_receipt(key, request, result);
    Json sealed = Json::object();
    sealed["request"] = std::move(request);
    sealed["result"] = std::move(result);
    sealed["receipt"] = std::move(receipt);
    return sealed;
}

std::optional<std::string> entry_seal_problem(const std::string& spec_digest, const Entry& entry, bool required,
                                              const std::array<std::uint8_t, 32>* owner) {
    const std::string start = "the archive's entry " + entry.id;
    if (!entry.sealed) {
        if (!required) return std::nullopt;
        return start + " carries no seal, so nothing vouches for its cost; start a new archive";
    }
    const Json* request = member(*entry.sealed, "request");
    const Json* result = member(*entry.sealed, "result");
    const Json* receipt = member(*entry.sealed, "receipt");
    // The null tests run first because the verification dereferences all three pointers.
    if (request == nullptr || result == nullptr || receipt == nullptr || !receipt_verifies(*request, *result, *receipt)) {
        return start + ": its seal does not verify, so it changed after it was sealed; start a new archive";
    }
    // A seal that verifies says only who made it: re-sealed with another key, the entry is that
    // key's word, never the user's best. The signer is shown by a key that verified.
    if (owner != nullptr) {
        const Json* key = member(*receipt, "key");
        const std::string mine = did_key_text(*owner);
        // A key that is absent, not text or not readable leaves no signer, which is refused like a
        // foreign one and worded as "a key that is not one".
        const auto signer = key != nullptr && key->is_string() ? public_key_from_hex(key->get_ref<const std::string&>())
                                                               : std::nullopt;
        if (!signer || *signer != mine) {
            return start + " is sealed by " + signer.value_or("a key that is not one") + ", not by your key (" + mine +
                   "), so nothing of yours vouches for it; start a new archive, or go on with this one on the desktop "
                   "whose key sealed it";
        }
    }
    // A verified receipt only shows that request and result belong together. The entry's own
    // fields lie outside the seal, so each is compared here, and the first that differs is named.
    if (const char* differs = differing_member(spec_digest, entry, *request, *result)) {
        return start + ": its `" + std::string(differs) +
               "` differs from what its seal holds, so it was edited after it was judged; start a new archive";
    }
    return std::nullopt;
}

}  // namespace vop::discover
