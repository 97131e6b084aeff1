/*
 * Describes the host CPU as a fabric member and issues certificates for its kernels, which count
 * as bit-exact by definition because the CPU's implementation is the reference. The member id runs
 * through all of it: it is written into each certificate and so into the certificate's digest.
 * Vector units and thread count reach only the readable description, so they do not alter a
 * digest. The JSON writers rebuild the certificate from the kernel name and the same id rather
 * than taking it from a CpuMember.
 */
#include "sim/fabric/certificate.hpp"

#include <cmath>

#include "core/bits.hpp"
#include "receipt/receipt.hpp"
#include "sim/statevector/drivers.hpp"

namespace vop {

namespace {

CpuFeatures ask_cpu_features() {
    CpuFeatures f;
#if defined(__x86_64__) || defined(__i386__)
    // The compiler's feature table must be filled before it is read, which is not certain if this
    // runs during static initialisation. Other architectures skip the block and return the
    // default-constructed features.
    __builtin_cpu_init();
    f.sse42 = __builtin_cpu_supports("sse4.2") != 0;
    f.avx2 = __builtin_cpu_supports("avx2") != 0;
    f.avx512f = __builtin_cpu_supports("avx512f") != 0;
#endif
    return f;
}

// The length goes in before the text so that neighbouring fields cannot run together: "ab" then
// "c" hashes differently from "a" then "bc".
void update_part(Blake3& h, std::string_view text) {
    h.update_u64_be(text.size());
    h.update(text);
}

}  // namespace

CpuFeatures cpu_features() {
    // The CPU is asked once, on the first call; the language makes that initialisation safe among
    // threads.
    static const CpuFeatures features = ask_cpu_features();
    return features;
}

// The answer is fixed by the build target, not by the machine: a 32-bit x86 build reports "x86" on
// a 64-bit processor too. It becomes part of the member id, so renaming a value changes the
// certificate digests.
std::string_view fabric_architecture() {
#if defined(__x86_64__)
    return "x86_64";
#elif defined(__aarch64__)
    return "aarch64";
#elif defined(__riscv) && __riscv_xlen == 64
    return "riscv64";
#elif defined(__wasm32__)
    return "wasm32";
#elif defined(__i386__)
    return "x86";
#elif defined(__arm__)
    return "arm";
#else
    return "unknown";
#endif
}

std::string cpu_member_id() { return "local/cpu-" + std::string(fabric_architecture()); }

// With sse4.2 and avx2 present and 8 threads, an x86_64 build reads "x86_64; vector units (asked
// of the CPU): sse4.2, avx2; threads: 8". A thread count of 0 is written as 1.
std::string describe_cpu(std::string_view architecture, const CpuFeatures& features, std::uint64_t threads) {
    std::string units;
    const auto add = [&](bool present, const char* name) {
        if (!present) return;
        if (!units.empty()) units += ", ";
        units += name;
    };
    add(features.sse42, "sse4.2");
    add(features.avx2, "avx2");
    add(features.avx512f, "avx512f");
    if (units.empty()) units = "none found";
    return std::string(architecture) + "; vector units (asked of the CPU): " + units +
           "; threads: " + std::to_string(threads == 0 ? 1 : threads);
}

CpuMember cpu_member() {
    CpuMember member;
    // The id is set before the kernel records, which copy it into their certificates.
    member.id = cpu_member_id();
    member.kernels.push_back(kernel_record(kernel_circuit_apply, member.id));
    member.kernels.push_back(kernel_record(kernel_circuit2_apply, member.id));
    member.description = describe_cpu(fabric_architecture(), cpu_features(), logical_processor_count());
    return member;
}

// No comparison is run here, so cases, corpus and note keep the type's defaults.
Certificate certificate_by_definition(std::string_view kernel, std::string_view member_id) {
    Certificate c;
    c.parity = ParityTier::bit_exact();
    c.kernel = std::string(kernel);
    c.implementation = "reference";
    c.member = std::string(member_id);
    c.generator = "definition";
    return c;
}

KernelRecord kernel_record(std::string_view kernel, std::string_view cpu_id) {
    return {certificate_by_definition(kernel, cpu_id), std::string(kernel), "reference", std::nullopt};
}

// The order of the fields is part of the digest, so moving, adding or dropping one changes the
// result for existing certificates.
Digest32 certificate_digest(const Certificate& c) {
    Blake3 h;
    h.update(std::string_view("vop:quantum-fabric-certificate"));
    h.update_byte(0x01);
    update_part(h, c.kernel);
    update_part(h, c.implementation);
    update_part(h, c.member);
    update_part(h, c.generator);
    // Each tier starts with its own byte. Within and Statistical both add two numbers after it,
    // and that byte keeps them apart.
    switch (c.parity.tier) {
        case ParityTier::Tier::BitExact: h.update_byte(1); break;
        case ParityTier::Tier::Within:
            h.update_byte(2);
            h.update_u64_be(c.parity.max_ulp);
            h.update_u64_be(double_bits(c.parity.max_abs));
            break;
        case ParityTier::Tier::Statistical:
            h.update_byte(3);
            h.update_u64_be(double_bits(c.parity.fidelity));
            h.update_u64_be(c.parity.shots);
            break;
        case ParityTier::Tier::Uncertified: h.update_byte(0); break;
    }
    h.update_u64_be(c.cases);
    h.update(std::span<const std::uint8_t>(c.corpus));
    // A missing note adds nothing to the hash. The note comes last, so its absence cannot be
    // mistaken for the start of another field.
    if (c.note) {
        h.update_byte(c.note->kind);
        update_part(h, c.note->text);
    }
    return h.finish();
}

// JSON has no number for NaN or infinity, so those become null.
nlohmann::ordered_json json_number_or_null(double value) {
    if (!std::isfinite(value)) return nullptr;
    return value;
}

// The keys come out in the order they are set here, and a tier's limits appear only under that
// tier.
nlohmann::ordered_json write_parity(const ParityTier& parity) {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    switch (parity.tier) {
        case ParityTier::Tier::BitExact: out["tier"] = "bit-exact"; break;
        case ParityTier::Tier::Within:
            out["tier"] = "within";
            out["max_ulp"] = parity.max_ulp;
            out["max_abs"] = json_number_or_null(parity.max_abs);
            break;
        case ParityTier::Tier::Statistical:
            out["tier"] = "statistical";
            out["fidelity"] = json_number_or_null(parity.fidelity);
            out["shots"] = parity.shots;
            break;
        case ParityTier::Tier::Uncertified: out["tier"] = "uncertified"; break;
    }
    return out;
}

nlohmann::ordered_json processor_record(std::string_view kernel) {
    const std::string id = cpu_member_id();
    const Certificate c = certificate_by_definition(kernel, id);
    nlohmann::ordered_json record = nlohmann::ordered_json::object();
    record["member"] = id;
    record["key"] = "cpu";
    record["class"] = "cpu";
    record["implementation"] = c.implementation;
    record["parity"] = write_parity(c.parity);
    // The record holds only the digest of the certificate. The kernel name has no key of its own,
    // so it shows only through this value.
    record["certificate"] = hex_digest(certificate_digest(c));
    record["generator"] = c.generator;
    record["cases"] = c.cases;
    return record;
}

nlohmann::ordered_json energy_note() {
    // The double braces make an object with one key; a single pair would make an array of two
    // strings.
    return {{"unmetered",
             "no meter brackets a member's run in the engine: the job's own energy is its host process's, not the "
             "device's"}};
}

}  // namespace vop
