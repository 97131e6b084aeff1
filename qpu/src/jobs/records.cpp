/*
 * Plain values about a device, a compiled program, a price and an estimate are turned into JSON
 * objects, with no state kept between calls. Optional facts are mostly left out when absent, and
 * an unknown price or estimate is stated in words under "unknown". The device description and the
 * program are each identified by a BLAKE3 digest, the program's over the very text stored beside
 * it.
 */
#include "jobs/records.hpp"

#include <cmath>

#include "receipt/digest.hpp"
#include "receipt/receipt.hpp"
#include "targets/native/writer.hpp"
#include "targets/native_basis.hpp"

namespace vop::qpu {

namespace {

// Fallback for when the provider's answer names no source of its own.
const char* default_protocol(ProviderKind kind) {
    return is_open_kind(kind) ? "vop.rodavar.provider/1" : provider_kind_text(kind);
}

}  // namespace

Json provider_record(const std::string& name, ProviderKind kind, const ProviderMember& member,
                     const BillingStatement& described) {
    const auto& d = member.description;
    Json out = Json::object();
    out["name"] = name;
    out["kind"] = provider_kind_text(kind);
    // An empty source and the literal "unnamed" both count as not stated.
    out["protocol"] = described.source.empty() || described.source == "unnamed" ? std::string(default_protocol(kind))
                                                                                : described.source;
    out["device"] = d.device;
    out["provenance"] = d.provenance.text();
    out["qubits"] = d.map.places() % 65536;
    out["basis"] = std::string(targets::native_basis_name(d.basis));
    // Hashing the canonical text makes the digest depend on what the description says, not on how
    // its JSON was laid out.
    out["describe"] = hex_digest(blake3(canonical_json(described.device)));
    return out;
}

Json compiled_program_record(const NativeProgram& program, const std::optional<QubitNames>& names) {
    std::uint64_t pairs = 0;
    // The test adds 0 or 1 for each gate.
    for (const auto& g : program.gates) pairs += targets::native_gate_is_pair(g.kind);
    const std::string text = targets::write_native_qasm(program);
    Json out = Json::object();
    out["basis"] = std::string(targets::native_basis_name(program.basis));
    // Hashed from the same string that goes into "qasm3", so a reader can recompute it from the
    // record alone.
    out["program"] = hex_digest(blake3(text));
    out["hash"] = "BLAKE3 of the program's OpenQASM 3 text, qasm3";
    out["qasm3"] = text;
    out["native_gates"] = program.gates.size();
    out["two_qubit_gates"] = pairs;
    out["swaps"] = program.swaps;
    out["layout"] = program.layout;
    out["final_layout"] = program.final_layout;
    out["checked"] =
        "the compiled program's final state equals the circuit's, each logical qubit on the physical qubit it ends on, "
        "by the bit-exact simulator here; nothing has been sent";
    if (names) {
        Json named = Json::object();
        // JSON object keys are strings, so the qubit's index is written as decimal text.
        for (const auto& [q, n] : *names) named[std::to_string(q)] = n;
        out["qubit_names"] = std::move(named);
    }
    return out;
}

// Each kind writes "free", and only Free writes it as true. Priced gives unit, price and currency;
// the other two give "unknown" with a reason instead. A free tier is added whatever the kind,
// because it does not by itself make the run free.
Json billing_record(const Billing& billing, const std::optional<Json>& free_tier) {
    Json out = Json::object();
    switch (billing.kind) {
        case Billing::Kind::Free: out["free"] = true; break;
        case Billing::Kind::Priced:
            out["free"] = false;
            out["unit"] = billing.unit;
            out["price"] = billing.price;
            out["currency"] = billing.currency;
            break;
        case Billing::Kind::NoPrice:
            out["free"] = false;
            out["priced"] = false;
            out["unknown"] = "the provider states that it sets no price";
            break;
        case Billing::Kind::Note:
            out["free"] = false;
            out["unknown"] = billing.note;
            break;
    }
    if (free_tier) out["free_tier"] = *free_tier;
    return out;
}

// No estimate and a failed one produce only "unknown", without a "free" key, so neither can be
// taken for a statement about price. The final std::get is valid because the two other
// alternatives have already returned.
Json read_provider_estimate(const KeptEstimate& kept) {
    Json out = Json::object();
    if (std::holds_alternative<std::monostate>(kept)) {
        out["unknown"] = "the provider gives no estimate";
        return out;
    }
    if (const auto* failed = std::get_if<EstimateFailure>(&kept)) {
        out["unknown"] = "the provider's estimate failed: " + failed->text;
        return out;
    }
    const auto& e = std::get<ProviderEstimate>(kept);
    out["free"] = e.free;
    if (e.money) {
        out["amount"] = e.money->amount;
        out["currency"] = e.money->currency;
    }
    if (e.unit) out["unit"] = *e.unit;
    // JSON has no infinity or NaN, so such a value becomes null; the key stays, which keeps it
    // apart from an estimate that states no time.
    if (e.seconds) out["seconds"] = std::isfinite(*e.seconds) ? Json(*e.seconds) : Json(nullptr);
    if (e.note) out["note"] = *e.note;
    // Written only when true; its absence means the amount was not marked as a lower bound.
    if (e.at_least) out["at_least"] = true;
    return out;
}

}  // namespace vop::qpu
