// The cloud task service's device document read into what the client needs of its device:
// name, type, qubit labels and coupling, the native basis its programs are compiled to, the
// price and the service's limits. Pure reading: the request that fetches it is the client's.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lib/native_names.hpp"
#include "lib/provider_error.hpp"
#include "targets/native/device_map.hpp"

namespace vop::qpu {

struct CloudDevice {
    std::optional<std::uint64_t> max_shots;
    std::string name;
    std::string provider_name;
    std::string status;
    std::vector<std::uint64_t> labels;  // program qubit i is the device's qubit labels[i]
    targets::DeviceMap map;
    std::optional<std::pair<std::string, std::string>> price;  // (price text, unit text)
    std::optional<std::string> updated_at;
    bool simulator = false;
    bool rx_form = false;
    NativeBasis basis = NativeBasis::rzsxxcz;
};

// {"price": text or number, "unit": text}, else nothing.
std::optional<std::pair<std::string, std::string>> read_device_cost(const Json& value);
// The document D with its "deviceCapabilities" string; `basis_setting` is the client's basis
// setting, which only a simulator accepts.
ProviderOr<CloudDevice> read_device_document(const Json& document, std::optional<NativeBasis> basis_setting);

}  // namespace vop::qpu
