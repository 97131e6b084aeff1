// A provider's device with an identity key drawn from its shape: the same device described the
// same way always gets the same key, and any change of name, basis, size, coupling, resonators
// or provenance another.
#pragma once

#include <string>

#include "lib/device.hpp"
#include "lib/provider_client.hpp"

namespace vop::qpu {

struct ProviderMember {
    DeviceDescription description;
    std::string key;  // "remote/qpu-{slug}-{12 hex digits}"
};

// The bytes the key's digest is taken over.
std::string member_identity_bytes(const DeviceDescription& description);
// Digits and lower-case letters kept, upper case lowered, every other character one "-".
std::string device_slug(const std::string& name);
std::string member_key(const DeviceDescription& description);

// The client's describe failure is passed on unchanged.
ProviderOr<ProviderMember> describe_provider_member(ProviderClient& client);

}  // namespace vop::qpu
