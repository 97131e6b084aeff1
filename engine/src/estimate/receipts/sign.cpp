/*
 * Makes and checks signed resource receipts. Making one runs the job, copies the estimate into the
 * record, hashes job and estimate, joins the hashes under a root and signs last. The checks build
 * on each other: the hash check rebuilds the estimate from the record, full verification adds the
 * signature, and the signer check adds a given key. Recomputation stands apart: it needs the job
 * itself and does not look at the signature.
 */
#include "estimate/receipts/sign.hpp"

#include <array>

#include "receipt/merkle.hpp"

namespace vop::estimate {

namespace {

// The job is the first leaf and the result the second. Making and checking both come through here,
// so the order stays the same for both.
Digest32 root_of(const Digest32& job, const Digest32& result) {
    const std::array<Digest32, 2> leaves = {job, result};
    return merkle_root(leaves);
}

}  // namespace

// Fills only the estimate's fields and leaves hashes, signer and signature alone. A field added to
// the estimate has to be added here and in receipt_estimate, or the digest of the rebuilt estimate
// will differ from the signed one.
void put_estimate(ResourceReceipt& r, const PhysicalEstimate& e) {
    r.qubit = e.qubit;
    r.code = e.code;
    r.factory = e.factory;
    r.tiles = e.isa.tiles;
    r.min_steps = e.isa.min_steps;
    r.t_states = e.isa.t_states;
    r.t_per_rotation = e.isa.t_per_rotation;
    r.synthesizes = e.isa.synthesizes;
    r.budget = e.budget;
    r.tile_qubits = e.tile_qubits;
    r.step_ns = e.step_ns;
    r.steps = e.steps;
    r.runtime_ns = e.runtime_ns;
    r.logical_error = e.logical_error;
    r.t_target = e.t_target;
    r.factories = e.factories;
    r.algorithm_qubits = e.algorithm_qubits;
    r.factory_qubits = e.factory_qubits;
    r.physical_qubits = e.physical_qubits;
    r.distance = e.distance;
}

PhysicalEstimate receipt_estimate(const ResourceReceipt& r) {
    PhysicalEstimate e;
    e.qubit = r.qubit;
    e.code = r.code;
    e.factory = r.factory;
    e.isa = LogicalLayout{r.tiles, r.min_steps, r.t_states, r.t_per_rotation, r.synthesizes};
    e.budget = r.budget;
    e.tile_qubits = r.tile_qubits;
    e.step_ns = r.step_ns;
    e.steps = r.steps;
    e.runtime_ns = r.runtime_ns;
    e.logical_error = r.logical_error;
    e.t_target = r.t_target;
    e.factories = r.factories;
    e.algorithm_qubits = r.algorithm_qubits;
    e.factory_qubits = r.factory_qubits;
    e.physical_qubits = r.physical_qubits;
    e.distance = r.distance;
    return e;
}

ReceiptOutcome make_resource_receipt(const SigningKey& key, std::string_view signer, const ClockedJob& job,
                                     const std::optional<Digest32>& parent) {
    auto outcome = run_resource_job(job);
    // A refusal leaves before anything is hashed or signed, so no receipt exists for a job the
    // model refuses.
    if (!outcome) return outcome.error();
    ResourceReceipt receipt;
    put_estimate(receipt, outcome->estimate);
    receipt.job_hash = clocked_job_digest(job);
    receipt.result_hash = resource_estimate_digest(outcome->estimate);
    receipt.root_hash = root_of(receipt.job_hash, receipt.result_hash);
    receipt.joules_micro = 0;
    receipt.signer_pubkey = key.public_key;
    receipt.signer_id = std::string(signer);
    receipt.parent_receipt_hash = parent;
    // The signature comes last because its message is built from the record, which must already
    // hold its hashes, signer and parent.
    receipt.sig = ed25519_sign(key, resource_receipt_message(receipt));
    return receipt;
}

bool check_receipt_hashes(const ResourceReceipt& receipt) {
    if (resource_estimate_digest(receipt_estimate(receipt)) != receipt.result_hash) return false;
    return root_of(receipt.job_hash, receipt.result_hash) == receipt.root_hash;
}

bool verify_resource_receipt(const ResourceReceipt& receipt) {
    if (!check_receipt_hashes(receipt)) return false;
    return ed25519_verify_strict(receipt.signer_pubkey, resource_receipt_message(receipt), receipt.sig) ==
           SignatureCheck::valid;
}

bool receipt_signed_by(const std::optional<std::array<std::uint8_t, 32>>& key, const ResourceReceipt& receipt) {
    // With no key, or another signer's key, the answer is false without any hashing.
    if (!key || *key != receipt.signer_pubkey) return false;
    return verify_resource_receipt(receipt);
}

bool recompute_receipt(const ResourceReceipt& receipt, const ClockedJob& job) {
    // The job is hashed first, so a job that is not the receipt's is turned away before the model
    // runs.
    if (clocked_job_digest(job) != receipt.job_hash) return false;
    auto outcome = run_resource_job(job);
    // A refusal by the model counts as a mismatch. The comparison is of digests over the doubles'
    // bits, so a result that is off in its last bit fails.
    return outcome.ok() && resource_estimate_digest(outcome->estimate) == receipt.result_hash;
}

}  // namespace vop::estimate
