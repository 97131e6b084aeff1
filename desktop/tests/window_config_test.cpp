/*
 * Pins the application's configuration in two ways: as raw text, and as the values that
 * window_settings and content_security_policy return. The text tests take app_config_text, check
 * its bytes and parse it as ordered_json, which keeps members in the order they were written, so
 * order can be compared too. The other two tests call the readers, which give a value or an error.
 * An edit to the configuration therefore has to be matched here.
 */
#include "shell/app_config.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace vop::shell {
namespace {

using Json = nlohmann::ordered_json;

// ordered_json iterates in insertion order, so comparing this list with an expected one fails on a
// moved, missing or additional member alike.
std::vector<std::string> keys(const Json& object) {
    std::vector<std::string> names;
    for (auto it = object.begin(); it != object.end(); ++it) names.push_back(it.key());
    return names;
}

TEST(AppConfig, TheTextIsStoredWholeWithCrlfAndTwoSpaceIndentation) {
    const std::string text(app_config_text());
    ASSERT_FALSE(text.empty());
    // The test on `at > 0` comes first so that a line feed at the very start fails the assertion
    // instead of reading before the text.
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
        ASSERT_TRUE(at > 0 && text[at - 1] == '\r') << "a line feed without carriage return at " << at;
    EXPECT_EQ(text.find('\t'), std::string::npos);
    EXPECT_EQ(text.substr(0, 5), "{\r\n  ");
    // The third argument turns exceptions off: bad JSON gives a discarded value, which the next
    // assertion reports.
    const Json config = Json::parse(text, nullptr, false);
    ASSERT_FALSE(config.is_discarded());
    // Written back with two-space indentation and CRLF, the text is what was parsed.
    std::string again = config.dump(2);
    std::string crlf;
    // dump writes bare line feeds between lines, escapes those inside strings and ends without
    // one. So each line feed can be widened to CRLF, and the final CRLF is added in the
    // comparison.
    for (char c : again) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_EQ(crlf + "\r\n", text);
}

TEST(AppConfig, MembersInTheirOrderWithTheVersionAndTheUpdaterSettings) {
    const Json config = Json::parse(app_config_text());
    EXPECT_EQ(keys(config), (std::vector<std::string>{"$schema", "productName", "version", "identifier", "build",
                                                       "app", "bundle", "plugins"}));
    EXPECT_EQ(config["productName"], "Caldra");
    EXPECT_EQ(config["version"], "0.1.3");
    EXPECT_EQ(config["build"]["frontendDist"], "../caldra/dist");
    const Json& updater = config["plugins"]["updater"];
    EXPECT_EQ(keys(updater), (std::vector<std::string>{"endpoints", "pubkey", "requireSignedVersion", "windows"}));
    ASSERT_EQ(updater["endpoints"].size(), 1u);
    const std::string endpoint = updater["endpoints"][0];
    EXPECT_EQ(endpoint.rfind("https://", 0), 0u) << endpoint;
    EXPECT_TRUE(endpoint.ends_with("/caldra-desktop/latest.json")) << endpoint;
    EXPECT_TRUE(updater["pubkey"].is_string());
    EXPECT_EQ(updater["requireSignedVersion"], true);
    EXPECT_EQ(updater["windows"]["installMode"], "passive");
    EXPECT_EQ(config["bundle"]["shortDescription"],
              "OpenQASM programs run on this computer or the quantum job service, every result named and signed");
    EXPECT_EQ(config["bundle"]["icon"].size(), 6u);
}

TEST(AppConfig, TheOneWindow) {
    const auto window = window_settings();
    ASSERT_TRUE(window) << window.error();
    EXPECT_EQ(window->label, "main");
    EXPECT_EQ(window->url, "index.html");
    EXPECT_EQ(window->title, "Caldra");
    EXPECT_EQ(window->width, 1440);
    EXPECT_EQ(window->height, 960);
    EXPECT_EQ(window->min_width, 720);
    EXPECT_EQ(window->min_height, 560);
    EXPECT_TRUE(window->resizable);
}

TEST(AppConfig, ThePolicyDirectivesInTheirOrder) {
    const auto policy = content_security_policy();
    ASSERT_TRUE(policy) << policy.error();
    const std::string& csp = policy.value();
    // rfind with position 0 matches at the start or not at all. This prefix is what holds
    // script-src to 'self' alone, and 'unsafe-inline' to style-src.
    EXPECT_EQ(csp.rfind("default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
                        "img-src 'self' data:; connect-src 'self'",
                        0),
              0u)
        << csp;
    EXPECT_TRUE(csp.ends_with("; worker-src 'self' blob:")) << csp;
    EXPECT_EQ(csp.find("unsafe-inline", csp.find("script-src")), csp.find("unsafe-inline"))
        << "inline scripts must stay refused";
}

}  // namespace
}  // namespace vop::shell
