/*
 * Holds the providers list to its rules: where it is found, what a document and an entry must look
 * like, and the exact text of answers and errors. The ListFile tests write a document to a
 * temporary path that VOP_RODAVAR_PROVIDERS names, then read it back through read_provider_list or
 * providers_list_answer. The entry tests skip the disk and give one parsed entry to
 * read_provider_entry. The environment belongs to the whole process, so a test that sets the
 * variable clears it again before the next one runs.
 */
#include "registry/provider_list.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "fake_programs.hpp"

namespace vop::qpu {
namespace {

// SetUp names a path in a fresh folder but creates no file there, so a test that never calls write
// sees a list that does not exist.
class ListFile : public ::testing::Test {
protected:
    void SetUp() override {
        path = (dir.path() / "providers.json").string();
        ::setenv("VOP_RODAVAR_PROVIDERS", path.c_str(), 1);
    }
    void TearDown() override { ::unsetenv("VOP_RODAVAR_PROVIDERS"); }
    void write(const std::string& text) { testing::write_text(path, text); }
    // Gives "read" on success and the error text otherwise, so one EXPECT_EQ covers both outcomes.
    // The document is written anew on each call, which lets one test walk through many of them.
    std::string fails(const std::string& text) {
        write(text);
        auto r = read_provider_list();
        return r ? "read" : r.error();
    }
    testing::TempFolder dir;
    std::string path;
};

// One entry in a list of version 1, read alone.
std::string entry_message(const std::string& entry) {
    auto r = read_provider_entry(Json::parse(entry));
    return r ? "ok" : r.error();
}

// A list that does not exist is not an error, and the answer still names the path where it was
// looked for.
TEST_F(ListFile, MissingFileIsAnEmptyList) {
    auto answer = providers_list_answer();
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(answer.value(), R"({"registry":")" + path + R"(","providers":[]})");
}

TEST(ProviderListPath, DefaultUnderTheConfigurationFolder) {
    testing::TempFolder config;
    const char* kept = std::getenv("XDG_CONFIG_HOME");
    // Copied before the setenv below, which may change or free the storage that getenv points
    // into.
    const std::string keep = kept ? kept : "";
    ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    ::setenv("VOP_RODAVAR_PROVIDERS", "", 1);
    // VOP_RODAVAR_PROVIDERS is set but empty here, and that counts as not set: the path falls back
    // to the configuration folder.
    const auto want = config.path() / "vop" / "rodavar-providers.json";
    EXPECT_EQ(provider_list_path().value(), want);
    EXPECT_EQ(providers_list_answer().value(), R"({"registry":")" + want.string() + R"(","providers":[]})");
    ::unsetenv("VOP_RODAVAR_PROVIDERS");
    ::setenv("XDG_CONFIG_HOME", keep.c_str(), 1);
}

// The version must be the integer 1: 1.0, "1", no version and a document that is not an object all
// get the same message. A missing providers member or an empty object in its place still reads as
// a list.
TEST_F(ListFile, DocumentShape) {
    const std::string version = path + ": a providers list of version 1";
    EXPECT_EQ(fails(R"({"version": 1.0})"), version);
    EXPECT_EQ(fails(R"({"version": "1"})"), version);
    EXPECT_EQ(fails(R"({})"), version);
    EXPECT_EQ(fails(R"([1])"), version);
    EXPECT_EQ(fails(R"({"version": 1})"), "read");
    EXPECT_EQ(fails(R"({"version": 1, "providers": {}})"), "read");
    // Only the start is compared, since the rest of the message is the JSON parser's own text.
    EXPECT_EQ(fails("{").rfind(path + ": not JSON: ", 0), 0u);
    EXPECT_EQ(fails(R"({"version": 1, "providers": [{"kind": "http"}]})"), path + ": an entry has a name");
    // The second lab has a kind that would be set aside, yet its name still counts: names are
    // unique over the used and the set-aside entries together.
    EXPECT_EQ(fails(R"({"version": 1, "providers": [{"name": "lab", "kind": "process", "command": ["x"]},
                                                    {"name": "lab", "kind": "lab-grid"}]})"),
              path + ": lab is listed twice");
    EXPECT_EQ(fails(R"({"version": 1, "providers": [{"name": "Lab", "kind": "http", "endpoint": "https://x"}]})"),
              path + ": \"Lab\": a provider's name is 1 to 63 of a-z, 0-9, '.', '_' and '-', starting with a letter or digit");
}

// An unknown kind does not fail the whole list. The entry moves to set_aside with a note, and the
// entries after it are still read and used.
TEST_F(ListFile, UnknownKindIsSetAsideWithANote) {
    write(R"({"version": 1, "providers": [{"name": "lab", "kind": "lab-grid"}, {"name": "p", "kind": "process", "command": [5, "bin", "-v"]}]})");
    auto list = read_provider_list().value();
    ASSERT_EQ(list.set_aside.size(), 1u);
    EXPECT_EQ(list.notes[0], "lab: its kind \"lab-grid\" is not one this build knows; it is left as it is, and not used here");
    ASSERT_EQ(list.entries.size(), 1u);
    // The command was [5, "bin", "-v"]: the member that is not a string is dropped and the strings
    // keep their order.
    EXPECT_EQ(list.entries[0].command, (std::vector<std::string>{"bin", "-v"}));
}

// Each case is one entry and the exact message it gives, with "ok" for an accepted one. Where an
// entry breaks two rules, the expected text also fixes which check speaks first.
TEST(ProviderEntries, Checks) {
    const std::string rule = ": a provider's name is 1 to 63 of a-z, 0-9, '.', '_' and '-', starting with a letter or digit";
    const std::string looks = " looks like a credential; a credential goes in the keychain (--credential-stdin) or an "
                              "environment variable (--credential-env), never in the list";
    // The two sides of the length limit: 63 letters pass and 64 are refused.
    const std::string n63(63, 'a'), n64(64, 'a');
    struct Case { std::string entry; std::string want; };
    // A setting is judged a credential by part of its name in either case, so monkey and AUTHOR
    // are refused along with apiKey, whatever their value. AUTHOR is reported although zone stands
    // before it, and the region useast although the bucket ab is too short as well. native-turns
    // accepts a closed set of settings, while http lets an unknown one through.
    const Case cases[] = {
        {R"({"name": "x"})", "x: its kind is one of sampler-v2, prx-circuits, native-turns, cloud-tasks, http, process"},
        {R"({"name": "x", "kind": 4})", "x: its kind is one of sampler-v2, prx-circuits, native-turns, cloud-tasks, http, process"},
        {R"({"name": ")" + n63 + R"(", "kind": "process", "command": ["p"]})", "ok"},
        {R"({"name": ")" + n64 + R"(", "kind": "process", "command": ["p"]})", "\"" + n64 + "\"" + rule},
        {R"({"name": ".x", "kind": "process", "command": ["p"]})", "\".x\"" + rule},
        {R"({"name": "x", "kind": "process", "command": ["p"], "credential": "env"})",
         "x: its credential is null, \"keychain\", \"file\" or {\"env\": NAME}"},
        {R"({"name": "x", "kind": "process", "command": ["p"], "credential": {"env": ""}})", "ok"},
        {R"({"name": "x", "kind": "process", "command": [""]})", "a process provider has a command: the program and its arguments"},
        {R"({"name": "x", "kind": "process", "command": "p"})", "a process provider has a command: the program and its arguments"},
        {R"({"name": "x", "kind": "http"})", "an http provider has an --endpoint"},
        {R"({"name": "x", "kind": "http", "endpoint": "ftp://x"})", "ftp://x: an endpoint starts with https:// or http://"},
        {R"({"name": "x", "kind": "sampler-v2", "endpoint": "ftp://x"})", "ftp://x: an endpoint starts with https:// or http://"},
        {R"({"name": "x", "kind": "cloud-tasks", "endpoint": "https://x", "settings": {"region": "us-east-1"}})",
         "cloud-tasks takes no --endpoint: it reaches the service's own hosts for the region and the bucket"},
        {R"({"name": "x", "kind": "cloud-tasks", "settings": {"region": 5}})", "the setting region is a name"},
        {R"({"name": "x", "kind": "cloud-tasks", "settings": {"bucket": "ab", "region": "useast"}})",
         "the setting region: \"useast\" is not a region: it reads like us-east-1, in lower-case letters, digits and hyphens"},
        {R"({"name": "x", "kind": "http", "endpoint": "https://x", "settings": {"apiKey": 1}})", "setting \"apiKey\"" + looks},
        {R"({"name": "x", "kind": "process", "command": ["p"], "settings": {"monkey": 1}})", "setting \"monkey\"" + looks},
        {R"({"name": "x", "kind": "sampler-v2", "settings": {"zone": 1, "AUTHOR": 1}})", "setting \"AUTHOR\"" + looks},
        {R"({"name": "x", "kind": "native-turns", "settings": {"qc": 1}})", "native-turns takes the settings backend, noise, not \"qc\""},
        {R"({"name": "x", "kind": "native-turns", "settings": {"region": 1}})", "native-turns takes the settings backend, noise, not \"region\""},
        {R"({"name": "x", "kind": "http", "endpoint": "https://x", "settings": {"anything": 1}})", "ok"},
    };
    for (const auto& c : cases) EXPECT_EQ(entry_message(c.entry), c.want) << c.entry;
}

TEST(ProviderEntries, RegionsAndBuckets) {
    for (const char* good : {"us-east-1", "eu-west-2"}) EXPECT_TRUE(check_region(good)) << good;
    // The last value has the right form but is 33 characters long, so its length is what fails it.
    for (std::string bad : {std::string("useast"), std::string("us--east"), std::string("US-EAST-1"), std::string("-us"),
                            std::string("us-"), std::string(30, 'a') + "-b1"})
        EXPECT_FALSE(check_region(bad)) << bad;
    for (const char* good : {"results.lab-7", "10.0.0.256", "abc"}) EXPECT_TRUE(check_bucket_name(good)) << good;
    for (const char* bad : {"ab", "a..b", "a.-b", "a-.b", "-ab", "ab-", "10.0.0.255", "Abc"}) EXPECT_FALSE(check_bucket_name(bad)) << bad;
    EXPECT_EQ(check_bucket_name("ab").error(),
              "\"ab\" is not a bucket's name: 3 to 63 of lower-case letters, digits, dots and hyphens, starting and ending "
              "with a letter or a digit, with no two dots together, and not an address");
}

// The answer is compared as text, so the order of members is part of the contract. Empty settings
// are left out, a missing credential becomes "none", and an environment credential shows the
// variable's name, not its value. http and process share one protocol name, while sampler-v2 gives
// its own.
TEST_F(ListFile, AnswerMembersInOrder) {
    write(R"({"version": 1, "providers": [
        {"name": "lab", "kind": "http", "endpoint": "https://lab/x", "credential": {"env": "LAB_TOKEN"}, "settings": {}},
        {"name": "local", "kind": "process", "command": ["prov", "-v"], "settings": {"mode": "fast"}},
        {"name": "cloud", "kind": "sampler-v2", "credential": "file"}]})");
    auto answer = providers_list_answer();
    ASSERT_TRUE(answer) << answer.error();
    // The delimiter J is needed because the expected text itself holds a parenthesis followed by a
    // quote, as in ($LAB_TOKEN)", which would end a plain raw string early.
    EXPECT_EQ(answer.value(),
              R"({"registry":")" + path + R"(","providers":[)"
              R"J({"name":"lab","kind":"http","endpoint":"https://lab/x","credential":"environment ($LAB_TOKEN)","protocol":"vop.rodavar.provider/1"},)J"
              R"J({"name":"local","kind":"process","command":["prov","-v"],"settings":{"mode":"fast"},"credential":"none","protocol":"vop.rodavar.provider/1"},)J"
              R"J({"name":"cloud","kind":"sampler-v2","credential":"file (readable by you only; there is no keychain here)","protocol":"sampler-v2"}]})J");
    // A list that cannot be read gives the reader's own error here too, not an empty answer.
    write(R"({"version": 2})");
    EXPECT_EQ(providers_list_answer().error(), path + ": a providers list of version 1");
}

}  // namespace
}  // namespace vop::qpu
