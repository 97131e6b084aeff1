/*
 * Checks the BLAKE3 code against a known digest, the published vectors when they are present, and
 * itself: a message fed in pieces or through copied hashers must finish with the digest of the
 * whole message hashed at once.
 */
#include "receipt/digest.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <string>
#include <vector>

#include "test_support.hpp"

namespace {

std::string receipt_digest_hex(const vop::Digest32& d) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (auto b : d) {
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

TEST(Blake3, KnownDigestOfAbc) {
    EXPECT_EQ(receipt_digest_hex(vop::blake3(std::string_view("abc"))),
              "6437b3ac38465133ffb63b75273a8db548c558465d79db03fd359c6cd5bd9d85");
}

TEST(Blake3, OfficialVectorsFirst32Bytes) {
    auto path = vop_test::vectors_path("blake3/test_vectors.json");
    if (!path) GTEST_SKIP() << "test vectors not found beside the checkout (../shared/vectors)";
    std::ifstream in(*path);
    auto doc = nlohmann::json::parse(in);
    for (const auto& c : doc["cases"]) {
        std::size_t len = c["input_len"];
        std::vector<std::uint8_t> input(len);
        // The published vectors define their input as this repeating pattern: byte 250 is 250 and
        // byte 251 is 0 again.
        for (std::size_t i = 0; i < len; ++i) input[i] = static_cast<std::uint8_t>(i % 251);
        std::string expected = c["hash"];
        // The vector's hash holds extended output; 64 hex characters cover the default 32 bytes.
        EXPECT_EQ(receipt_digest_hex(vop::blake3(input)), expected.substr(0, 64)) << "input_len " << len;
    }
}

TEST(Blake3, IncrementalEqualsOneShot) {
    vop::Blake3 h;
    h.update(std::string_view("ab"));
    h.update_byte('c');
    EXPECT_EQ(h.finish(), vop::blake3(std::string_view("abc")));
}

}  // namespace

namespace {

// A copy carries only its stack's live entries: copies of prefixes whose stacks hold 1 to 12
// subtrees (and an empty one), each finished after a suffix, against one-shot digests.
TEST(Blake3, CopiesOfLongPrefixesFinishAsOneShot) {
    std::string text;
    // The letters repeat every 26 bytes, which does not divide the 1024-byte chunk, so
    // neighbouring chunks differ and a swapped subtree would show.
    for (std::size_t i = 0; text.size() < 4095 * 1024 + 700; ++i) text += static_cast<char>('a' + (i * 7919) % 26);
    // Complete chunks merge into subtrees by powers of two: 4095 = 2048 + 1024 + ... + 1 leaves
    // twelve on the stack once the last 700 bytes follow.
    for (std::size_t length : {std::size_t{0}, std::size_t{64}, std::size_t{1024}, std::size_t{3 * 1024 + 5},
                               std::size_t{2048 * 1024}, std::size_t{4095 * 1024}, std::size_t{4095 * 1024 + 700}}) {
        vop::Blake3 prefix;
        prefix.update(std::string_view(text).substr(0, length));
        vop::Blake3 assigned;
        // The target has already absorbed other text, so assignment has to replace its state
        // completely.
        assigned.update(std::string_view("something else entirely, to be overwritten"));
        assigned = prefix;
        vop::Blake3 constructed(prefix);
        // The 2000-byte suffix is longer than a chunk, so the copies must go on to complete chunks
        // and merge subtrees themselves.
        for (const std::string& suffix : {std::string(), std::string("tail"), std::string(2000, 'z')}) {
            // Copied afresh for each suffix, so that assigned and constructed still stand at the
            // bare prefix next time round.
            vop::Blake3 a = assigned;
            vop::Blake3 c(constructed);
            a.update(suffix);
            c.update(suffix);
            const auto whole = vop::blake3(std::string(text.substr(0, length)) + suffix);
            EXPECT_EQ(a.finish(), whole) << length << " " << suffix.size();
            EXPECT_EQ(c.finish(), whole) << length << " " << suffix.size();
        }
    }
}

}  // namespace
