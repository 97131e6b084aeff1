/*
 * Converts resource receipts to JSON values and reads them back strictly. Reading goes from the
 * outside in: the kind and the nested estimate are found first, then the factory, the layout and
 * the remaining estimate fields, then the hashes and signer at the top level, and last the clock.
 * A Reader gathers failures in a flag, so a run of fields is read in one go and its flag must be
 * tested before the values are used. The clock comes last because it is compared with one computed
 * from the fields already read. Hashes and the signature are only parsed here, not checked.
 */
#include "estimate/receipts/reading.hpp"

#include <stdexcept>

#include "core/bits.hpp"
#include "json/json_text.hpp"

namespace vop::estimate {

namespace {

// Gives null for a member that is absent or whose parent is no object. A member that is present
// with the JSON value null still gives a pointer, and read_factory relies on that difference.
const Json* reading_member(const Json& object, const char* name) {
    if (!object.is_object()) return nullptr;
    const auto it = object.find(name);
    return it == object.end() ? nullptr : &*it;
}

// An empty text passes, so the caller has to test the length as well.
bool lower_hex(const std::string& text) {
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

// Reads the members of one object into a receipt; the first departure ends the reading.
class Reader {
public:
    // Only a reference is kept, so the JSON object must outlive the reader.
    explicit Reader(const Json& object) : object_(object) {}

    bool ok() const { return ok_; }

    std::uint64_t count(const char* name, std::uint64_t limit = ~std::uint64_t{0}) {
        const Json* v = reading_member(object_, name);
        std::uint64_t value = 0;
        // The JSON library keeps unsigned and signed integers as separate kinds, so a non-negative
        // value is accepted from either. A negative number, or one held as floating point such as
        // 3.0, is refused.
        if (v && v->is_number_unsigned()) value = v->get<std::uint64_t>();
        else if (v && v->is_number_integer() && v->get<std::int64_t>() >= 0) value = static_cast<std::uint64_t>(v->get<std::int64_t>());
        else return refuse();
        if (value > limit) return refuse();
        return value;
    }

    double bits(const char* name) {
        const Json* v = reading_member(object_, name);
        return bits_of(v);
    }

    double bits_of(const Json* v) {
        if (!v || !v->is_string()) return refuse();
        const std::string& text = v->get_ref<const std::string&>();
        // Exactly 16 hexadecimal digits fit 64 bits, so the std::stoull below can neither overflow
        // nor meet a bad character. For example "3ff0000000000000" is the double 1.0.
        if (text.size() != 16 || !lower_hex(text)) return refuse();
        return bits_double(std::stoull(text, nullptr, 16));
    }

    template <std::size_t N>
    std::array<std::uint8_t, N> hex(const char* name) {
        std::array<std::uint8_t, N> out{};
        const Json* v = reading_member(object_, name);
        // On failure the array goes back all zero, and only ok() tells this apart from a hash that
        // was read.
        if (!v || !v->is_string()) return refuse(), out;
        const auto bytes = lower_hex_decode(v->get_ref<const std::string&>(), N);
        if (!bytes) return refuse(), out;
        std::copy(bytes->begin(), bytes->end(), out.begin());
        return out;
    }

    std::string text(const char* name) {
        const Json* v = reading_member(object_, name);
        if (!v || !v->is_string()) return refuse(), std::string();
        return v->get<std::string>();
    }

    // Clears the flag for good and returns 0, which serves as the result of both the integer and
    // the double readers. Later reads still run but cannot set the flag again.
    std::uint64_t refuse() {
        ok_ = false;
        return 0;
    }

private:
    const Json& object_;
    bool ok_ = true;
};

// An empty result has two meanings: with ok untouched the receipt has no factory (a JSON null),
// with ok false the factory is malformed. The caller must test ok before it uses the result.
std::optional<TFactory> read_factory(const Json& factory, bool& ok) {
    if (factory.is_null()) return std::nullopt;
    const Json* rounds = reading_member(factory, "rounds");
    if (!factory.is_object() || !rounds || !rounds->is_array()) {
        ok = false;
        return std::nullopt;
    }
    TFactory out;
    for (const Json& round : *rounds) {
        const Json* kind = reading_member(round, "kind");
        if (!round.is_object() || !kind || !(*kind == "space-efficient" || *kind == "reed-muller")) {
            ok = false;
            return std::nullopt;
        }
        Reader r(round);
        FactoryRound f;
        f.reed_muller = *kind == "reed-muller";
        // The limit of 0xFFFFFFFF makes the narrowing cast lossless; 4294967296 is refused instead
        // of wrapping to 0.
        f.distance = static_cast<std::uint32_t>(r.count("distance", 0xFFFFFFFFu));
        f.copies = r.count("copies");
        f.unit_qubits = r.count("unit_qubits");
        f.duration_ns = r.bits("duration_ns_bits");
        f.failure = r.bits("failure_bits");
        f.output_error = r.bits("output_error_bits");
        if (!r.ok()) {
            ok = false;
            return std::nullopt;
        }
        out.rounds.push_back(f);
    }
    Reader r(factory);
    out.qubits = r.count("qubits");
    out.duration_ns = r.bits("duration_ns_bits");
    out.output_error = r.bits("output_error_bits");
    out.outputs = r.count("outputs");
    // The factory is returned even when one of these last fields failed, so here too only ok shows
    // the failure.
    if (!r.ok()) ok = false;
    return out;
}

}  // namespace

Json receipt_json_value(const ResourceReceipt& receipt) {
    auto value = read_json_text(resource_receipt(receipt));
    // The text comes from the receipt writer itself, so a failure to parse it is a fault in the
    // program, not bad input, and is thrown rather than returned.
    if (!value) throw std::logic_error("internal error: a resource receipt's own text does not read: " + value.error());
    return std::move(*value);
}

std::string canonical_bytes(const Json& value) { return canonical_json(value); }

std::optional<ResourceReceipt> read_resource_receipt(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    const Json* kind = reading_member(value, "kind");
    const Json* estimate = reading_member(value, "estimate");
    if (!kind || *kind != "rodavar-resource" || !estimate || !estimate->is_object()) return std::nullopt;
    const Json* isa = reading_member(*estimate, "isa");
    const Json* budget = reading_member(*estimate, "budget_bits");
    const Json* factory = reading_member(*estimate, "factory");
    // The factory member must be there even when there is no factory; it is then null. Leaving it
    // out is a departure from the form.
    if (!isa || !budget || !budget->is_array() || !factory) return std::nullopt;

    ResourceReceipt receipt;
    bool ok = true;
    receipt.factory = read_factory(*factory, ok);
    if (!ok) return std::nullopt;

    Reader e(*estimate);
    receipt.qubit = e.text("qubit");
    receipt.code = e.text("code");
    if (!isa->is_object()) return std::nullopt;
    Reader i(*isa);
    receipt.tiles = i.count("tiles");
    receipt.min_steps = i.count("min_steps");
    receipt.t_states = i.count("t_states");
    receipt.t_per_rotation = i.count("t_per_rotation");
    const Json* synthesizes = reading_member(*isa, "synthesizes");
    // The boolean has no method on Reader, so its presence and type are tested here, together with
    // the flag for the four layout counts.
    if (!i.ok() || !synthesizes || !synthesizes->is_boolean()) return std::nullopt;
    receipt.synthesizes = synthesizes->get<bool>();
    // The size is tested before the loop because indexing a constant JSON array past its end is
    // undefined.
    if (budget->size() < 3) return std::nullopt;
    for (std::size_t k = 0; k < 3; ++k) receipt.budget[k] = e.bits_of(&(*budget)[k]);
    receipt.distance = static_cast<std::uint32_t>(e.count("distance", 0xFFFFFFFFu));
    receipt.tile_qubits = e.count("tile_qubits");
    receipt.steps = e.count("steps");
    receipt.factories = e.count("factories");
    receipt.algorithm_qubits = e.count("algorithm_qubits");
    receipt.factory_qubits = e.count("factory_qubits");
    receipt.physical_qubits = e.count("physical_qubits");
    receipt.step_ns = e.bits("step_ns_bits");
    receipt.runtime_ns = e.bits("runtime_ns_bits");
    receipt.logical_error = e.bits("logical_error_bits");
    receipt.t_target = e.bits("t_target_bits");
    // One test covers the texts, the counts and all the doubles read through this reader, the
    // three budget shares included.
    if (!e.ok()) return std::nullopt;

    Reader top(value);
    // The parent hash is the one optional hash: it is read only when a string is given, and the
    // field stays empty when the member is absent or null.
    if (const Json* parent = reading_member(value, "parent_receipt_hash"); parent && parent->is_string()) {
        receipt.parent_receipt_hash = top.hex<32>("parent_receipt_hash");
    }
    receipt.job_hash = top.hex<32>("job_hash");
    receipt.result_hash = top.hex<32>("result_hash");
    receipt.root_hash = top.hex<32>("root_hash");
    receipt.signer_pubkey = top.hex<32>("signer_pubkey");
    receipt.joules_micro = top.count("joules_micro");
    receipt.signer_id = top.text("signer_id");
    receipt.sig = top.hex<64>("sig");
    if (!top.ok()) return std::nullopt;

    // Works out the clock fields from the receipt just read. It has to follow the estimate fields,
    // since it would otherwise see their defaults.
    const std::optional<Json> computed = tick_time_fields(receipt);
    const Json* clock = reading_member(value, "clock");
    // Presence must agree both ways: a receipt without a clock is accepted only if none is
    // computed, and one with a clock only if one is.
    if (!clock) return computed ? std::nullopt : std::optional<ResourceReceipt>(std::move(receipt));
    if (!computed || !clock->is_object() || clock->size() != 3) return std::nullopt;
    for (const char* name : {"kind", "tick_time_ns_bits"}) {
        const Json* given = reading_member(*clock, name);
        const Json* expected = reading_member(*computed, name);
        // A name missing on both sides passes; a name on one side only, or with a different value,
        // refuses the receipt.
        if ((given == nullptr) != (expected == nullptr)) return std::nullopt;
        if (given && *given != *expected) return std::nullopt;
    }
    const Json* seconds = reading_member(*clock, "tick_time_s");
    if (!seconds || !seconds->is_number()) return std::nullopt;
    return receipt;
}

}  // namespace vop::estimate
