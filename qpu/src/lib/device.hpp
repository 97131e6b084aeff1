// What a provider's client says of its device and of how it bills: the device description and
// its JSON document, the billing statement, quoted money, the all-to-all map of services with
// no coupling graph, and two checks of a described device's resonators and moves.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lib/provider_error.hpp"
#include "targets/native/device_map.hpp"

namespace vop::qpu {

struct Provenance {
    enum class Kind : std::uint8_t { Silicon = 0, Emulator = 1, Simulator = 2 };
    Kind kind = Kind::Silicon;
    std::string name;  // Emulator, Simulator
    // "silicon", "emulator:{name}", "simulator:{name}".
    std::string text() const;
};

struct DeviceDescription {
    Provenance provenance;
    std::string device;
    targets::DeviceMap map;
    targets::NativeBasis basis = targets::NativeBasis::rzsxxcz;
};

struct Money {
    std::string amount;    // the decimal exactly as the provider wrote it
    std::string currency;  // never empty
};

struct Billing {
    enum class Kind : std::uint8_t { Free = 0, Priced = 1, NoPrice = 2, Note = 3 };
    Kind kind = Kind::Free;
    std::string unit, price, currency;  // Priced
    std::string note;                   // Note
};

struct BillingStatement {
    std::string source;
    std::optional<std::string> calibration;
    Billing billing;
    Json device;
    std::optional<Json> free_tier;
};

// "device", "qubits", "basis", "connectivity", "provenance", then "resonators" and "moves"
// when the map has resonators.
Json description_document(const DeviceDescription& description);
// [qubit, resonator] for every mover of every resonator, in table order.
std::vector<std::pair<std::uint16_t, std::uint16_t>> device_moves(const targets::DeviceMap& map);
BillingStatement builtin_billing_statement(const std::string& kind, const DeviceDescription& description);
// {"amount": "digits[.digits]", "currency": non-empty}; nothing otherwise.
std::optional<Money> read_money(const Json& value);
targets::DeviceMap complete_coupling_map(std::uint16_t places);
ProviderOr<std::uint16_t> check_resonator_place(const Json& value, std::size_t places);
ProviderError move_shape_error(const Json& value);

}  // namespace vop::qpu
