/*
 * Turns minisign text files into fixed-size key and signature structs, then checks data against
 * them with libsodium. The readers split the text into lines, decode each base64 line to an exact
 * byte count and slice it by offset. Both verifiers compare key ids before check_signed makes its
 * two Ed25519 checks; one hashes the data itself when the signature is prehashed, the other takes
 * the digest ready made. Failures travel back as messages in a Result or Status.
 */
#include "shell/minisign.hpp"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace vop::shell {

namespace {

constexpr std::string_view kUntrusted = "untrusted comment: ";
constexpr std::string_view kTrusted = "trusted comment: ";

// The file's lines, a CR before each line feed dropped; a last line without one still counts.
std::vector<std::string_view> lines_of(std::string_view text) {
    // The views point into the caller's text and hold only while it lives. "a\r\nb" gives "a" and
    // "b"; "a\n" gives just "a", with no empty line after it.
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

// Demands an exact decoded size because the readers then slice the bytes at fixed offsets without
// checking again.
Result<std::string> decode_line(std::string_view line, std::size_t bytes, std::string_view what) {
    auto decoded = decode_base64(line);
    if (!decoded) return fail(std::string(what) + " is not base64: " + decoded.error());
    if (decoded->size() != bytes) {
        return fail(std::string(what) + " holds " + std::to_string(decoded->size()) + " bytes, not " +
                    std::to_string(bytes));
    }
    return decoded;
}

// Copies N bytes whatever the view's length, so the view must hold at least N; the sizes passed to
// decode_line see to that.
template <std::size_t N>
void copy_into(std::array<std::uint8_t, N>& out, std::string_view bytes) {
    std::memcpy(out.data(), bytes.data(), N);
}

}  // namespace

Result<std::string> decode_base64(std::string_view text) {
    // A repeated sodium_init returns 1, so only a negative value is a failure and each entry point
    // can call it.
    if (sodium_init() < 0) return fail("libsodium does not start");
    // Room for a last partial group as well: 5 characters get 5 / 4 * 3 + 3 = 6 bytes. The resize
    // below cuts this to the decoded length.
    std::string out(text.size() / 4 * 3 + 3, '\0');
    std::size_t length = 0;
    const char* end = nullptr;
    const int rc = sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(),
                                     nullptr, &length, &end, sodium_base64_VARIANT_ORIGINAL);
    // Given an end pointer, libsodium can report success though it stopped before the end of the
    // text, so the position is compared too.
    if (rc != 0 || end != text.data() + text.size()) {
        const std::size_t at = end ? static_cast<std::size_t>(end - text.data()) : 0;
        return fail("it stops at character " + std::to_string(at + 1) + " of " + std::to_string(text.size()) +
                    " (the standard alphabet, padded with = to a multiple of four)");
    }
    out.resize(length);
    return out;
}

std::string encode_base64(std::string_view bytes) {
    std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    out.resize(out.size() - 1);  // the terminating zero
    return out;
}

std::string key_id_text(const std::array<std::uint8_t, 8>& key_id) {
    // minisign prints the id as a little-endian number.
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    // Goes from the last byte to the first, high half before low: the bytes 01 02 03 04 05 06 07
    // 08 give 0807060504030201. The test reads i before lowering it, so the unsigned index still
    // reaches 0.
    for (std::size_t i = key_id.size(); i-- > 0;) {
        out += digits[key_id[i] >> 4];
        out += digits[key_id[i] & 15];
    }
    return out;
}

Result<MinisignKey> read_minisign_key(std::string_view file_text) {
    const auto lines = lines_of(file_text);
    if (lines.size() < 2 || !lines[0].starts_with(kUntrusted)) {
        return fail("a public key file opens with an \"untrusted comment: \" line and then the key line");
    }
    // 42 bytes are 2 of algorithm tag, 8 of key id and 32 of public key. Lines after this one are
    // ignored.
    auto bytes = decode_line(lines[1], 42, "the key line");
    if (!bytes) return fail(bytes.error());
    if (bytes->substr(0, 2) != "Ed") return fail("the key's algorithm is not Ed25519 (\"Ed\")");
    MinisignKey key;
    copy_into(key.key_id, std::string_view(*bytes).substr(2, 8));
    copy_into(key.public_key, std::string_view(*bytes).substr(10, 32));
    return key;
}

Result<MinisignSignature> read_minisign_signature(std::string_view file_text) {
    const auto lines = lines_of(file_text);
    if (lines.size() < 4 || !lines[0].starts_with(kUntrusted) || !lines[2].starts_with(kTrusted)) {
        return fail("a signature file has four lines: the untrusted comment, the signature, the trusted comment "
                    "and the global signature");
    }
    // 74 bytes are 2 of algorithm tag, 8 of key id and 64 of signature.
    auto bytes = decode_line(lines[1], 74, "the signature line");
    if (!bytes) return fail(bytes.error());
    MinisignSignature sig;
    const std::string_view tag = std::string_view(*bytes).substr(0, 2);
    if (tag == "ED") {
        sig.prehashed = true;
    } else if (tag == "Ed") {
        sig.prehashed = false;
    } else {
        return fail("the signature's algorithm is neither \"ED\" nor \"Ed\"");
    }
    copy_into(sig.key_id, std::string_view(*bytes).substr(2, 8));
    copy_into(sig.signature, std::string_view(*bytes).substr(10, 64));
    // Blanks at either end stay, since the global signature covers these bytes: trimming them
    // would make check_signed fail.
    sig.trusted_comment = std::string(lines[2].substr(kTrusted.size()));
    auto global = decode_line(lines[3], 64, "the global signature line");
    if (!global) return fail(global.error());
    copy_into(sig.global_signature, *global);
    return sig;
}

namespace {

// Runs before the signature checks so that a signature by another key is reported with both ids,
// not as a mismatch of bytes.
Status check_key_id(const MinisignKey& key, const MinisignSignature& signature) {
    if (key.key_id != signature.key_id) {
        return fail("the signature was made with key " + key_id_text(signature.key_id) + ", not with key " +
                    key_id_text(key.key_id));
    }
    return {};
}

// The message is the data itself for a legacy signature and the 64-byte digest for a prehashed
// one; the caller picks. Both signatures must verify with the same key.
Status check_signed(const MinisignKey& key, const MinisignSignature& signature, const unsigned char* message,
                    std::size_t size) {
    if (crypto_sign_verify_detached(signature.signature.data(), message, size, key.public_key.data()) != 0) {
        return fail("the file's signature does not match its bytes");
    }
    // The signed message is the 64 signature bytes followed directly by the comment, so a changed
    // comment fails here even when the file still matches.
    std::string global(signature.signature.begin(), signature.signature.end());
    global += signature.trusted_comment;
    if (crypto_sign_verify_detached(signature.global_signature.data(),
                                    reinterpret_cast<const unsigned char*>(global.data()), global.size(),
                                    key.public_key.data()) != 0) {
        return fail("the global signature does not match the signature and its trusted comment");
    }
    return {};
}

}  // namespace

Status verify_minisign(const MinisignKey& key, const MinisignSignature& signature, std::string_view data) {
    if (sodium_init() < 0) return fail("libsodium does not start");
    if (auto same = check_key_id(key, signature); !same) return same;
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    if (!signature.prehashed) return check_signed(key, signature, bytes, data.size());
    std::array<std::uint8_t, 64> digest{};
    // Without a key and with 64 bytes of output this is plain BLAKE2b-512, the digest that
    // verify_minisign_digest expects from its caller.
    crypto_generichash(digest.data(), digest.size(), bytes, data.size(), nullptr, 0);
    return check_signed(key, signature, digest.data(), digest.size());
}

Status verify_minisign_digest(const MinisignKey& key, const MinisignSignature& signature,
                              const std::array<std::uint8_t, 64>& digest) {
    if (sodium_init() < 0) return fail("libsodium does not start");
    if (!signature.prehashed) return fail("a legacy signature covers the file itself, not its digest");
    if (auto same = check_key_id(key, signature); !same) return same;
    return check_signed(key, signature, digest.data(), digest.size());
}

}  // namespace vop::shell
