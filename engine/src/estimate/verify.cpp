/*
 * Checks a sealed estimate by computing it afresh. verify_estimate parses the text, checks the
 * job's seal, re-runs the request, then tests the receipts against the re-run's jobs and compares
 * the two bodies byte for byte. Text that is not an estimate job is an error, while a check that
 * fails after that point only turns a flag false in the verdict. The seal, the receipts and the
 * reproduction must all hold for "valid".
 */
#include "estimate/verify.hpp"

#include <array>
#include <optional>

#include "estimate/receipts/reading.hpp"
#include "job/documents.hpp"
#include "job/seal.hpp"
#include "json/json_text.hpp"
#include "receipt/did_key.hpp"

namespace vop::estimate {

namespace {

// Null for a non-object as well as for a missing name, so malformed input can be probed without an
// exception. The pointer lives only as long as the object.
const Json* member(const Json& object, const char* name) {
    if (!object.is_object()) return nullptr;
    const auto it = object.find(name);
    return it == object.end() ? nullptr : &*it;
}

Json verdict(bool valid, bool signed_, bool receipts, bool reproduced, const Json& error, const Json& key, std::uint64_t estimates) {
    Json out = Json::object();
    out["valid"] = valid;
    out["signed"] = signed_;
    out["receipts"] = receipts;
    out["reproduced"] = reproduced;
    out["rerun_error"] = error;
    out["key"] = key;
    // The signer is derived from the key and stays null when the key is not a string or does not
    // convert.
    std::optional<std::string> signer;
    if (key.is_string()) signer = public_key_from_hex(key.get_ref<const std::string&>());
    out["signer"] = signer ? Json(*signer) : Json(nullptr);
    out["estimates"] = estimates;
    return out;
}

// Whether every resource receipt is signed by the document's key, chained as the estimate
// command chains them, and recomputes from the re-run's jobs.
bool receipts_hold(const Json& result, const ClockedRun& rerun, const std::optional<std::array<std::uint8_t, 32>>& key) {
    // Both the size and the chosen index come from the re-run, so the document has no say in which
    // entry is the headline.
    const std::size_t n = rerun.run.frontier.size(), h = rerun.run.chosen;
    const Json* claimed = member(result, "frontier");
    const Json* estimate = member(result, "estimate");
    const Json* head_value = estimate ? member(*estimate, "receipt") : nullptr;
    const auto head = read_resource_receipt(head_value ? *head_value : Json(nullptr));
    // The chosen receipt is the root of the chain and may name no parent. The size test matters
    // because the loop below stops at the shorter list and would not notice a missing or surplus
    // entry.
    bool holds = head && receipt_signed_by(key, *head) && !head->parent_receipt_hash &&
                 recompute_receipt(*head, clocked_job(rerun, h)) && claimed && claimed->is_array() && claimed->size() == n;
    const std::size_t items = claimed && claimed->is_array() ? claimed->size() : 0;
    for (std::size_t i = 0; i < items && i < n; ++i) {
        const Json& item = (*claimed)[i];
        // The chosen entry carries a headline flag of true where the others carry a receipt; its
        // receipt was checked above, under "estimate".
        if (i == h) {
            const Json* headline = member(item, "headline");
            if (!headline || !headline->is_boolean() || !headline->get<bool>()) holds = false;
            continue;
        }
        const Json* value = member(item, "receipt");
        const auto receipt = read_resource_receipt(value ? *value : Json(nullptr));
        // Each of the others names the chosen receipt as its parent, not its neighbour: with four
        // entries and index 1 chosen, entries 0, 2 and 3 all point to entry 1's receipt.
        const bool ok = receipt && head && key && *key == receipt->signer_pubkey && verify_resource_receipt(*receipt) &&
                        receipt->parent_receipt_hash && *receipt->parent_receipt_hash == resource_receipt_id(*head) &&
                        recompute_receipt(*receipt, clocked_job(rerun, i));
        if (!ok) holds = false;
    }
    return holds;
}

// The given result less what sealing added.
Json unsealed_copy(const Json& result) {
    // The result must be an object, since erasing by key throws on other types; the format test in
    // verify_estimate ensures it.
    Json copy = result;
    copy.erase("receipt");
    copy.erase("engine");
    copy.erase("schema");
    Json& estimate = copy["estimate"];
    if (estimate.is_object()) estimate.erase("receipt");
    Json& frontier = copy["frontier"];
    if (frontier.is_array()) {
        for (Json& item : frontier) {
            if (!item.is_object()) continue;
            item.erase("receipt");
            item.erase("headline");
        }
    }
    return copy;
}

}  // namespace

Result<Json> verify_estimate(std::string_view body) {
    auto document = read_json_text(body);
    if (!document) return fail("not JSON: " + document.error());
    auto validity = verify_job(*document);
    if (!validity) return fail(validity.error());
    // A seal that does not hold is not an error here: the re-run still goes ahead, so the verdict
    // can report reproduction separately.
    const bool signed_ = validity->valid;
    const Json& key = validity->key;
    const Json& result = (*document)["result"];
    const Json* format = member(result, "format");
    if (!format || *format != estimate_format) {
        return fail("not an estimate: its result's format is not vop.rodavar.estimate/1");
    }

    const Json& request = (*document)["request"];
    auto run = run_estimate(request);
    Result<ClockedRun> rerun = run ? run_with_clock(request, std::move(*run)) : Result<ClockedRun>(fail(run.error()));
    // A request that no longer runs gives a verdict with its message, with receipts and
    // reproduction false because there is nothing to compare against.
    if (!rerun) return verdict(false, signed_, false, false, Json(rerun.error()), key, 0);

    std::optional<std::array<std::uint8_t, 32>> document_key;
    if (key.is_string()) {
        if (const auto bytes = lower_hex_decode(key.get_ref<const std::string&>(), 32)) {
            document_key.emplace();
            std::copy(bytes->begin(), bytes->end(), document_key->begin());
        }
    }
    const bool receipts = receipts_hold(result, *rerun, document_key);

    // The re-run's body has its inexact numbers rounded as the sealed one had.
    Json expected = rerun->run.body;
    round_inexact_numbers(expected);
    const bool reproduced = canonical_bytes(unsealed_copy(result)) == canonical_bytes(expected);
    return verdict(signed_ && receipts && reproduced, signed_, receipts, reproduced, nullptr, key, rerun->run.frontier.size());
}

}  // namespace vop::estimate
