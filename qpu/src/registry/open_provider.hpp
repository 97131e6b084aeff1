// One entry of the provider list turned into a provider opened for one command's work: its
// credential resolved, its client built, and the secrets no message about it may show.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "lib/provider_client.hpp"
#include "registry/credentials.hpp"
#include "registry/provider_list.hpp"

namespace vop::qpu {

inline constexpr std::uint64_t kProviderJobBytes = std::uint64_t{8} << 30;

struct OpenedProvider {
    std::string name;
    std::vector<std::string> secrets;
    std::string record;  // {"kind", "endpoint", "command", "settings", "credential"} as compact JSON
    std::unique_ptr<ProviderClient> client;
    std::uint64_t job_bytes = kProviderJobBytes;
    ProviderKind kind = ProviderKind::Http;
};

// The entry's text setting (even empty), else the variable trimmed, else nothing.
std::optional<std::string> setting_or_env(const ProviderEntry& entry, const std::string& setting, const std::string& variable);

// "the credential for NAME, kept in SOURCE,": the subject of a message about that credential.
std::string credential_place(const ProviderEntry& entry, const CredentialSource& source);

// The credential the entry's source gave, else the one in `variable` (refused when too short),
// else the error `needed`.
Result<std::string> credential_or_env(const ProviderEntry& entry, const std::optional<std::string>& credential,
                                      const std::string& variable, const std::string& needed);

// Whether a credential may go to this http endpoint: only to this machine (localhost, 127.x.y.z,
// ::1) and never with a user part.
bool http_endpoint_is_local(const std::string& endpoint);

// A url a credential is sent to: https, or http to this machine alone; anything else is
// refused as Configuration with the url and the rule.
Status check_credential_url(const std::string& url);

// The keychain store is none in this build. A credential too short to be taken out of texts is
// refused with its place and size before anything is built or sent.
Result<OpenedProvider> open_provider_client(const ProviderEntry& entry, CredentialStore& files,
                                            CredentialStore* keychain = nullptr);

}  // namespace vop::qpu
