/*
 * Runs open_provider_client on hand-built provider entries and checks whether a client comes back
 * or which error text does. An in-memory store stands in for kept credentials, and `opens` folds
 * both outcomes into one string so that a table can list them side by side. The cases cover which
 * endpoints may carry a credential, where a credential is looked for, how short it may be, and
 * what a process provider records. Some tests also set environment variables, which are shared by
 * the whole process, so they unset each one before the next case can see it.
 */
#include "registry/open_provider.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "fake_programs.hpp"
#include "open_provider/open_client.hpp"

namespace vop::qpu {
namespace {

// A store that answers from a table.
class TableStore final : public CredentialStore {
public:
    // A missing name is a successful result holding an empty optional, not an error. That lets the
    // tests tell "nothing is kept" apart from a store that failed.
    Result<std::optional<std::string>> get(const std::string& name) override {
        auto it = table.find(name);
        if (it == table.end()) return std::optional<std::string>{};
        return std::optional<std::string>(it->second);
    }
    Status put(const std::string& name, const std::string& c) override { table[name] = c; return {}; }
    Status remove(const std::string& name) override { table.erase(name); return {}; }
    std::map<std::string, std::string> table;
};

ProviderEntry http_entry(const std::string& endpoint, CredentialSource credential) {
    ProviderEntry e;
    e.name = "lab";
    e.kind = ProviderKind::Http;
    e.endpoint = endpoint;
    e.credential = credential;
    return e;
}

// Success becomes the word "open" and the client is dropped at once; a refusal becomes its full
// text, so the tables pin the exact wording.
std::string opens(const ProviderEntry& e, CredentialStore& store) {
    auto r = open_provider_client(e, store);
    return r ? "open" : r.error();
}

TEST(OpeningProviders, HttpEndpointsWithAndWithoutCredential) {
    TableStore store;
    store.table["lab"] = "lab-key-0001";
    const CredentialSource file{CredentialSource::Kind::File, ""};
    const std::string refused = ": a credential is sent only over https, or over http to this machine (localhost, 127.0.0.1, ::1)";
    struct Case { const char* endpoint; bool credential; std::string want; };
    const Case cases[] = {
        {"https://host/x", true, "open"},
        {"http://localhost:8080/x", true, "open"},
        {"http://LocalHost/x", true, "open"},
        {"http://127.3.4.5/x", true, "open"},
        {"http://[::1]:9000/x", true, "open"},
        {"http://10.0.0.5/x", true, std::string("configuration: http://10.0.0.5/x") + refused},
        {"http://user@localhost/x", true, std::string("configuration: http://user@localhost/x") + refused},
        {"http://2130706433/x", true, std::string("configuration: http://2130706433/x") + refused},
        {"http://0x7f.0.0.1/x", true, std::string("configuration: http://0x7f.0.0.1/x") + refused},
        {"http://127.0.0.256/x", true, std::string("configuration: http://127.0.0.256/x") + refused},
        {"http://10.0.0.5/x", false, "open"},
        {"ftp://x", false, "configuration: ftp://x: a provider's endpoint starts with https:// or http://"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(opens(http_entry(c.endpoint, c.credential ? file : CredentialSource{}), store), c.want) << c.endpoint;
    auto opened = open_provider_client(http_entry("https://host/x", file), store).value();
    EXPECT_EQ(opened.secrets, (std::vector<std::string>{"lab-key-0001"}));
    // 8589934592 is 8 × 2^30 bytes, 8 GiB, for an entry that states no size of its own.
    EXPECT_EQ(opened.job_bytes, 8589934592u);
}

TEST(OpeningProviders, CredentialSources) {
    TableStore empty;
    ProviderEntry sampler;
    sampler.name = "cloud";
    sampler.kind = ProviderKind::SamplerV2;
    sampler.credential.kind = CredentialSource::Kind::File;
    ::setenv("VOP_QPU_SAMPLER_API_KEY", "k", 1);
    // The variable is set here and still not used: an entry that names the file as its source is
    // not quietly served from the environment when the file gives nothing.
    EXPECT_EQ(opens(sampler, empty),
              "cloud's credential, kept in file (readable by you only; there is no keychain here), gives nothing: keep it "
              "again, or set what it names");
    ::unsetenv("VOP_QPU_SAMPLER_API_KEY");
    sampler.credential.kind = CredentialSource::Kind::None;
    EXPECT_EQ(opens(sampler, empty), "sampler-v2 needs its API key: --credential-stdin, or VOP_QPU_SAMPLER_API_KEY");
    sampler.credential.kind = CredentialSource::Kind::Keychain;
    EXPECT_EQ(opens(sampler, empty), "cloud's credential is in the keychain, which this system's build does not reach");
    // The store has nothing for this entry, so there is no credential to send. The rule against
    // plain http to another machine then does not apply, and the client opens with no secrets to
    // redact.
    auto http = http_entry("http://10.0.0.5/x", {CredentialSource::Kind::File, ""});
    auto opened = open_provider_client(http, empty);
    ASSERT_TRUE(opened) << opened.error();
    EXPECT_TRUE(opened.value().secrets.empty());
    ::setenv("VOP_TEST_BLANK_CREDENTIAL", "   ", 1);
    // Three spaces trim down to nothing, which counts as no credential at all. It is neither
    // refused as too short nor held against the http address.
    auto blank = open_provider_client(http_entry("http://10.0.0.5/x", {CredentialSource::Kind::Env, "VOP_TEST_BLANK_CREDENTIAL"}), empty);
    ::unsetenv("VOP_TEST_BLANK_CREDENTIAL");
    ASSERT_TRUE(blank) << blank.error();
    EXPECT_TRUE(blank.value().secrets.empty());
}

// A credential too short to be taken out of texts is refused wherever it comes from, with its
// provider, its place and its size, before anything is built; the credential is never quoted.
TEST(OpeningProviders, ACredentialTooShortToRedactIsRefusedWhereverItIsKept) {
    TableStore store;
    const CredentialSource file{CredentialSource::Kind::File, ""};
    const CredentialSource env{CredentialSource::Kind::Env, "VOP_TEST_SHORT_CREDENTIAL"};
    // These entries keep the default credential source, so the key is found through the variable
    // belonging to the provider's kind, and the error names that variable.
    auto kind_entry = [](ProviderKind kind) {
        ProviderEntry e;
        e.name = "cloud";
        e.kind = kind;
        return e;
    };
    ProviderEntry process;
    process.name = "local";
    process.kind = ProviderKind::Process;
    process.command = {"prov"};
    process.credential = file;
    const std::string rule = "; a credential of at least 4 bytes is needed";
    struct Case {
        ProviderEntry entry;
        const char* stored;    // in the store under the entry's name, when set
        const char* variable;  // set to `value`, when set
        const char* value;
        std::string want;
    };
    // The limit sits between "k9x" (3 bytes, refused) and "k9xY" (4 bytes, opens). The size is
    // taken after trimming: " k9x\n" is 5 bytes as set, yet it is reported as 3. A single byte
    // gets the singular wording.
    const Case cases[] = {
        {http_entry("https://host/x", file), "k9x", nullptr, nullptr,
         "the credential for lab, kept in file (readable by you only; there is no keychain here), is 3 bytes" + rule},
        {http_entry("https://host/x", file), "a", nullptr, nullptr,
         "the credential for lab, kept in file (readable by you only; there is no keychain here), is 1 byte" + rule},
        {http_entry("https://host/x", file), "k9xY", nullptr, nullptr, "open"},
        {http_entry("https://host/x", env), nullptr, "VOP_TEST_SHORT_CREDENTIAL", " k9x\n",
         "the credential for lab, kept in environment ($VOP_TEST_SHORT_CREDENTIAL), is 3 bytes" + rule},
        {process, "k9x", nullptr, nullptr,
         "the credential for local, kept in file (readable by you only; there is no keychain here), is 3 bytes" + rule},
        {kind_entry(ProviderKind::SamplerV2), nullptr, "VOP_QPU_SAMPLER_API_KEY", "k9x",
         "the credential for cloud, kept in environment ($VOP_QPU_SAMPLER_API_KEY), is 3 bytes" + rule},
        {kind_entry(ProviderKind::NativeTurns), nullptr, "VOP_QPU_TURNS_KEY", "k9x",
         "the credential for cloud, kept in environment ($VOP_QPU_TURNS_KEY), is 3 bytes" + rule},
        {kind_entry(ProviderKind::PrxCircuits), nullptr, "VOP_QPU_PRX_TOKEN", "k9x",
         "the credential for cloud, kept in environment ($VOP_QPU_PRX_TOKEN), is 3 bytes" + rule},
    };
    for (const auto& c : cases) {
        // Emptied for each row, so that a credential stored for an earlier "lab" entry cannot
        // answer for a later one.
        store.table.clear();
        if (c.stored) store.table[c.entry.name] = c.stored;
        if (c.variable) ::setenv(c.variable, c.value, 1);
        EXPECT_EQ(opens(c.entry, store), c.want);
        if (c.variable) ::unsetenv(c.variable);
    }
}

TEST(OpeningProviders, ProcessRecordAndProgram) {
    TableStore empty;
    ProviderEntry p;
    p.name = "local";
    p.kind = ProviderKind::Process;
    EXPECT_EQ(opens(p, empty), "configuration: a process provider names its program");
    p.command = {"prov", "-v"};
    auto opened = open_provider_client(p, empty).value();
    // Compared as text, so the order of the keys counts as well as their values. An absent
    // endpoint is written as null and absent settings as an empty object, not left out.
    EXPECT_EQ(opened.record, R"({"kind":"process","endpoint":null,"command":["prov","-v"],"settings":{},"credential":"none"})");
    EXPECT_EQ(opened.kind, ProviderKind::Process);
    // The cast to a reference throws if the client is of another class, which fails the test; the
    // locator is the command's words joined by a space.
    EXPECT_EQ(dynamic_cast<OpenClient&>(*opened.client).channel().locator(), "prov -v");
}

TEST(OpeningProviders, SettingOrEnvironment) {
    ProviderEntry e;
    e.settings = Json::parse(R"({"crn": "", "backend": 5})");
    ::setenv("VOP_TEST_BACKEND", "  b1 ", 1);
    // An empty string in the settings is still an answer and hides the variable. A value that is
    // not a string, such as 5, counts as not set, so the variable is read and trimmed from "  b1 "
    // to "b1"; with neither, the result is empty.
    EXPECT_EQ(setting_or_env(e, "crn", "VOP_TEST_BACKEND"), "");
    EXPECT_EQ(setting_or_env(e, "backend", "VOP_TEST_BACKEND"), "b1");
    ::unsetenv("VOP_TEST_BACKEND");
    EXPECT_EQ(setting_or_env(e, "backend", "VOP_TEST_BACKEND"), std::nullopt);
}

}  // namespace
}  // namespace vop::qpu
