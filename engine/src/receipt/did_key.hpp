// Public keys as people see them: did:key text, the bytes 0xED 0x01 and the 32-byte Ed25519
// key in base58 (the Bitcoin alphabet).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vop {

// "did:key:z6Mk..." (56 characters) for a 32-byte Ed25519 public key.
std::string did_key_text(std::span<const std::uint8_t, 32> key);
// The did:key text of a key written as 64 lower-case hexadecimal digits that decode to a curve
// point, or nothing.
std::optional<std::string> public_key_from_hex(std::string_view text);

}  // namespace vop
