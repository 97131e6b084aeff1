// Resource receipts: a job run through the model, its digest and the estimate's bound by a
// Merkle root and signed with the user's key, optionally chained to a parent receipt; and the
// checks a verifier makes of one (hashes, signature, signer, a recomputation from the job).
#pragma once

#include <optional>
#include <string_view>

#include "estimate/receipts/job.hpp"
#include "receipt/receipt.hpp"
#include "receipt/resource_receipt.hpp"

namespace vop::estimate {

using ResourceReceipt = ResourceReceiptRecord;

// The estimate fields of a receipt record, and back.
void put_estimate(ResourceReceipt& receipt, const PhysicalEstimate& estimate);
PhysicalEstimate receipt_estimate(const ResourceReceipt& receipt);

using ReceiptOutcome = ValueOr<ResourceReceipt, RefusalReason>;

// Runs the job and signs what it gives; the model's refusal otherwise.
ReceiptOutcome make_resource_receipt(const SigningKey& key, std::string_view signer, const ClockedJob& job,
                                     const std::optional<Digest32>& parent);

// The estimate's digest is the result hash and the root binds the two hashes.
bool check_receipt_hashes(const ResourceReceipt& receipt);
// The hashes, then the Ed25519 signature over the receipt message by its signer's key.
bool verify_resource_receipt(const ResourceReceipt& receipt);
// The key given, equal to the signer's, and the receipt verifies.
bool receipt_signed_by(const std::optional<std::array<std::uint8_t, 32>>& key, const ResourceReceipt& receipt);
// The job hashes to the receipt's job hash, runs, and gives the receipt's estimate digest.
bool recompute_receipt(const ResourceReceipt& receipt, const ClockedJob& job);

}  // namespace vop::estimate
