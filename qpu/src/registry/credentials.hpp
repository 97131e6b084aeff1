// Where provider credentials live: one file per provider name in one folder, readable by the
// user alone; a credential read from the environment; and the cloud keys' list of secrets.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"

namespace vop::qpu {

// 1 to 63 bytes of a-z, 0-9, '.', '_', '-', the first a letter or digit.
bool is_provider_name(const std::string& name);
inline constexpr const char* kProviderNameRule =
    ": a provider's name is 1 to 63 of a-z, 0-9, '.', '_' and '-', starting with a letter or digit";
// The name quoted in the debug form, then the rule.
Status check_provider_name(const std::string& name);

// "{what} is N bytes; a credential of at least 4 bytes is needed" when the credential is too
// short to be taken out of texts; the credential itself is never quoted.
Status check_credential_size(std::string_view credential, const std::string& what);

class CredentialStore {
public:
    virtual ~CredentialStore() = default;
    // None when no file of that name exists.
    virtual Result<std::optional<std::string>> get(const std::string& name) = 0;
    // A credential too short to be taken out of texts is refused, and nothing is kept.
    virtual Status put(const std::string& name, const std::string& credential) = 0;
    virtual Status remove(const std::string& name) = 0;
};

// A credential file is refused unless it is a regular file of the user's own that no one else
// may read; `put` makes the folder 0700 and the file 0600.
class FileCredentialStore final : public CredentialStore {
public:
    explicit FileCredentialStore(std::filesystem::path dir) : dir_(std::move(dir)) {}
    Result<std::optional<std::string>> get(const std::string& name) override;
    Status put(const std::string& name, const std::string& credential) override;
    Status remove(const std::string& name) override;
    const std::filesystem::path& dir() const { return dir_; }

private:
    std::filesystem::path dir_;
};

// The variable's value trimmed of white space; "{name} is not set" when absent or blank.
Result<std::string> env_setting(const std::string& name);

struct SigningKeys {
    std::string access_key_id;
    std::string secret_access_key;
    std::optional<std::string> session_token;
};

std::vector<std::string> cloud_tasks_secrets(const SigningKeys& keys);

}  // namespace vop::qpu
