/*
 * Exercises credential files, the provider name rule, environment settings, the choice of
 * configuration directory and atomic writes, using actual files and variables. The file tests
 * share a fixture that makes a new temporary directory before each test and deletes it afterwards,
 * so they do not see each other's files. The two environment tests change variables of the whole
 * process. Refusals are mostly compared as whole strings, so rewording a message breaks these
 * tests.
 */
#include "registry/credentials.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sys/stat.h>

#include "registry/config_files.hpp"

namespace vop::qpu {
namespace {

namespace fs = std::filesystem;

class CredentialFiles : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "vop-cred-XXXXXX").string();
        // mkdtemp replaces the X's in place, so the name is copied to root only after the call has
        // succeeded.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
    }
    void TearDown() override { fs::remove_all(root); }
    fs::path root;
};

const std::string kRule = ": a provider's name is 1 to 63 of a-z, 0-9, '.', '_' and '-', starting with a letter or digit";

TEST_F(CredentialFiles, GetPutRemove) {
    FileCredentialStore store(root / "vop" / "rodavar-provider-credentials");
    // Two levels of the store's directory do not exist yet. Reading is still a success that holds
    // no value: absence and failure are told apart.
    auto none = store.get("sampler-main");
    ASSERT_TRUE(none) << none.error();
    EXPECT_FALSE(none.value());
    ASSERT_TRUE(store.put("sampler-main", "k9Zq"));
    EXPECT_EQ(store.get("sampler-main").value(), "k9Zq");
    struct stat st {};
    ASSERT_EQ(::stat((store.dir() / "sampler-main").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(store.dir().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // A credential comes back byte for byte, its line feed included, unlike an environment
    // setting, which is trimmed.
    ASSERT_TRUE(store.put("sampler-main", "line\n"));
    EXPECT_EQ(store.get("sampler-main").value(), "line\n");
    EXPECT_TRUE(store.remove("never-stored"));
    EXPECT_TRUE(store.remove("sampler-main"));
    EXPECT_FALSE(store.get("sampler-main").value());
}

// A credential too short to be taken out of texts is never kept; one an earlier build kept is
// still read (its use is refused where the provider is opened).
TEST_F(CredentialFiles, TooShortToRedactIsNotKept) {
    FileCredentialStore store(root);
    // Length is counted in bytes, not characters: the last case is one accented letter but two
    // bytes. Four bytes is the first length accepted, as the put of "k9xY" below shows.
    const std::pair<std::string, std::string> cases[] = {
        {"k9x", "the credential for lab is 3 bytes; a credential of at least 4 bytes is needed"},
        {"a", "the credential for lab is 1 byte; a credential of at least 4 bytes is needed"},
        {"", "the credential for lab is 0 bytes; a credential of at least 4 bytes is needed"},
        {"\xC3\xA9", "the credential for lab is 2 bytes; a credential of at least 4 bytes is needed"},
    };
    for (const auto& [credential, said] : cases) {
        auto put = store.put("lab", credential);
        ASSERT_FALSE(put) << credential;
        EXPECT_EQ(put.error(), said);
        EXPECT_FALSE(fs::exists(root / "lab"));
    }
    EXPECT_TRUE(store.put("lab", "k9xY"));
    { std::ofstream(root / "lab", std::ios::trunc) << "k9x"; }
    // Truncating the file kept the mode that put gave it, so get is not refused over permissions
    // here.
    EXPECT_EQ(store.get("lab").value(), "k9x");
}

TEST_F(CredentialFiles, FileOthersMayReadIsRefusedWithoutItsContent) {
    FileCredentialStore store(root);
    const auto path = root / "open-one";
    { std::ofstream(path) << "TOPSECRET-VALUE"; }
    ::chmod(path.c_str(), 0644);
    auto r = store.get("open-one");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), path.string() + ": a credential file is readable by you only: chmod 600 " + path.string());
    EXPECT_EQ(r.error().find("TOPSECRET"), std::string::npos);
    ::chmod(path.c_str(), 0600);
    EXPECT_EQ(store.get("open-one").value(), "TOPSECRET-VALUE");
    // The link's target has mode 0600 again and was just read, so only the link itself can cause
    // this refusal.
    fs::create_symlink(path, root / "linked");
    EXPECT_FALSE(store.get("linked"));
    fs::create_directory(root / "folder");
    auto dir = store.get("folder");
    ASSERT_FALSE(dir);
    EXPECT_EQ(dir.error().rfind((root / "folder").string() + ": ", 0), 0u);
    { std::ofstream(root / "bytes") << "\xff\xfe"; }
    ::chmod((root / "bytes").c_str(), 0600);
    // These two bytes are not valid UTF-8. The mode is 0600, so the refusal comes from the
    // content.
    EXPECT_FALSE(store.get("bytes"));
}

TEST_F(CredentialFiles, NameRule) {
    FileCredentialStore store(root);
    for (std::string good : {std::string("a"), std::string(63, 'b'), std::string("0day.key_2-b")})
        EXPECT_TRUE(store.get(good)) << good;
    for (std::string bad : {std::string(""), std::string(64, 'b'), std::string("Sampler"), std::string("samPler"),
                            std::string("-x"), std::string(".x"), std::string("a/b"), std::string("a b")}) {
        // A success is turned into an empty string, so a bad name that is accepted fails the
        // comparison too. The credential "x" is also too short, so put must check the name before
        // the length to give this message.
        for (auto r : {store.get(bad).ok() ? std::string() : store.get(bad).error(),
                       store.put(bad, "x").ok() ? std::string() : store.put(bad, "x").error(),
                       store.remove(bad).ok() ? std::string() : store.remove(bad).error()})
            EXPECT_EQ(r, "\"" + bad + "\"" + kRule) << bad;
    }
    EXPECT_EQ(check_provider_name("My-Key").error(), "\"My-Key\"" + kRule);
    EXPECT_FALSE(fs::exists(root / "a b"));
}

TEST(CredentialEnvironment, TrimsAndRefusesBlank) {
    ::setenv("VOP_TEST_SETTING", "  abc\n", 1);
    EXPECT_EQ(env_setting("VOP_TEST_SETTING").value(), "abc");
    ::setenv("VOP_TEST_SETTING", "\xE3\x80\x80" "k\xC2\xA0", 1);
    // Trimming covers Unicode spaces as well: an ideographic space before the k and a no-break
    // space after it.
    EXPECT_EQ(env_setting("VOP_TEST_SETTING").value(), "k");
    ::setenv("VOP_TEST_SETTING", "   ", 1);
    EXPECT_EQ(env_setting("VOP_TEST_SETTING").error(), "VOP_TEST_SETTING is not set");
    ::unsetenv("VOP_TEST_SETTING");
    EXPECT_EQ(env_setting("VOP_TEST_SETTING").error(), "VOP_TEST_SETTING is not set");
    // A missing third part is left out of the list, not added as an empty string.
    EXPECT_EQ(cloud_tasks_secrets({"id", "key", std::nullopt}), (std::vector<std::string>{"id", "key"}));
    EXPECT_EQ(cloud_tasks_secrets({"id", "key", "tok"}), (std::vector<std::string>{"id", "key", "tok"}));
}

TEST(ConfigDirectory, ChoosesInOrder) {
    const char* keep_xdg = std::getenv("XDG_CONFIG_HOME");
    const char* keep_home = std::getenv("HOME");
    // Copied now, because the setenv calls below may invalidate the pointers that getenv returned.
    std::string xdg = keep_xdg ? keep_xdg : "", home = keep_home ? keep_home : "";
    ::setenv("XDG_CONFIG_HOME", "relative/cfg", 1);
    EXPECT_EQ(config_dir(), fs::path("relative/cfg"));
    ::setenv("XDG_CONFIG_HOME", "", 1);
    ::setenv("HOME", "/h", 1);
    // An empty XDG_CONFIG_HOME counts as unset, so the choice falls to HOME. APPDATA is reached
    // only when neither gives a directory.
    EXPECT_EQ(config_dir(), fs::path("/h/.config"));
    ::unsetenv("HOME");
    ::unsetenv("APPDATA");
    EXPECT_EQ(config_dir(), std::nullopt);
    ::setenv("APPDATA", "C:/app", 1);
    EXPECT_EQ(config_dir(), fs::path("C:/app"));
    ::unsetenv("APPDATA");
    ::setenv("XDG_CONFIG_HOME", xdg.c_str(), 1);
    ::setenv("HOME", home.c_str(), 1);
}

TEST_F(CredentialFiles, AtomicWriteReplacesAndNamesItsTemporary) {
    auto target = root / "deep" / "ledger" / "job.json";
    ASSERT_TRUE(write_file_atomically(target, "one"));
    ASSERT_TRUE(write_file_atomically(target, "two"));
    std::ifstream in(target);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text, "two");
    EXPECT_FALSE(fs::exists(root / "deep" / "ledger" / ("job.tmp-" + std::to_string(::getpid()))));
    // The parent of this path is a regular file, so no directory can be made there and the write
    // must report failure.
    auto blocked = write_file_atomically(target / "under-a-file", "x");
    EXPECT_FALSE(blocked);
}

}  // namespace
}  // namespace vop::qpu
