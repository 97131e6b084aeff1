/*
 * Turns an estimate request into a signed answer. The request's numbers are checked before the
 * run, the run is paired with its clock, and the inner receipts, stamp and rounding are applied
 * ahead of the outer signature. The first step that fails ends the call with its message.
 */
#include "estimate/command.hpp"

#include "compile/stamp.hpp"
#include "estimate/receipts/reading.hpp"
#include "job/seal.hpp"
#include "receipt/did_key.hpp"

namespace vop::estimate {

Result<Json> seal_estimate(const Json& request, const SigningKey& key) {
    if (auto checked = check_receipt_numbers(request); !checked) return fail(checked.error());
    auto run = run_estimate(request);
    if (!run) return fail(run.error());
    auto paired = run_with_clock(request, std::move(*run));
    if (!paired) return fail(paired.error());
    const ClockedRun& clocked = *paired;
    const std::string signer = did_key_text(key.public_key);

    const std::size_t chosen = clocked.run.chosen;
    auto head = make_resource_receipt(key, signer, clocked_job(clocked, chosen), std::nullopt);
    if (!head) return fail(refusal_message(head.error()));
    // The other frontier receipts take this id as their parent, so the chosen one must be made
    // first.
    const Digest32 parent = resource_receipt_id(*head);

    Json document = clocked.run.body;
    document["estimate"]["receipt"] = receipt_json_value(*head);
    Json& frontier = document["frontier"];
    for (std::size_t i = 0; i < frontier.size(); ++i) {
        // With three entries and chosen 1, entries 0 and 2 get receipts and entry 1 only the mark.
        if (i == chosen) {
            frontier[i]["headline"] = true;
            continue;
        }
        auto receipt = make_resource_receipt(key, signer, clocked_job(clocked, i), parent);
        if (!receipt) return fail(refusal_message(receipt.error()));
        frontier[i]["receipt"] = receipt_json_value(*receipt);
    }
    stamp_engine(document, estimate_format);
    round_inexact_numbers(document);
    // Signing comes last, since a later edit would not be covered. The right side is evaluated
    // before the member is assigned, so the receipt is not part of what it signs.
    document["receipt"] = sign_receipt(key, request, document);

    Json answer = Json::object();
    answer["request"] = request;
    answer["result"] = std::move(document);
    return answer;
}

}  // namespace vop::estimate
