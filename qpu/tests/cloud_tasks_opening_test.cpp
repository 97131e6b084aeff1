/*
 * Opens cloud-tasks providers through open_provider_client() and checks which keys, settings and
 * error texts come out; no request is made. Credentials come from an in-memory store or from the
 * environment, depending on the entry's credential source, and settings come from the entry or,
 * where it has none, from variables. The fixture clears those variables around each test, since
 * the environment belongs to the whole process. Most cases compare one string, which is either
 * "open" or the exact error.
 */
#include "registry/open_provider.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "cloud_tasks/cloud_tasks_client.hpp"

namespace vop::qpu {
namespace {

// Keeps credentials in a map. A name that is not there gives a successful empty result, not an
// error, so the caller can tell "none kept" from "could not read"; put() replaces an earlier
// value.
class TasksStore final : public CredentialStore {
public:
    Result<std::optional<std::string>> get(const std::string& name) override {
        auto it = table.find(name);
        if (it == table.end()) return std::optional<std::string>{};
        return std::optional<std::string>(it->second);
    }
    Status put(const std::string& name, const std::string& c) override { table[name] = c; return {}; }
    Status remove(const std::string& name) override { table.erase(name); return {}; }
    std::map<std::string, std::string> table;
};

// Clears every variable the cloud-tasks opening reads, before and after each test.
class CloudTasksOpening : public ::testing::Test {
protected:
    void SetUp() override { clear(); }
    void TearDown() override { clear(); }
    static void clear() {
        for (const char* v : {"AWS_ACCESS_KEY_ID", "AWS_SECRET_ACCESS_KEY", "AWS_SESSION_TOKEN", "VOP_QPU_TASKS_REGION",
                              "VOP_QPU_TASKS_DEVICE", "VOP_QPU_TASKS_BUCKET", "VOP_QPU_TASKS_PREFIX", "VOP_QPU_TASKS_BASIS"})
            ::unsetenv(v);
    }
    // With `from_file` the credential is looked up in the store under the entry's name, so tests
    // fill table["braket"]. Without it the keys are expected in the AWS variables.
    static ProviderEntry entry(Json settings, bool from_file) {
        ProviderEntry e;
        e.name = "braket";
        e.kind = ProviderKind::CloudTasks;
        e.settings = std::move(settings);
        if (from_file) e.credential.kind = CredentialSource::Kind::File;
        return e;
    }
    static Json full_settings() {
        return Json::parse(R"({"region": "eu-north-1", "device": "arn:aws:braket:eu-north-1::device/qpu/x/y", "bucket": "my-results"})");
    }
    // Folds both outcomes into one string, so that a table row needs a single expected text.
    std::string opens(const ProviderEntry& e) {
        auto r = open_provider_client(e, store);
        return r ? "open" : r.error();
    }
    TasksStore store;
};

TEST_F(CloudTasksOpening, CredentialTexts) {
    struct Case {
        const char* credential;
        const char* want;
        std::vector<std::string> secrets;
    };
    const std::string shape = "configuration: cloud-tasks takes its credential as id:secret or id:secret:token";
    // Each key is taken out of texts on its own, so each is refused when too short for that.
    auto short_key = [](const std::string& key, int bytes) {
        return "configuration: the " + key +
               " in the credential for braket, kept in file (readable by you only; there is no keychain here), is " +
               std::to_string(bytes) + " bytes; a credential of at least 4 bytes is needed";
    };
    const std::string short_id = short_key("access key id", 2), short_secret = short_key("secret access key", 3),
                      short_token = short_key("session token", 3);
    // The text is split at the first two colons only, so "tok:more" stays one token, and an empty
    // third part means no token. An empty id or secret, or no colon at all, is a shape error;
    // after that each part must have at least 4 bytes. `secrets` starts with the whole text,
    // followed by its parts, so each can be removed from messages. The c_str() pointers stay valid
    // because the strings they come from live as long as the table.
    const Case cases[] = {
        {"akid:seck", "open", {"akid:seck", "akid", "seck"}},
        {"akid:seck:", "open", {"akid:seck:", "akid", "seck"}},
        {"akid:seck:tok:more", "open", {"akid:seck:tok:more", "akid", "seck", "tok:more"}},
        {":sec", shape.c_str(), {}},
        {"id::tok", shape.c_str(), {}},
        {"idsec", shape.c_str(), {}},
        {"id:seck", short_id.c_str(), {}},
        {"akid:sec", short_secret.c_str(), {}},
        {"akid:seck:tok", short_token.c_str(), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.credential);
        store.table["braket"] = c.credential;
        auto opened = open_provider_client(entry(full_settings(), true), store);
        EXPECT_EQ(opened ? "open" : opened.error(), c.want);
        if (opened) { EXPECT_EQ(opened.value().secrets, c.secrets); }
    }
}

TEST_F(CloudTasksOpening, KeysFromTheEnvironment) {
    EXPECT_EQ(opens(entry(full_settings(), false)),
              "configuration: cloud-tasks needs its keys: --credential-stdin, or AWS_ACCESS_KEY_ID and AWS_SECRET_ACCESS_KEY");
    ::setenv("AWS_ACCESS_KEY_ID", "AKID", 1);
    // With one key set the message names just the missing one, instead of listing both ways to
    // give the keys.
    EXPECT_EQ(opens(entry(full_settings(), false)), "configuration: AWS_SECRET_ACCESS_KEY is not set");
    ::setenv("AWS_SECRET_ACCESS_KEY", " secret ", 1);
    ::setenv("AWS_SESSION_TOKEN", "token", 1);
    auto opened = open_provider_client(entry(full_settings(), false), store);
    ASSERT_TRUE(opened) << opened.error();
    // The blanks around " secret " are trimmed, and the trimmed form is what gets listed. Unlike a
    // stored credential there is no joined text here, only the three parts.
    EXPECT_EQ(opened.value().secrets, (std::vector<std::string>{"AKID", "secret", "token"}));
    EXPECT_EQ(opened.value().kind, ProviderKind::CloudTasks);
    // A key too short to be taken out of texts, with the variable that holds it.
    for (const char* variable : {"AWS_ACCESS_KEY_ID", "AWS_SECRET_ACCESS_KEY", "AWS_SESSION_TOKEN"}) {
        // Copied into a string because the pointer from getenv may not survive the setenv that
        // follows. The three variables were set above, so it is not null. Putting the value back
        // leaves one short key at a time.
        const std::string kept = std::getenv(variable);
        ::setenv(variable, "k9x", 1);
        EXPECT_EQ(opens(entry(full_settings(), false)),
                  std::string("configuration: the credential for braket, kept in environment ($") + variable +
                      "), is 3 bytes; a credential of at least 4 bytes is needed");
        ::setenv(variable, kept.c_str(), 1);
    }
}

TEST_F(CloudTasksOpening, SettingsInOrder) {
    store.table["braket"] = "akid:seck";
    struct Case {
        const char* settings;
        std::string want;
    };
    // Rows add one setting at a time, which pins the order of the checks: region, device, bucket.
    // The fourth row has both a bad region and a bad bucket, and the region is reported. Basis
    // names are matched with their case, so "GPIZZ" is refused and "gpizz" opens.
    const Case cases[] = {
        {R"({})", "cloud-tasks needs the setting region (or VOP_QPU_TASKS_REGION)"},
        {R"({"region": "eu-north-1"})", "cloud-tasks needs the setting device, the device's ARN (or VOP_QPU_TASKS_DEVICE)"},
        {R"({"region": "eu-north-1", "device": "d"})",
         "cloud-tasks needs the setting bucket, your own results bucket (or VOP_QPU_TASKS_BUCKET)"},
        {R"({"region": "Nowhere", "device": "d", "bucket": "b..c"})",
         "configuration: \"Nowhere\" is not a region: it reads like us-east-1, in lower-case letters, digits and hyphens"},
        {R"({"region": "eu-north-1", "device": "d", "bucket": "my-results", "basis": "GPIZZ"})",
         "no basis \"GPIZZ\": rzsxxcz, prxcz, gpizz or prxrzxx"},
        {R"({"region": "eu-north-1", "device": "d", "bucket": "my-results", "basis": "gpizz", "prefix": "runs"})", "open"},
    };
    for (const auto& c : cases) EXPECT_EQ(opens(entry(Json::parse(c.settings), true)), c.want) << c.settings;

    // Uses the last row by its index, so a row added to the table must not move it. `client`
    // refers to an object owned by `opened` and is valid only as long as that is.
    auto opened = open_provider_client(entry(Json::parse(cases[5].settings), true), store);
    ASSERT_TRUE(opened);
    auto& client = dynamic_cast<CloudTasksClient&>(*opened.value().client);
    EXPECT_EQ(client.basis(), targets::NativeBasis::gpizz);
    EXPECT_EQ(client.prefix(), "runs");

    ::setenv("VOP_QPU_TASKS_REGION", "us-west-2", 1);
    ::setenv("VOP_QPU_TASKS_DEVICE", "d", 1);
    ::setenv("VOP_QPU_TASKS_BUCKET", "from-env", 1);
    // Nothing is set in the entry, so region, device and bucket all come from the variables. The
    // prefix has neither source and falls back on "vop-quantum".
    EXPECT_EQ(opens(entry(Json::object(), true)), "open");
    auto defaults = open_provider_client(entry(Json::object(), true), store);
    EXPECT_EQ(dynamic_cast<CloudTasksClient&>(*defaults.value().client).prefix(), "vop-quantum");
}

}  // namespace
}  // namespace vop::qpu
