/*
 * Checks the base64 encoder and decoder against known texts, libsodium's output and malformed
 * input. The encoder writes padding and the standard alphabet; the decoder skips some whitespace
 * and does without padding, but refuses the URL-safe characters. The random rounds use a fixed
 * seed, so a failure repeats.
 */
#include "formats/base64.hpp"

#include <gtest/gtest.h>

#include <random>

#include <sodium.h>

namespace vop::formats {
namespace {

TEST(Base64, EncodeKnownTexts) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"", ""}, {"a", "YQ=="}, {"ab", "YWI="}, {"abc", "YWJj"}, {"Hi", "SGk="}, {"\xFF\xFE\xFD", "//79"}};
    for (const auto& [bytes, text] : cases) EXPECT_EQ(base64_encode(std::string(bytes.data(), bytes.size())), text);
}

// The oracle is libsodium's own encoder; our decoder must invert it.
TEST(Base64, RandomBytesAgainstSodiumAndBack) {
    // sodium_init gives 0 the first time, 1 when it has already run and -1 on failure.
    ASSERT_GE(sodium_init(), 0);
    std::mt19937_64 random(7);
    for (int round = 0; round < 200; ++round) {
        std::string bytes(random() % 300, '\0');
        for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
        std::string expected(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
        sodium_bin2base64(expected.data(), expected.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                          bytes.size(), sodium_base64_VARIANT_ORIGINAL);
        // The encoded length counts the closing NUL, which the string must not keep.
        expected.resize(expected.size() - 1);
        const std::string text = base64_encode(bytes);
        EXPECT_EQ(text, expected);
        // Each started group of three bytes takes four characters: 4 bytes give 4 * (6 / 3) = 8.
        EXPECT_EQ(text.size(), 4 * ((bytes.size() + 2) / 3));
        auto back = decode_program_base64(text);
        ASSERT_TRUE(back);
        EXPECT_EQ(back.value(), bytes);
    }
}

TEST(Base64, StrictDecoding) {
    struct Case {
        std::string_view text;
        std::string_view bytes;  // empty with a message
        std::string_view message;
    };
    // Positions count from zero, so the x in SGk=x is at 4. A lone last character holds six bits,
    // too few for a byte, which is why Q and the fifth character of SGkQQ are refused.
    const Case cases[] = {
        {"SGk=", "Hi", ""},
        {"SGk", "Hi", ""},
        {"SG\nk=", "Hi", ""},
        {" S\tG\rk\f=== ", "Hi", ""},
        {"SGl=", "Hi", ""},  // trailing bits that are not zero are dropped
        {"", "", ""},
        {"SGk=x", "", "base64 with data after its padding, at 4"},
        {"SG-p", "", "'-' at 2 is not base64"},
        {"SG_p", "", "'_' at 2 is not base64"},
        {"SG\vk", "", "'\\x0b' at 2 is not base64"},
        {"Q", "", "base64 that ends partway through a byte"},
        {"SGkQQ", "", "base64 that ends partway through a byte"},
    };
    for (const Case& c : cases) {
        auto decoded = decode_program_base64(c.text);
        // The message marks a failure case; empty bytes could not, since empty text decodes to
        // them.
        if (c.message.empty()) {
            ASSERT_TRUE(decoded) << c.text << ": " << decoded.error();
            EXPECT_EQ(decoded.value(), c.bytes) << c.text;
        } else {
            ASSERT_FALSE(decoded) << c.text;
            EXPECT_EQ(decoded.error(), c.message);
        }
    }
}

}  // namespace
}  // namespace vop::formats
