/*
 * Compares what is served for a path with the page files on disk. The page itself differs from its
 * file, because it goes out with a nonce that is new on each load, so the tests read that nonce
 * from the policy header and build the expected page and policy from it. The other tests hold the
 * packed table to its order and sizes, unknown paths to an empty 404, and the page to having no
 * inline scripts.
 */
#include "shell/assets.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "shell/app_config.hpp"
#include "shell/packed_assets.hpp"
#include "shell/page_policy.hpp"

namespace vop::shell {
namespace {

// A file that cannot be opened gives an empty string, so callers must reject an empty result
// before comparing with it.
std::string page_file(const std::string& name) {
    std::ifstream in(std::string(VOP_PAGE_DIR) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The name must match exactly, case included. The pointer leads into the asset and is valid only
// as long as the asset lives.
const std::string* header(const ServedAsset& asset, const std::string& name) {
    for (const auto& [key, value] : asset.headers)
        if (key == name) return &value;
    return nullptr;
}

// The nonce the policy of a served page names in its style-src.
std::string nonce_of(const ServedAsset& asset) {
    const std::string* csp = header(asset, "Content-Security-Policy");
    if (!csp) return {};
    std::smatch m;
    return std::regex_search(*csp, m, std::regex("'nonce-([A-Za-z0-9+/=]+)'")) ? m[1].str() : std::string();
}

TEST(ServeAsset, EachPackedFileComesBackWholeWithTheTypeOfItsExtension) {
    struct Case {
        const char* path;
        const char* file;
        const char* type;
    };
    // "/" and "/index.html" lead to the same file.
    const Case cases[] = {
        {"/index.html", "index.html", "text/html; charset=utf-8"},
        {"/", "index.html", "text/html; charset=utf-8"},
        {"/caldra.js", "caldra.js", "text/javascript; charset=utf-8"},
        {"/worker.js", "worker.js", "text/javascript; charset=utf-8"},
        {"/caldra.css", "caldra.css", "text/css; charset=utf-8"},
        {"/tokens.css", "tokens.css", "text/css; charset=utf-8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const ServedAsset asset = serve_asset(c.path);
        EXPECT_EQ(asset.status, 200);
        EXPECT_EQ(asset.content_type, c.type);
        std::string expected = page_file(c.file);
        ASSERT_FALSE(expected.empty());
        // The page goes out with its style nonce in place of the placeholder.
        if (std::string(c.file) == "index.html") expected = put_nonce(expected, nonce_of(asset));
        EXPECT_EQ(asset.body, expected);
    }
}

TEST(ServeAsset, TheTableHoldsTheFiveFilesCompressed) {
    const auto assets = packed_assets();
    ASSERT_EQ(assets.size(), 5u);
    const char* keys[] = {"/caldra.js", "/worker.js", "/caldra.css", "/index.html", "/tokens.css"};
    for (std::size_t i = 0; i < assets.size(); ++i) {
        // Compared by position, so the order of the table counts as well as its contents.
        EXPECT_EQ(assets[i].path, keys[i]);
        // A Brotli stream of text is never longer than the text by more than a few bytes.
        EXPECT_LE(assets[i].size, assets[i].plain_size + 8);
    }
}

TEST(ServeAsset, HtmlGoesOutUnderThePolicyAndNothingElseCarriesIt) {
    const auto policy = content_security_policy();
    ASSERT_TRUE(policy) << policy.error();
    const ServedAsset page = serve_asset("/index.html");
    const std::string* csp = header(page, "Content-Security-Policy");
    ASSERT_NE(csp, nullptr);
    const std::string nonce = nonce_of(page);
    // 16 bytes in base64 take six groups of four characters, 24 with the padding.
    EXPECT_EQ(nonce.size(), 24u);
    // The nonce cannot be known beforehand, so the expected policy is built with the one the page
    // was served with.
    EXPECT_EQ(*csp, extend_policy(policy.value(), script_hash_sources(), nonce));
    EXPECT_EQ(page.body.find(style_nonce_placeholder), std::string::npos);
    // A fresh nonce on every load.
    EXPECT_NE(nonce_of(serve_asset("/index.html")), nonce);
    for (const char* path : {"/caldra.js", "/caldra.css", "/tokens.css", "/worker.js"})
        EXPECT_EQ(header(serve_asset(path), "Content-Security-Policy"), nullptr) << path;
}

TEST(ServeAsset, PathsOutsideTheTableAreMissing) {
    // Paths match as whole strings: no change of case, no cutting off of a query, no resolving of
    // dots or double slashes. Even "" is not "/".
    for (const char* path : {"", "/missing.js", "/index.htm", "index.html", "/INDEX.HTML", "/index.html/",
                             "/../index.html", "//index.html", "/caldra.js?x=1", "/dist/index.html"}) {
        SCOPED_TRACE(path);
        const ServedAsset asset = serve_asset(path);
        EXPECT_EQ(asset.status, 404);
        EXPECT_TRUE(asset.body.empty());
        EXPECT_TRUE(asset.headers.empty());
    }
}

TEST(ServeAsset, ThePlaceholderPageHasNoInlineScript) {
    const std::string page = serve_asset("/index.html").body;
    // `tag` runs from "<script" up to the closing bracket, without it.
    for (std::size_t at = page.find("<script"); at != std::string::npos; at = page.find("<script", at + 1)) {
        const std::string tag = page.substr(at, page.find('>', at) - at);
        EXPECT_NE(tag.find(" src="), std::string::npos) << tag;
        // "</script>" has 9 characters and must follow the bracket at once, so even a space
        // between the tags would fail.
        EXPECT_EQ(page.compare(page.find('>', at) + 1, 9, "</script>"), 0) << "a script element carries text";
    }
    // Finds a lower-case attribute beginning with "on" after white space inside a tag, as in <img
    // onerror=.
    EXPECT_FALSE(std::regex_search(page, std::regex(R"(<[^>]*\son[a-z]+=)"))) << "an inline event handler";
}

}  // namespace
}  // namespace vop::shell
