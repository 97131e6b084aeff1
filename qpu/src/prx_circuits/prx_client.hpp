// The client of the superconducting circuit service: the device read from its dynamic
// architecture (qubits, computational resonators, cz and move loci) as a prxcz device map;
// programs written as named instructions on the device's own qubit names with angles in
// radians; the service's own counts re-indexed by classical bit.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "lib/provider_client.hpp"
#include "registry/provider_list.hpp"
#include "service_core/service_core.hpp"
#include "transport/curl.hpp"

namespace vop::qpu {

inline constexpr const char* kPrxDefaultBase = "https://resonance.meetiqm.com/api/v1";

// m/2^k of a turn in radians, in (-pi, pi].
double prx_radians(Dyadic turn);
// The loci of one gate's implementations that name exactly two known places.
std::vector<targets::PlacePair> gate_loci(const Json& gates, const std::vector<std::string>& names, const std::string& gate);
std::vector<std::uint16_t> resonator_places(std::size_t q, std::size_t n);
// Bit i of the outcome is the key's character at positions[i].
std::uint64_t outcome_from_bits(const std::string& key, const std::vector<std::size_t>& positions);

struct PrxSettings {
    std::string token, qc;
    std::string base_url = kPrxDefaultBase;
};

class PrxCircuitsClient final : public ServiceClient {
public:
    PrxCircuitsClient(CurlTransport transport, PrxSettings settings)
        : ServiceClient(std::move(transport), {settings.token}), s_(std::move(settings)) {}

    ProviderOr<DeviceDescription> describe() override;
    ProviderOr<std::string> submit(const NativeProgram& program, std::uint64_t shots) override;
    ProviderOr<JobStatus> status(const std::string& job) override;
    ProviderOr<BillingStatement> billing() override;
    std::optional<Json> execution(const NativeProgram& program) override;
    ProviderOr<std::optional<QubitNames>> qubit_names(const NativeProgram& program) override;
    ProviderOr<ProviderResult> parse_result(const std::string& job, const NativeProgram& program, std::uint64_t shots,
                                            const std::optional<QubitNames>& names) override;

    ProviderOr<Json> prx_circuit_body(const NativeProgram& program, std::uint64_t shots) const;
    ProviderOr<std::string> place_name(std::uint16_t place) const;
    const std::vector<std::string>& place_names() const { return place_names_; }

private:
    // Authorization and Accept after the request's own headers, then `trailing`.
    ProviderOr<Json> send(HttpRequest request, std::vector<std::pair<std::string, std::string>> trailing = {}) const;

    PrxSettings s_;
    std::vector<std::string> place_names_;
};

struct BuiltPrx {
    std::unique_ptr<PrxCircuitsClient> client;
    std::string token;
};
Result<BuiltPrx> build_prx_client(const ProviderEntry& entry, const std::optional<std::string>& credential,
                                  CurlTransport transport);

}  // namespace vop::qpu
