/*
 * Checks how the page's content security policy is fitted to the scripts and styles it is served
 * with. extend_policy adds the script hashes and a style nonce to a policy, and put_nonce writes
 * that nonce into the page. The nonce in the policy and the one in the page have to agree, or the
 * browser refuses the style. The last test recomputes the hashes from the served files.
 */
#include "shell/page_policy.hpp"

#include <gtest/gtest.h>
#include <sodium.h>

#include <cctype>
#include <string>
#include <string_view>
#include <vector>

#include "shell/packed_assets.hpp"
#include "shell/assets.hpp"

namespace vop::shell {
namespace {

TEST(PagePolicy, HashesJoinScriptSrcAndTheNonceStyleSrc) {
    const std::string_view hashes[] = {"'sha256-W'", "'sha256-C'"};
    struct Case {
        const char* policy;
        const char* extended;
    };
    // In the last case script-src-elem is not mistaken for script-src, the double blank shrinks to
    // one, and the empty piece after the final semicolon disappears.
    const Case cases[] = {
        {"default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; "
         "connect-src 'self'; worker-src 'self' blob:",
         "default-src 'self'; script-src 'self' 'sha256-W' 'sha256-C'; style-src 'self' 'unsafe-inline' 'nonce-N'; "
         "img-src 'self' data:; connect-src 'self'; worker-src 'self' blob:"},
        // A directive without 'self' gets it first; a missing one is added.
        {"default-src 'none'; style-src 'unsafe-inline'", "default-src 'none'; style-src 'self' 'unsafe-inline' 'nonce-N'; "
                                                           "script-src 'self' 'sha256-W' 'sha256-C'"},
        {"script-src-elem 'none'; script-src  'self' ;", "script-src-elem 'none'; script-src 'self' 'sha256-W' 'sha256-C'; "
                                                         "style-src 'self' 'nonce-N'"},
    };
    for (const Case& c : cases) EXPECT_EQ(extend_policy(c.policy, hashes, "N"), c.extended) << c.policy;
}

TEST(PagePolicy, EveryPlaceholderTakesTheNonce) {
    EXPECT_EQ(put_nonce("<style nonce=\"__CALDRA_STYLE_NONCE__\"></style>__CALDRA_STYLE_NONCE__", "abc"),
              "<style nonce=\"abc\"></style>abc");
    EXPECT_EQ(put_nonce("no placeholder", "abc"), "no placeholder");
    // A nonce that holds the placeholder's text is not replaced again.
    EXPECT_EQ(put_nonce("__CALDRA_STYLE_NONCE__", "__CALDRA_STYLE_NONCE__x"), "__CALDRA_STYLE_NONCE__x");
}

TEST(PagePolicy, NoncesAreBase64OfSixteenRandomBytesAndDiffer) {
    const std::string a = fresh_style_nonce(), b = fresh_style_nonce();
    // Sixteen bytes make 24 base64 characters, the last two being padding.
    EXPECT_EQ(a.size(), 24u);
    EXPECT_NE(a, b);
    for (char ch : a) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(ch)) || ch == '+' || ch == '/' || ch == '=') << a;
}

TEST(PagePolicy, TheScriptHashesAreThoseOfTheServedWorkerThenPageScript) {
    const auto hashes = script_hash_sources();
    ASSERT_EQ(hashes.size(), 2u);
    const char* paths[] = {"/worker.js", "/caldra.js"};
    for (int i = 0; i < 2; ++i) {
        // The hash has to cover the exact bytes served, since a browser hashes what it receives.
        const std::string body = serve_asset(paths[i]).body;
        unsigned char digest[crypto_hash_sha256_BYTES];
        crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(body.data()), body.size());
        // The length macro already counts the terminating zero.
        char text[sodium_base64_ENCODED_LEN(sizeof digest, sodium_base64_VARIANT_ORIGINAL)];
        sodium_bin2base64(text, sizeof text, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
        EXPECT_EQ(hashes[i], "'sha256-" + std::string(text) + "'") << paths[i];
        // 8 characters for the opening quote and "sha256-", 44 for the base64 of 32 bytes, and 1
        // for the closing quote.
        EXPECT_EQ(hashes[i].size(), 53u);
    }
}

}  // namespace
}  // namespace vop::shell
