// Our reader of minisign public-key and signature files and the verifier on libsodium, plus the
// standard base64 (RFC 4648 alphabet, with padding) the update key and signatures travel in.
// A signature is Ed25519 over the file ("Ed", legacy) or over its BLAKE2b-512 digest ("ED");
// its global signature covers the signature and the trusted comment.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace vop::shell {

struct MinisignKey {
    std::array<std::uint8_t, 8> key_id{};
    std::array<std::uint8_t, 32> public_key{};
};

struct MinisignSignature {
    bool prehashed = true;  // "ED"; false for legacy "Ed"
    std::array<std::uint8_t, 8> key_id{};
    std::array<std::uint8_t, 64> signature{};
    std::string trusted_comment;  // after "trusted comment: "
    std::array<std::uint8_t, 64> global_signature{};
};

// Standard base64 with padding, the whole text; the failure says where it stops reading.
Result<std::string> decode_base64(std::string_view text);
std::string encode_base64(std::string_view bytes);

Result<MinisignKey> read_minisign_key(std::string_view file_text);
Result<MinisignSignature> read_minisign_signature(std::string_view file_text);

// The data against the signature with the key: same key id, the signature, the global one.
Status verify_minisign(const MinisignKey& key, const MinisignSignature& signature, std::string_view data);

// As verify_minisign, for an "ED" signature whose data was hashed apart (streamed from a file):
// the BLAKE2b-512 digest in place of the data.
Status verify_minisign_digest(const MinisignKey& key, const MinisignSignature& signature,
                              const std::array<std::uint8_t, 64>& digest);

// The key id as minisign shows it: 16 upper-case hexadecimal digits.
std::string key_id_text(const std::array<std::uint8_t, 8>& key_id);

}  // namespace vop::shell
