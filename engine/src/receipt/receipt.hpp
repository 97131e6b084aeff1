// Canonical JSON (RFC 8785), the number tests run before digesting, and signed receipts: the
// BLAKE3 digest of a request and its result, its Ed25519 signature and the strict verification.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "receipt/digest.hpp"

namespace vop {

using Json = nlohmann::ordered_json;
// One member of an object as the ordered map holds it.
using JsonMember = std::pair<const std::string, Json>;

// ---- canonical JSON ----

// Appends the RFC 8785 text of the value to out (never cleared).
void canonical_json(const Json& value, std::string& out);
// The RFC 8785 text of the value alone.
std::string canonical_json(const Json& value);
// Appends the quoted, escaped form of a UTF-8 text.
void canonical_string(std::string_view text, std::string& out);
// Sorts members by the UTF-16 code units of their names.
void canonical_key_order(std::span<const JsonMember*> members);
// The ECMAScript text of a double; "null" when it is not finite.
std::string canonical_number(double x);

// The digits behind the canonical number text. Their own namespace keeps them apart from the
// plain shortest conversion of "double_text.hpp", which they refine.
namespace canonical {

// The digits d1..dk of a positive double, standing for 0.d1..dk x 10^point.
struct DigitString {
    std::array<char, 17> digits{};  // ASCII '0'..'9', the first `count` in use
    int count = 0;
    int point = 0;
    std::string_view text() const { return {digits.data(), static_cast<std::size_t>(count)}; }
};

// The fewest digits that read back as x and, among those, the closest to x (x positive, finite).
DigitString shortest_digits(double x);
// Whether 0.d1..dk e point reads back as exactly x.
bool digits_read_back(const DigitString& digits, double x);

}  // namespace canonical

// Appends the version-1 text (insertion order, exact integers, doubles with ".0").
void receipt_json_v1(const Json& value, std::string& out);

// ---- number tests ----

// The path of the first integer beyond +-(2^53 - 1) ("a[1]"; empty at the top), or nothing.
std::optional<std::string> inexact_number_path(const Json& value);
// True, with the path (leading points kept) left in path, at the first integer whose text
// canonicalisation would change beyond what its double holds.
bool changed_number_walk(const Json& value, std::string& path);
// False when the text is an integer text that reading it as a double changes.
bool exact_number_text(std::string_view text);
// True when every number passes exact_number_text as written and as canonicalised.
bool json_numbers_canonical(const Json& value);

// ---- Ed25519 ----

// A signing key pair. The secret is libsodium's 64-byte form: the seed, then the public key.
struct SigningKey {
    std::array<std::uint8_t, 32> seed{};
    std::array<std::uint8_t, 64> secret{};
    std::array<std::uint8_t, 32> public_key{};
};

SigningKey signing_key_from_seed(std::span<const std::uint8_t, 32> seed);
// Pure Ed25519 (RFC 8032, no context) of any message.
std::array<std::uint8_t, 64> ed25519_sign(const SigningKey& key, std::span<const std::uint8_t> message);

enum class SignatureCheck { valid, bad_key, bad_signature };

// Strict verification: canonical key and R, neither of small order, S below L, and the
// cofactorless equation [S]B - [k]A == R byte for byte.
SignatureCheck ed25519_verify_strict(std::span<const std::uint8_t, 32> key,
                                     std::span<const std::uint8_t> message,
                                     std::span<const std::uint8_t, 64> signature);
// Whether 32 bytes are the canonical encoding of a curve point (RFC 8032 decoding).
bool ed25519_point_decodes(std::span<const std::uint8_t, 32> encoding);

// ---- receipts ----

// The problem words of a receipt verification, in the order found; empty when valid.
using ReceiptCheck = std::vector<std::string>;

// The version-2 receipt digest of a request and its result.
Digest32 receipt_digest(const Json& request, const Json& result);
// {"alg", "canon", "key", "digest", "signature"}, signed with the key.
Json sign_receipt(const SigningKey& key, const Json& request, const Json& result);
// Never fails: "receipt_form" alone, else "digest_mismatch" and then "bad_key" or "bad_signature".
ReceiptCheck verify_receipt(const Json& request, const Json& result, const Json& receipt);

// ---- hexadecimal ----

std::string hex_digest(const Digest32& digest);
std::string hex_bytes(std::span<const std::uint8_t> bytes);
// Exactly 2 * byte_count lower-case hexadecimal digits decoded, or nothing.
std::optional<std::vector<std::uint8_t>> lower_hex_decode(std::string_view text, std::size_t byte_count);

}  // namespace vop
