// Certificates of member kernels against this host's processor, and the processor member itself,
// which is the reference and so certified by definition.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "receipt/digest.hpp"

namespace vop {

inline constexpr std::string_view kernel_sv_run = "vop.rodavar.sv/run";
inline constexpr std::string_view kernel_sv_run_wide = "vop.rodavar.sv/run-wide";
inline constexpr std::string_view kernel_spd_propagate = "vop.rodavar.spd/propagate";
inline constexpr std::string_view kernel_circuit_apply = "vop.rodavar.circuit/apply";
inline constexpr std::string_view kernel_circuit2_apply = "vop.rodavar.circuit2/apply";

// How a kernel's results compare with the processor's.
struct ParityTier {
    enum class Tier : std::uint8_t { BitExact = 0, Within = 1, Statistical = 2, Uncertified = 3 };

    Tier tier = Tier::Uncertified;
    std::uint64_t max_ulp = 0;  // Within
    double max_abs = 0.0;       // Within
    double fidelity = 0.0;      // Statistical
    std::uint64_t shots = 0;    // Statistical

    static ParityTier bit_exact() { return {Tier::BitExact, 0, 0.0, 0.0, 0}; }
    static ParityTier uncertified() { return {}; }
    static ParityTier within(std::uint64_t max_ulp, double max_abs) { return {Tier::Within, max_ulp, max_abs, 0.0, 0}; }
    static ParityTier statistical(double fidelity, std::uint64_t shots) {
        return {Tier::Statistical, 0, 0.0, fidelity, shots};
    }
};

// A text of kind 1 or 2; it enters the digest only.
struct CertificateNote {
    std::uint8_t kind = 1;
    std::string text;
};

struct Certificate {
    std::optional<CertificateNote> note;
    ParityTier parity;
    std::string kernel;
    std::string implementation;
    std::string member;
    std::string generator;
    std::uint64_t cases = 0;
    Digest32 corpus{};
};

// One kernel a member offers.
struct KernelRecord {
    Certificate certificate;
    std::string kernel;
    std::string implementation;
    std::optional<nlohmann::ordered_json> detail;  // absent for the processor's kernels
};

struct CpuMember {
    std::string id;
    std::vector<KernelRecord> kernels;
    std::string description;
};

// The processor's vector units, asked of the processor at run time (once per process).
struct CpuFeatures {
    bool sse42 = false;
    bool avx2 = false;
    bool avx512f = false;
};
CpuFeatures cpu_features();

// The architecture this program is built for: "x86_64", "aarch64", ...
std::string_view fabric_architecture();

// "local/cpu-" and the architecture.
std::string cpu_member_id();

// "{architecture}; vector units (asked of the CPU): {features or none found}; threads: {threads}".
std::string describe_cpu(std::string_view architecture, const CpuFeatures& features, std::uint64_t threads);

// The processor member, built afresh.
CpuMember cpu_member();

// The processor's certificate of a kernel: bit-exact by definition, no cases, a zero corpus.
Certificate certificate_by_definition(std::string_view kernel, std::string_view member_id);
KernelRecord kernel_record(std::string_view kernel, std::string_view cpu_id);

// The domain-tagged BLAKE3 digest of every field of the certificate.
Digest32 certificate_digest(const Certificate& certificate);

nlohmann::ordered_json write_parity(const ParityTier& parity);

// The processor's member record for a kernel that ran on it (no "corpus").
nlohmann::ordered_json processor_record(std::string_view kernel);

// Run records carry it under "energy": the fabric meters no device.
nlohmann::ordered_json energy_note();

// A finite double as a number, anything else as null.
nlohmann::ordered_json json_number_or_null(double value);

}  // namespace vop
