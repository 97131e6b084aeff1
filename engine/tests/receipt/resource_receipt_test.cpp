/*
 * Checks the JSON text and the signed message that a resource receipt record is turned into. The
 * tests start from one complete, signed record, change a field or two where a case needs it, then
 * parse the receipt and compare member names, order and values. Doubles are checked through the
 * hex text of their bits, which also covers values that JSON numbers can't hold. The last test
 * follows the message byte by byte and verifies its signature.
 */
#include "receipt/resource_receipt.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "receipt/receipt.hpp"
#include "receipt/merkle.hpp"

namespace {

using vop::Json;

// The numbers agree with each other: 12 tiles of 242 qubits make 2904 algorithm qubits, and 3000
// factory qubits bring the total to 5904. 1000 steps of 4400 ns give exactly the 4.4e6 ns runtime,
// so the unmodified record has no time left over for a clock.
vop::ResourceReceiptRecord sample_record() {
    vop::ResourceReceiptRecord r;
    r.qubit = "qubit_gate_ns_e3";
    r.code = "surface_code";
    r.tiles = 12;
    r.min_steps = 40;
    r.t_states = 100;
    r.t_per_rotation = 20;
    r.synthesizes = true;
    r.budget = {0.001 / 3, 0.001 / 3, 0.001 / 3};
    r.tile_qubits = 242;
    r.step_ns = 4400;
    r.steps = 1000;
    r.runtime_ns = 4.4e6;
    r.logical_error = 1e-9;
    r.t_target = 1e-7;
    r.factories = 2;
    r.algorithm_qubits = 2904;
    r.factory_qubits = 3000;
    r.physical_qubits = 5904;
    r.distance = 11;
    r.signer_id = "did:key:z6Mk-test";
    r.job_hash.fill(1);
    r.result_hash.fill(2);
    const vop::Digest32 pair[] = {r.job_hash, r.result_hash};
    r.root_hash = vop::merkle_root(pair);
    r.joules_micro = 0x0102030405060708ull;
    const std::array<std::uint8_t, 32> seed{};
    const vop::SigningKey key = vop::signing_key_from_seed(seed);
    r.signer_pubkey = key.public_key;
    // Signing comes last because the message is built from the record itself: hashes, joules,
    // signer and key must already be in place, or the signature would cover other bytes.
    r.sig = vop::ed25519_sign(key, vop::resource_receipt_message(r));
    return r;
}

// Keeps the order of iteration and does not sort, so comparing the result checks member order too.
// The receipts put "kind" before "estimate", which a sorted object could not do.
std::vector<std::string> resource_receipt_names(const Json& object) {
    std::vector<std::string> out;
    for (auto it = object.begin(); it != object.end(); ++it) out.push_back(it.key());
    return out;
}

TEST(ResourceReceipt, MembersInOrderWithoutClockOrFactory) {
    const Json doc = Json::parse(vop::resource_receipt(sample_record()));
    EXPECT_EQ(resource_receipt_names(doc), (std::vector<std::string>{"kind", "estimate", "job_hash", "joules_micro", "parent_receipt_hash",
                                                     "receipt_hash", "result_hash", "root_hash", "sig", "signer_id",
                                                     "signer_pubkey"}));
    EXPECT_EQ(doc["kind"], "rodavar-resource");
    EXPECT_TRUE(doc["parent_receipt_hash"].is_null());
    const Json& estimate = doc["estimate"];
    EXPECT_EQ(resource_receipt_names(estimate),
              (std::vector<std::string>{"algorithm_qubits", "budget_bits", "code", "distance", "factories", "factory",
                                        "factory_qubits", "isa", "logical_error_bits", "physical_qubits", "qubit",
                                        "runtime_ns_bits", "runtime_s", "step_ns_bits", "steps", "t_target_bits",
                                        "tile_qubits"}));
    EXPECT_TRUE(estimate["factory"].is_null());
    EXPECT_EQ(resource_receipt_names(estimate["isa"]), (std::vector<std::string>{"min_steps", "synthesizes", "t_per_rotation", "t_states", "tiles"}));
    ASSERT_EQ(estimate["budget_bits"].size(), 3u);
    // A double has 64 bits, so its text is 16 hex digits.
    for (const Json& b : estimate["budget_bits"]) EXPECT_EQ(b.get<std::string>().size(), 16u);
    EXPECT_EQ(estimate["runtime_s"], 0.0044);
    EXPECT_EQ(doc["receipt_hash"], vop::hex_digest(vop::resource_receipt_id(sample_record())));
    EXPECT_EQ(doc["sig"].get<std::string>().size(), 128u);
}

TEST(ResourceReceipt, ClockOnlyWhenRuntimeExceedsTheSteps) {
    vop::ResourceReceiptRecord r = sample_record();
    EXPECT_FALSE(vop::tick_time_fields(r));
    // 4.5e6 ns is 1e5 ns more than 1000 steps of 4400 ns take. That excess is the tick time
    // expected below, 1e-4 s.
    r.runtime_ns = 4.5e6;
    const Json doc = Json::parse(vop::resource_receipt(r));
    ASSERT_TRUE(doc.contains("clock"));
    EXPECT_EQ(resource_receipt_names(doc)[1], "clock");
    EXPECT_EQ(doc["clock"]["kind"], "reaction");
    EXPECT_EQ(doc["clock"]["tick_time_ns_bits"], vop::double_bits_text(1e5));
    EXPECT_EQ(doc["clock"]["tick_time_s"], 1e5 / 1e9);
}

TEST(ResourceReceipt, FactoryRoundsAndKinds) {
    vop::ResourceReceiptRecord r = sample_record();
    r.factory = vop::FactoryPlan{};
    // A plan without rounds gives an object with an empty array, unlike a record without a plan,
    // whose "factory" is null.
    EXPECT_EQ(Json::parse(vop::resource_receipt(r))["estimate"]["factory"]["rounds"], Json::array());
    // The two rounds differ in their last flag: true is written as "reed-muller", the default
    // round as "space-efficient".
    r.factory->rounds = {vop::DistillationRound{1, 2, 3.0, 0.1, 0.01, 5, true}, vop::DistillationRound{}};
    const Json factory = Json::parse(vop::resource_receipt(r))["estimate"]["factory"];
    EXPECT_EQ(resource_receipt_names(factory), (std::vector<std::string>{"duration_ns_bits", "output_error_bits", "outputs", "qubits", "rounds"}));
    EXPECT_EQ(resource_receipt_names(factory["rounds"][0]), (std::vector<std::string>{"copies", "distance", "duration_ns_bits", "failure_bits",
                                                                     "kind", "output_error_bits", "unit_qubits"}));
    EXPECT_EQ(factory["rounds"][0]["kind"], "reed-muller");
    EXPECT_EQ(factory["rounds"][1]["kind"], "space-efficient");
}

TEST(ResourceReceipt, InfiniteRuntimeKeepsItsBits) {
    vop::ResourceReceiptRecord r = sample_record();
    // Infinity has no JSON number, so the seconds become null while the bits still carry the
    // value: all exponent bits set, fraction zero. It also exceeds the time of the steps, so a
    // clock appears, with null seconds as well.
    r.runtime_ns = std::numeric_limits<double>::infinity();
    const Json doc = Json::parse(vop::resource_receipt(r));
    EXPECT_TRUE(doc["estimate"]["runtime_s"].is_null());
    EXPECT_EQ(doc["estimate"]["runtime_ns_bits"], "7ff0000000000000");
    EXPECT_EQ(doc["clock"]["tick_time_s"], nullptr);
}

TEST(ResourceReceipt, BitsText) {
    EXPECT_EQ(vop::double_bits_text(1.0), "3ff0000000000000");
    // Negative zero compares equal to 0.0; the sign bit in the text tells them apart.
    EXPECT_EQ(vop::double_bits_text(-0.0), "8000000000000000");
}

TEST(ResourceReceiptMessage, LayoutAndSignature) {
    vop::ResourceReceiptRecord r = sample_record();
    const auto message = vop::resource_receipt_message(r);
    // Offsets follow from these sizes: tag 0 to 19, version 20, three 32-byte hashes 21 to 116,
    // joules 117 to 124, parent flag 125. The 32-byte key and the signer id take up the rest.
    ASSERT_EQ(message.size(), 20u + 1 + 96 + 8 + 1 + 32 + r.signer_id.size());
    EXPECT_EQ(std::string(message.begin(), message.begin() + 20), "vop:resource-receipt");
    EXPECT_EQ(message[20], 0x01);
    EXPECT_EQ(message[117], 0x01);  // joules_micro, big-endian
    EXPECT_EQ(message[124], 0x08);
    EXPECT_EQ(message[125], 0x00);  // no parent
    EXPECT_EQ(vop::ed25519_verify_strict(r.signer_pubkey, message, r.sig), vop::SignatureCheck::valid);

    // The two clock bytes go in after the joules, at 125 and 126, which moves the parent flag to
    // 127. The parent hash adds 32 bytes even when it is all zeros, because being set is what
    // counts.
    const std::uint8_t clock[] = {9, 9};
    r.parent_receipt_hash = vop::Digest32{};
    const auto with_clock = vop::resource_receipt_message(r, std::span<const std::uint8_t>(clock));
    EXPECT_EQ(with_clock[20], 0x02);
    EXPECT_EQ(with_clock[125], 9);
    EXPECT_EQ(with_clock[127], 1);  // a parent follows
    EXPECT_EQ(with_clock.size(), message.size() + 2 + 32);
}

}  // namespace
