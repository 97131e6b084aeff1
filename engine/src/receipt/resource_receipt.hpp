// The resource receipt: the signed record of one fault-tolerant resource estimate, written as
// the JSON document of kind "rodavar-resource" that estimate documents carry. Every double
// travels bit-exactly as the 16 hexadecimal digits of its IEEE-754 pattern ("_bits"), so the
// figures can be hashed again exactly.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "receipt/digest.hpp"
#include "receipt/receipt.hpp"

namespace vop {

struct DistillationRound {
    std::uint64_t copies = 0;
    std::uint64_t unit_qubits = 0;
    double duration_ns = 0;
    double failure = 0;
    double output_error = 0;
    std::uint32_t distance = 0;
    bool reed_muller = false;  // the unit kind: "reed-muller" when set, "space-efficient" when clear
};

struct FactoryPlan {
    std::vector<DistillationRound> rounds;
    std::uint64_t qubits = 0;
    double duration_ns = 0;
    double output_error = 0;
    std::uint64_t outputs = 0;
};

// Built and signed by the estimate service.
struct ResourceReceiptRecord {
    std::string qubit;
    std::string code;
    std::optional<FactoryPlan> factory;
    std::uint64_t tiles = 0;
    std::uint64_t min_steps = 0;
    std::uint64_t t_states = 0;
    std::uint64_t t_per_rotation = 0;
    bool synthesizes = false;
    std::array<double, 3> budget{};
    std::uint64_t tile_qubits = 0;
    double step_ns = 0;
    std::uint64_t steps = 0;
    double runtime_ns = 0;
    double logical_error = 0;
    double t_target = 0;
    std::uint64_t factories = 0;
    std::uint64_t algorithm_qubits = 0;
    std::uint64_t factory_qubits = 0;
    std::uint64_t physical_qubits = 0;
    std::uint32_t distance = 0;
    std::string signer_id;
    Digest32 job_hash{};
    Digest32 result_hash{};
    Digest32 root_hash{};  // the Merkle root of job_hash and result_hash
    std::uint64_t joules_micro = 0;
    std::array<std::uint8_t, 32> signer_pubkey{};
    std::array<std::uint8_t, 64> sig{};  // Ed25519 over resource_receipt_message (no clock part)
    std::optional<Digest32> parent_receipt_hash;
};

// The bytes the record's signature covers: "vop:resource-receipt", version 0x01 (0x02 with a
// clock part), the three hashes, joules_micro big-endian, the clock part, the parent (1 and the
// hash, or 0), the signer's key and the signer's identity.
std::vector<std::uint8_t> resource_receipt_message(const ResourceReceiptRecord& record,
                                                   std::optional<std::span<const std::uint8_t>> clock = std::nullopt);

// BLAKE3 of "vop:resource-receipt-id", 0x01, the message without a clock part and the signature.
Digest32 resource_receipt_id(const ResourceReceiptRecord& record);

// The 16 lower-case hexadecimal digits of a double's bit pattern.
std::string double_bits_text(double value);

// The "clock" object ({"kind": "reaction", "tick_time_ns_bits", "tick_time_s"}) when the
// runtime exceeds steps x step time, else nothing.
std::optional<Json> tick_time_fields(const ResourceReceiptRecord& record);

// The receipt document as compact JSON text.
std::string resource_receipt(const ResourceReceiptRecord& record);

}  // namespace vop
