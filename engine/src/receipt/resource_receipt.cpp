/*
 * Turns a finished estimate record into two forms: a compact binary message for signing and
 * hashing, and a JSON document for readers. The document's receipt hash is taken over the binary
 * message and the signature, so the signature must be in the record before the document or the id
 * is made. The clock object is derived from the runtime figures on each call and is not stored in
 * the record. Nothing here signs the record or checks its signature.
 */
#include "receipt/resource_receipt.hpp"

#include <cmath>
#include <cstdio>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/bits.hpp"
#include "json/json_write.hpp"
#include "receipt/receipt.hpp"

namespace vop {

namespace {

void append_text(std::vector<std::uint8_t>& out, std::string_view text) {
    for (char c : text) out.push_back(static_cast<std::uint8_t>(c));
}

void append_bytes(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// Nanoseconds as seconds, or null when the quotient is not finite.
Json seconds(double ns) {
    const double s = ns / 1e9;
    // JSON has no text for infinity or NaN, so such a value becomes null; the matching "_bits"
    // member still carries the exact pattern.
    return std::isfinite(s) ? Json(s) : Json(nullptr);
}

Json clock_object(const ResourceReceiptRecord& record) {
    // The tick is the part of the runtime that the steps do not account for. With 1000 steps of
    // 400 ns and a runtime of 450000 ns it is 50000 ns, written as 0.00005 s.
    const double tick = record.runtime_ns - static_cast<double>(record.steps) * record.step_ns;
    // Written as a negated comparison so that NaN is turned away too; tick <= 0 would let it
    // through. The null returned here becomes an empty optional in tick_time_fields.
    if (!(tick > 0)) return nullptr;
    Json clock = Json::object();
    clock["kind"] = "reaction";
    clock["tick_time_ns_bits"] = double_bits_text(tick);
    clock["tick_time_s"] = seconds(tick);
    return clock;
}

Json factory_object(const FactoryPlan& plan) {
    // The array keeps the plan's order of rounds.
    Json rounds = Json::array();
    for (const DistillationRound& round : plan.rounds) {
        Json r = Json::object();
        r["copies"] = round.copies;
        r["distance"] = round.distance;
        r["duration_ns_bits"] = double_bits_text(round.duration_ns);
        r["failure_bits"] = double_bits_text(round.failure);
        r["kind"] = round.reed_muller ? "reed-muller" : "space-efficient";
        r["output_error_bits"] = double_bits_text(round.output_error);
        r["unit_qubits"] = round.unit_qubits;
        rounds.push_back(std::move(r));
    }
    Json factory = Json::object();
    factory["duration_ns_bits"] = double_bits_text(plan.duration_ns);
    factory["output_error_bits"] = double_bits_text(plan.output_error);
    factory["outputs"] = plan.outputs;
    factory["qubits"] = plan.qubits;
    factory["rounds"] = std::move(rounds);
    return factory;
}

Json estimate_object(const ResourceReceiptRecord& record) {
    // Json keeps members in insertion order, so moving these assignments changes the order of the
    // members in the object.
    Json estimate = Json::object();
    estimate["algorithm_qubits"] = record.algorithm_qubits;
    Json budget = Json::array();
    for (double b : record.budget) budget.push_back(double_bits_text(b));
    estimate["budget_bits"] = std::move(budget);
    estimate["code"] = record.code;
    estimate["distance"] = record.distance;
    estimate["factories"] = record.factories;
    // Without a factory the member stays present as null, unlike "clock" in the top object, which
    // is left out altogether.
    estimate["factory"] = record.factory ? factory_object(*record.factory) : Json(nullptr);
    estimate["factory_qubits"] = record.factory_qubits;
    Json isa = Json::object();
    isa["min_steps"] = record.min_steps;
    isa["synthesizes"] = record.synthesizes;
    isa["t_per_rotation"] = record.t_per_rotation;
    isa["t_states"] = record.t_states;
    isa["tiles"] = record.tiles;
    estimate["isa"] = std::move(isa);
    estimate["logical_error_bits"] = double_bits_text(record.logical_error);
    estimate["physical_qubits"] = record.physical_qubits;
    estimate["qubit"] = record.qubit;
    estimate["runtime_ns_bits"] = double_bits_text(record.runtime_ns);
    // A readable companion to the exact bits above; dividing by 1e9 may round, so hashing should
    // rest on the bits.
    estimate["runtime_s"] = seconds(record.runtime_ns);
    estimate["step_ns_bits"] = double_bits_text(record.step_ns);
    estimate["steps"] = record.steps;
    estimate["t_target_bits"] = double_bits_text(record.t_target);
    estimate["tile_qubits"] = record.tile_qubits;
    return estimate;
}

}  // namespace

std::string double_bits_text(double value) {
    // Sixteen digits and the terminating zero that snprintf writes.
    char text[17];
    // Zero padding keeps the width at 16 for every value: 1.0 gives 3ff0000000000000 and 0.0 gives
    // sixteen zeros. Negative zero differs from zero in its first digit, 8. The cast matches the
    // type %llx expects, whatever type uint64_t is on the platform.
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(double_bits(value)));
    return std::string(text, 16);
}

std::vector<std::uint8_t> resource_receipt_message(const ResourceReceiptRecord& record,
                                                   std::optional<std::span<const std::uint8_t>> clock) {
    std::vector<std::uint8_t> message;
    // In the order appended: tag, version, three hashes, joules, clock, parent flag, parent hash,
    // key and identity. The parent hash is counted even when absent, so this is an upper bound. A
    // new field belongs in the sum as well.
    message.reserve(20 + 1 + 3 * 32 + 8 + (clock ? clock->size() : 0) + 1 + 32 + 32 + record.signer_id.size());
    append_text(message, "vop:resource-receipt");
    message.push_back(clock ? 0x02 : 0x01);
    append_bytes(message, record.job_hash);
    append_bytes(message, record.result_hash);
    append_bytes(message, record.root_hash);
    // Shifting from 56 down to 0 writes the highest byte first on any host; the cast keeps the low
    // eight bits. A value of 258 ends in the bytes 1, 2.
    for (int shift = 56; shift >= 0; shift -= 8) message.push_back(static_cast<std::uint8_t>(record.joules_micro >> shift));
    if (clock) append_bytes(message, *clock);
    if (record.parent_receipt_hash) {
        // The flag byte tells a message with a parent from one without, so an absent parent is not
        // the same as a hash of zeros.
        message.push_back(1);
        append_bytes(message, *record.parent_receipt_hash);
    } else {
        message.push_back(0);
    }
    append_bytes(message, record.signer_pubkey);
    // The identity has no length in front of it, so it stays last, where the end of the message
    // marks its end.
    append_text(message, record.signer_id);
    return message;
}

Digest32 resource_receipt_id(const ResourceReceiptRecord& record) {
    Blake3 h;
    h.update(std::string_view("vop:resource-receipt-id"));
    h.update_byte(0x01);
    // Called without a clock part, so the id uses message version 0x01 even when the document
    // shows a "clock" object.
    h.update(resource_receipt_message(record));
    // With the signature included, the same record under a different signature gets a different
    // id.
    h.update(record.sig);
    return h.finish();
}

std::optional<Json> tick_time_fields(const ResourceReceiptRecord& record) {
    Json clock = clock_object(record);
    if (clock.is_null()) return std::nullopt;
    return clock;
}

std::string resource_receipt(const ResourceReceiptRecord& record) {
    Json top = Json::object();
    top["kind"] = "rodavar-resource";
    if (auto clock = tick_time_fields(record)) top["clock"] = std::move(*clock);
    top["estimate"] = estimate_object(record);
    top["job_hash"] = hex_digest(record.job_hash);
    top["joules_micro"] = record.joules_micro;
    top["parent_receipt_hash"] = record.parent_receipt_hash ? Json(hex_digest(*record.parent_receipt_hash)) : Json(nullptr);
    // Computed from the record, not from the JSON text, so a change to the layout of this document
    // leaves the hash as it is.
    top["receipt_hash"] = hex_digest(resource_receipt_id(record));
    top["result_hash"] = hex_digest(record.result_hash);
    top["root_hash"] = hex_digest(record.root_hash);
    top["sig"] = hex_bytes(record.sig);
    top["signer_id"] = record.signer_id;
    top["signer_pubkey"] = hex_bytes(record.signer_pubkey);
    return compact_json_text(top);
}

}  // namespace vop
