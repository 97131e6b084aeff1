/*
 * Turns an Ed25519 key into its text form; the hexadecimal entry point validates the bytes before
 * handing them to the encoder, which checks nothing itself.
 */
#include "receipt/did_key.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include "receipt/receipt.hpp"

namespace vop {

std::string did_key_text(std::span<const std::uint8_t, 32> key) {
    static constexpr char kAlphabet[] = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";
    // The leading byte is nonzero, so base58's special case for leading zero bytes never arises.
    std::array<std::uint8_t, 34> bytes{0xED, 0x01};
    std::copy(key.begin(), key.end(), bytes.begin() + 2);
    // Base-58 digits, least significant first, built by multiplying in one byte at a time.
    std::vector<std::uint8_t> digits;
    for (std::uint8_t byte : bytes) {
        unsigned carry = byte;
        for (std::uint8_t& d : digits) {
            carry += 256u * d;
            d = static_cast<std::uint8_t>(carry % 58);
            carry /= 58;
        }
        // Leftover carry becomes new top digits: 0xED gives 5, 4, then 0x01 makes them 5, 2, 18.
        for (; carry > 0; carry /= 58) digits.push_back(static_cast<std::uint8_t>(carry % 58));
    }
    std::string text = "did:key:z";
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) text += kAlphabet[*it];
    return text;
}

std::optional<std::string> public_key_from_hex(std::string_view text) {
    const auto bytes = lower_hex_decode(text, 32);
    if (!bytes) return std::nullopt;
    // This view borrows from bytes and needs all 32 of them present.
    const std::span<const std::uint8_t, 32> key(bytes->data(), 32);
    if (!ed25519_point_decodes(key)) return std::nullopt;
    return did_key_text(key);
}

}  // namespace vop
