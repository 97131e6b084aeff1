/*
 * Checks the did:key text of Ed25519 public keys and the hex reader that produces it. did_key_text
 * is undone with a small base58 decoder written here, so prefix bytes and key bytes are compared
 * directly, while public_key_from_hex is tried with good, misshapen and undecodable keys.
 */
#include "receipt/did_key.hpp"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "receipt/receipt.hpp"

namespace {

// A character's position is its digit value: '1' is 0 and 'z' is 57.
const std::string kAlphabet = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";

// Reads base58 digits back into big-endian bytes.
std::vector<std::uint8_t> base58_bytes(const std::string& digits) {
    std::vector<std::uint8_t> bytes;  // little-endian while building
    for (char c : digits) {
        // Each digit multiplies the number so far by 58 and adds itself: "21" gives 1, then 1 * 58
        // + 0 = 58. Characters must come from the alphabet. Leading '1' digits yield no bytes,
        // which is harmless here because the encoded bytes start with 0xed.
        unsigned carry = static_cast<unsigned>(kAlphabet.find(c));
        for (auto& b : bytes) {
            carry += 58u * b;
            b = static_cast<std::uint8_t>(carry & 0xff);
            carry >>= 8;
        }
        for (; carry; carry >>= 8) bytes.push_back(static_cast<std::uint8_t>(carry & 0xff));
    }
    return {bytes.rbegin(), bytes.rend()};
}

TEST(DidKey, PrefixedBase58OfTheMulticodecKey) {
    std::mt19937 rng(5);
    std::vector<std::array<std::uint8_t, 32>> keys(3);
    keys[0].fill(0x00);
    keys[1].fill(0xff);
    for (auto& b : keys[2]) b = static_cast<std::uint8_t>(rng());
    for (const auto& key : keys) {
        const std::string text = vop::did_key_text(key);
        // Nine characters of "did:key:z" and 47 base58 digits for the 34 bytes.
        ASSERT_EQ(text.size(), 56u);
        EXPECT_EQ(text.substr(0, 12), "did:key:z6Mk");
        std::vector<std::uint8_t> expected(34);
        expected[0] = 0xed;
        expected[1] = 0x01;
        std::copy(key.begin(), key.end(), expected.begin() + 2);
        EXPECT_EQ(base58_bytes(text.substr(9)), expected);
    }
}

TEST(DidKey, KnownKey) {
    // RFC 8032's first test key.
    EXPECT_EQ(*vop::public_key_from_hex("d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a"),
              "did:key:z6MktwupdmLXVVqTzCw4i46r4uGyosGXRnR3XjN4Zq7oMMsw");
}

TEST(PublicKeyFromHex, OnlyDecodableLowerCaseKeys) {
    // Length must be exactly 64 and letters lower case, so one character less, one more, or a
    // single capital is refused.
    const std::string key = "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a";
    EXPECT_TRUE(vop::public_key_from_hex(key));
    EXPECT_FALSE(vop::public_key_from_hex(key.substr(1)));
    EXPECT_FALSE(vop::public_key_from_hex(key + "0"));
    std::string upper = key;
    upper[0] = 'D';
    EXPECT_FALSE(vop::public_key_from_hex(upper));
    EXPECT_FALSE(vop::public_key_from_hex(""));
    // y = 2 has no x on the curve; y = p is not a canonical encoding.
    EXPECT_FALSE(vop::public_key_from_hex("02" + std::string(62, '0')));
    EXPECT_FALSE(vop::public_key_from_hex("ed" + std::string(60, 'f') + "7f"));
    // Small order is for the verifier to refuse: the text is still given.
    EXPECT_TRUE(vop::public_key_from_hex(std::string(64, '0')));
    EXPECT_TRUE(vop::public_key_from_hex("01" + std::string(62, '0')));
}

}  // namespace
