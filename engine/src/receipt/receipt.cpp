// Receipts: the digest of a request and its result, its signature and the verification that
// names what is wrong instead of failing.
#include "receipt/receipt.hpp"

#include <nlohmann/json.hpp>

#include "receipt/text_blocks.hpp"

namespace vop {

namespace {

constexpr std::string_view kReceiptTag = "vop:quantum-service-receipt";

// Version 2 digests the canonical texts, version 1 the older writer's texts.
Digest32 digest_of_version(int version, const Json& request, const Json& result) {
    Blake3 h;
    h.update(kReceiptTag);
    // The version byte keeps the two digests apart even where both writers produce the same text.
    h.update_byte(static_cast<std::uint8_t>(version));
    for (const Json* part : {&request, &result}) {
        receipt_text::TextBlocks text;
        if (version == 2) receipt_text::write_canonical(*part, text);
        else receipt_text::write_v1(*part, text);
        // The length goes in before the text, which fixes where the request ends and the result
        // begins; moving bytes from one to the other therefore changes the hash input.
        h.update_u64_be(text.size());
        text.each([&](const char* p, std::size_t n) { h.update(std::string_view(p, n)); });
    }
    return h.finish();
}

// The bytes of a hexadecimal member, or nothing when it is absent or malformed.
std::optional<std::vector<std::uint8_t>> hex_member(const Json& receipt, const char* name, std::size_t bytes) {
    const auto it = receipt.find(name);
    if (it == receipt.end() || !it->is_string()) return std::nullopt;
    // Upper-case digits and any length other than 2 * bytes count as malformed, so callers may
    // rely on exactly `bytes` bytes in a returned vector.
    return lower_hex_decode(*it->get_ptr<const Json::string_t*>(), bytes);
}

bool receipt_string_member_is(const Json& receipt, const char* name, std::string_view expected) {
    const auto it = receipt.find(name);
    return it != receipt.end() && it->is_string() && *it->get_ptr<const Json::string_t*>() == expected;
}

}  // namespace

Digest32 receipt_digest(const Json& request, const Json& result) { return digest_of_version(2, request, result); }

Json sign_receipt(const SigningKey& key, const Json& request, const Json& result) {
    const Digest32 digest = receipt_digest(request, result);
    // The signature covers the 32 raw digest bytes, not their hexadecimal text; verify_receipt
    // decodes the text before checking.
    const auto signature = ed25519_sign(key, digest);
    Json receipt = Json::object();
    receipt["alg"] = "ed25519";
    // Must accompany the version-2 digest: verify_receipt reads a receipt without this member as
    // version 1 and would digest other texts.
    receipt["canon"] = "rfc8785";
    receipt["key"] = hex_bytes(key.public_key);
    receipt["digest"] = hex_digest(digest);
    receipt["signature"] = hex_bytes(signature);
    return receipt;
}

ReceiptCheck verify_receipt(const Json& request, const Json& result, const Json& receipt) {
    // Form problems are reported alone and end the check, since the later steps need every member
    // decoded at its proper size.
    const ReceiptCheck form_failure = {"receipt_form"};
    if (!receipt.is_object()) return form_failure;
    int version = 1;
    // Absence selects version 1, but a present member with another value is a form failure, not a
    // fallback to version 1.
    if (receipt.contains("canon")) {
        if (!receipt_string_member_is(receipt, "canon", "rfc8785")) return form_failure;
        version = 2;
    }
    if (!receipt_string_member_is(receipt, "alg", "ed25519")) return form_failure;
    const auto key = hex_member(receipt, "key", 32);
    if (!key) return form_failure;
    const auto stated = hex_member(receipt, "digest", 32);
    if (!stated) return form_failure;
    const auto signature = hex_member(receipt, "signature", 64);
    if (!signature) return form_failure;

    ReceiptCheck words;
    const Digest32 digest = digest_of_version(version, request, result);
    // Comparing over the computed digest's length is enough, because hex_member has already held
    // the stated one to 32 bytes.
    if (!std::equal(digest.begin(), digest.end(), stated->begin())) words.emplace_back("digest_mismatch");
    // The signature is checked against the stated digest, not the recomputed one, so the two
    // findings stay independent: a changed request under an intact signature yields
    // "digest_mismatch" alone, and both words appear only when both checks fail. The fixed-size
    // spans depend on the 32 and 64 byte lengths enforced above.
    switch (ed25519_verify_strict(std::span<const std::uint8_t, 32>(key->data(), 32), *stated,
                                  std::span<const std::uint8_t, 64>(signature->data(), 64))) {
        case SignatureCheck::valid:
            break;
        case SignatureCheck::bad_key:
            words.emplace_back("bad_key");
            break;
        case SignatureCheck::bad_signature:
            words.emplace_back("bad_signature");
            break;
    }
    return words;
}

std::string hex_bytes(std::span<const std::uint8_t> bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out(bytes.size() * 2, '0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // High nibble first: the byte 0xa7 becomes 'a' and then '7'.
        out[2 * i] = kHex[bytes[i] >> 4];
        out[2 * i + 1] = kHex[bytes[i] & 15];
    }
    return out;
}

std::string hex_digest(const Digest32& digest) { return hex_bytes(digest); }

std::optional<std::vector<std::uint8_t>> lower_hex_decode(std::string_view text, std::size_t byte_count) {
    // Checked first because the loop below indexes the text by byte_count without further bounds
    // tests.
    if (text.size() != 2 * byte_count) return std::nullopt;
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    std::vector<std::uint8_t> bytes(byte_count);
    for (std::size_t i = 0; i < byte_count; ++i) {
        const int hi = nibble(text[2 * i]), lo = nibble(text[2 * i + 1]);
        // One bad digit discards the whole result, so no partly decoded bytes reach the caller.
        // For "a7" the nibbles are 10 and 7, giving 10 * 16 + 7 = 167.
        if (hi < 0 || lo < 0) return std::nullopt;
        bytes[i] = static_cast<std::uint8_t>(hi << 4 | lo);
    }
    return bytes;
}

}  // namespace vop
