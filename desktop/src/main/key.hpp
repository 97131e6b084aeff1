// The user's signing key and the job memory budget, settled once when the window starts. The
// key file holds the Ed25519 seed as 64 hexadecimal digits (white space around them allowed);
// the program writes 64 lower-case digits and a line feed, mode 0600. Its place:
// VOP_RODAVAR_KEY, else vop/rodavar-key under XDG_CONFIG_HOME (when absolute), else under
// HOME/.config. A missing default file is made with a fresh seed; an existing one is never
// changed.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "receipt/receipt.hpp"
#include "core/result.hpp"

namespace vop::desktop {

// A signing key whose secret bytes are overwritten with zeros when it goes.
class UserKey {
public:
    UserKey() = default;
    explicit UserKey(const SigningKey& key) : key_(key) {}
    UserKey(const UserKey& other) = default;
    UserKey& operator=(const UserKey& other) = default;
    ~UserKey();

    const SigningKey& key() const { return key_; }

private:
    SigningKey key_{};
};

// The environment as loading reads it (tests pass their own).
using EnvLookup = std::function<std::optional<std::string>(const char* name)>;
EnvLookup process_environment();

// The key from the environment and the file system, or the reason (printed after
// "vop-quantum-desktop: no signing key: ").
Result<UserKey> load_signing_key(const EnvLookup& env);

// The key of a key file's text, or "{path}: a key file holds 64 hex digits".
Result<UserKey> parse_key_text(std::string_view path, std::string_view text);

// VOP_RODAVAR_MEMORY_GB in bytes: a plain decimal count of GiB (a leading + allowed), 0 counts
// as 1, anything else 16 GiB.
std::uint64_t read_memory_budget(const EnvLookup& env);

// A fresh Ed25519 key from the system's random source, or the source's failure.
Result<UserKey> fresh_signing_key();

}  // namespace vop::desktop
