/*
 * Checks how receipts are made, signed, verified and recomputed. A request is run and paired with
 * its clock, one point of the frontier becomes a job, and the job becomes a signed receipt. The
 * job and result hashes cover the work and the estimate, and the signature covers a message that
 * also takes in the remaining fields. The tests alter one field at a time to show which of these
 * layers notices.
 */
#include <gtest/gtest.h>

#include <sodium.h>

#include <array>
#include <string>

#include "estimate/receipts/reading.hpp"
#include "estimate/receipts/sign.hpp"
#include "receipt/did_key.hpp"
#include "receipt/merkle.hpp"

namespace {

using vop::estimate::ClockedJob;
using vop::estimate::ResourceReceipt;
using Json = nlohmann::ordered_json;

// Different fill bytes give different keys, which the tests use to stand for other signers.
vop::SigningKey test_key(std::uint8_t fill = 7) {
    std::array<std::uint8_t, 32> seed{};
    seed.fill(fill);
    return vop::signing_key_from_seed(seed);
}

const std::string estimated_program =
    "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[2] q;\nh q[0];\nt q[0];\ncx q[0], q[1];\nmeasure q;\n";

vop::estimate::ClockedRun clocked(const Json& request) {
    auto run = vop::estimate::run_estimate(request);
    EXPECT_TRUE(run.ok()) << run.error();
    auto paired = vop::estimate::run_with_clock(request, std::move(*run));
    EXPECT_TRUE(paired.ok());
    // The EXPECT above does not stop the helper, so a failed pairing would still be dereferenced
    // here, after its failure has been recorded.
    return std::move(*paired);
}

// The parent is left out for the head of a chain; a child passes the id of the receipt before it.
ResourceReceipt make(const ClockedJob& job, const std::optional<vop::Digest32>& parent = std::nullopt) {
    const auto key = test_key();
    auto receipt = vop::estimate::make_resource_receipt(key, vop::did_key_text(key.public_key), job, parent);
    EXPECT_TRUE(receipt.ok());
    return std::move(*receipt);
}

TEST(EstimateResourceReceipt, JobsRebuildByteForByte) {
    const Json request = {{"qasm", estimated_program}, {"calibration", "assumed"}};
    // Two separate runs of the same request, so equality below shows that the whole path is
    // deterministic and not just the hashing.
    const auto a = clocked(request), b = clocked(request);
    // The loop uses one index for both frontiers, so their sizes have to agree first.
    ASSERT_EQ(a.run.frontier.size(), b.run.frontier.size());
    for (std::size_t i = 0; i < a.run.frontier.size(); ++i) {
        const ClockedJob ja = vop::estimate::clocked_job(a, i), jb = vop::estimate::clocked_job(b, i);
        EXPECT_EQ(vop::estimate::resource_job_bytes(ja.job), vop::estimate::resource_job_bytes(jb.job));
        const ResourceReceipt ra = make(ja), rb = make(jb);
        EXPECT_EQ(ra.job_hash, rb.job_hash);
        EXPECT_EQ(ra.result_hash, rb.result_hash);
        // Signatures can be compared directly because Ed25519 has no randomness: the same key and
        // message give the same bytes.
        EXPECT_EQ(ra.sig, rb.sig);
        // The job takes its slowdown from its own frontier point, so jobs of one run can differ in
        // their settings.
        EXPECT_EQ(ja.job.settings.slowdown, a.run.frontier[i].slowdown);
    }
    const auto with_clock = clocked(Json{{"qasm", estimated_program}, {"calibration", "assumed"}, {"clock", {{"reaction_us", 1}}}});
    // The request gives microseconds and the job keeps nanoseconds, so 1 becomes 1000.
    EXPECT_EQ(vop::estimate::clocked_job(with_clock, 0).reaction_ns, std::optional<double>(1000.0));
    EXPECT_FALSE(vop::estimate::clocked_job(a, 0).reaction_ns.has_value());
}

TEST(EstimateResourceReceipt, MessagesAndSignatures) {
    const auto run = clocked(Json{{"qasm", estimated_program}, {"calibration", "assumed"}});
    const ClockedJob job = vop::estimate::clocked_job(run, run.run.chosen);
    const ResourceReceipt head = make(job);
    const std::string signer = vop::did_key_text(test_key().public_key);
    const auto message = vop::resource_receipt_message(head);
    // The signer's text varies in length, so it is counted apart from the 158 bytes of the rest.
    EXPECT_EQ(message.size(), 158 + signer.size());
    // libsodium itself checks the signature over the message.
    EXPECT_EQ(crypto_sign_verify_detached(head.sig.data(), message.data(), message.size(), head.signer_pubkey.data()), 0);
    // The root is computed over the job hash first and the result hash second; swapping the two
    // would give another root.
    EXPECT_EQ(head.root_hash, vop::merkle_root(std::array<vop::Digest32, 2>{head.job_hash, head.result_hash}));
    EXPECT_EQ(head.joules_micro, 0u);
    EXPECT_TRUE(vop::estimate::verify_resource_receipt(head));
    // Verification needs the receipt alone, while recomputing also needs the job, which is run
    // again and compared.
    EXPECT_TRUE(vop::estimate::recompute_receipt(head, job));

    const ResourceReceipt child = make(job, vop::resource_receipt_id(head));
    const auto child_message = vop::resource_receipt_message(child);
    // A parent adds exactly its 32-byte digest: 158 + 32 = 190.
    EXPECT_EQ(child_message.size(), 190 + signer.size());
    EXPECT_EQ(crypto_sign_verify_detached(child.sig.data(), child_message.data(), child_message.size(),
                                          child.signer_pubkey.data()),
              0);
    EXPECT_EQ(*child.parent_receipt_hash, vop::resource_receipt_id(head));
}

TEST(EstimateResourceReceipt, WhatEachCheckCatches) {
    const auto run = clocked(Json{{"qasm", estimated_program}, {"calibration", "assumed"}});
    const ClockedJob job = vop::estimate::clocked_job(run, run.run.chosen);
    const ResourceReceipt good = make(job);
    const auto key = test_key();
    EXPECT_TRUE(vop::estimate::receipt_signed_by(key.public_key, good));
    EXPECT_FALSE(vop::estimate::receipt_signed_by(test_key(8).public_key, good));
    // With no expected key the answer is no, even though the receipt's own signature is good.
    EXPECT_FALSE(vop::estimate::receipt_signed_by(std::nullopt, good));

    ResourceReceipt edited = good;
    // The step count is part of the hashed estimate, so the result hash no longer matches.
    edited.steps += 1;
    EXPECT_FALSE(vop::estimate::check_receipt_hashes(edited));
    EXPECT_FALSE(vop::estimate::verify_resource_receipt(edited));
    // Outside the hashes, the signature catches it.
    for (int field = 0; field < 4; ++field) {
        ResourceReceipt r = good;
        if (field == 0) r.joules_micro = 1;
        if (field == 1) r.parent_receipt_hash = vop::Digest32{};
        if (field == 2) r.signer_id += "x";
        if (field == 3) r.signer_pubkey = test_key(9).public_key;
        // The hashes still agree for these four edits, because none of the fields goes into the
        // job or the estimate record. Only the signature check fails, so a caller that checks the
        // hashes alone would accept them.
        EXPECT_TRUE(vop::estimate::check_receipt_hashes(r)) << field;
        EXPECT_FALSE(vop::estimate::verify_resource_receipt(r)) << field;
    }
    // A job whose budget differs in its last bit fails at the job digest.
    ClockedJob other = job;
    // This is the next double towards 1, the smallest possible change. It shows that the budget is
    // hashed by its bits and not by rounded text.
    other.job.settings.budget = std::nextafter(other.job.settings.budget, 1.0);
    EXPECT_FALSE(vop::estimate::recompute_receipt(good, other));
    ClockedJob slower = job;
    // Doubling the slowdown changes the job, so the receipt of the original job must not match it.
    slower.job.settings.slowdown *= 2;
    EXPECT_FALSE(vop::estimate::recompute_receipt(good, slower));
}

TEST(EstimateResourceReceipt, AFactoryFreeEstimateHasNoFactoryInItsRecord) {
    // A lone measurement uses no T gates, so no factory is needed.
    const auto run = clocked(Json{{"qasm", "OPENQASM 3.0;\nqubit[1] q;\nbit[1] c;\nc[0] = measure q[0];\n"}, {"calibration", "assumed"}});
    const ResourceReceipt r = make(vop::estimate::clocked_job(run, run.run.chosen));
    EXPECT_FALSE(r.factory.has_value());
    const Json value = vop::estimate::receipt_json_value(r);
    // The key has to be present with a null value: indexing a const JSON object with a missing key
    // is undefined, and the strict reader refuses a receipt without it.
    EXPECT_EQ(value["estimate"]["factory"], nullptr);
    EXPECT_FALSE(value.contains("clock"));
}

}  // namespace
