// The user's provider list, rodavar-providers.json: where it is found, each entry read and
// checked with its message, and the `providers_list` answer. Nothing here writes the file.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "lib/provider_error.hpp"

namespace vop::qpu {

enum class ProviderKind : std::uint8_t { SamplerV2 = 0, PrxCircuits = 1, NativeTurns = 2, CloudTasks = 3, Http = 4, Process = 5 };

std::optional<ProviderKind> parse_provider_kind(const std::string& text);
const char* provider_kind_text(ProviderKind kind);
inline bool is_open_kind(ProviderKind kind) { return kind == ProviderKind::Http || kind == ProviderKind::Process; }

struct CredentialSource {
    enum class Kind : std::uint8_t { None = 0, Keychain = 1, File = 2, Env = 3 };
    Kind kind = Kind::None;
    std::string variable;  // Env
};

// "none", "keychain", "file (readable by you only; there is no keychain here)", "environment ($NAME)".
std::string describe_credential_source(const CredentialSource& source);

struct ProviderEntry {
    std::string name;
    ProviderKind kind = ProviderKind::Http;
    std::optional<std::string> endpoint;
    std::vector<std::string> command;
    Json settings = Json::object();
    CredentialSource credential;
};

struct ProviderList {
    std::filesystem::path path;
    std::vector<ProviderEntry> entries;
    std::vector<Json> set_aside;     // entries of a kind this build does not know, as they were
    std::vector<std::string> notes;  // one per set-aside entry
};

// VOP_RODAVAR_PROVIDERS when set and not empty, else {config}/vop/rodavar-providers.json.
Result<std::filesystem::path> provider_list_path();
Result<ProviderList> read_provider_list();
Result<ProviderEntry> read_provider_entry(const Json& value);
Status check_region(const std::string& text);
Status check_bucket_name(const std::string& text);

// {"registry": path, "providers": [...]} as compact JSON, or the reader's message.
Result<std::string> providers_list_answer();

}  // namespace vop::qpu
