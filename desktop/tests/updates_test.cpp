// Updates: update-status and verify-update as builds with other settings would run them, and
// update_check / update_install against a feed on 127.0.0.1.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>

#include "main/dispatcher.hpp"
#include "main/modes.hpp"
#include "main/updates.hpp"
#include "shell/update_settings.hpp"
#include "support/local_server.hpp"
#include "support/signing.hpp"

namespace vop::desktop {
namespace {

using testing::TempFolder;

// Checks the updater from both ends: what a build says about itself, which signatures it accepts,
// and what it does with a release offered by a feed. The update settings are one process-wide
// value, so a test swaps them through a scoped object and calls the program's code in the same
// process. Signatures are made during the tests with freshly generated keys, and those tests are
// skipped where minisign is absent. In the feed tests a check leaves its result in the fixture's
// shared state and the install then uses it up, so the order of those calls matters.
constexpr const char* kNoKey =
    "this build carries no update key, so it does not update itself; newer versions are on the release page";

// Another build's settings for the test's lifetime.
class BuildAs {
public:
    // The old settings are copied into saved_ before the body replaces them. Objects of this class
    // may nest: each saves what the one outside it had set.
    BuildAs(std::string config, std::string kind) : saved_(shell::update_build()) {
        shell::replace_update_build({std::move(config), std::move(kind)});
    }
    // Nested objects have to end in reverse order of creation, which scopes ensure. Ended in
    // another order, an outer build's settings would come back after the test.
    ~BuildAs() { shell::replace_update_build(saved_); }

private:
    shell::UpdateBuild saved_;
};

struct Ran {
    int status;
    std::string out, err;
};

// Runs a mode inside the test process with an empty standard input, so the settings put in place
// by BuildAs apply to it. An executable started on its own would not see them.
Ran run(std::vector<std::string> args) {
    std::istringstream in;
    std::ostringstream out, err;
    const int status = run_desktop(args, in, out, err);
    return {status, out.str(), err.str()};
}

TEST(UpdateStatus, ThePlainExecutableCarriesNoKey) {
    // Starts the real executable, which BuildAs cannot reach, so this shows the settings it was
    // built with. HOME names a folder that should not exist, so the answer must not depend on one.
    auto ran = testing::run_program({testing::desktop_exe(), "update-status"}, {{"HOME", "/nonexistent"}});
    EXPECT_EQ(ran.status, 0);
    EXPECT_EQ(ran.out, std::string(R"({"installed_by":null,"updates_itself":false,"why_not":")") + kNoKey + "\"}\n");
}

TEST(UpdateStatus, KeyThenInstallerKind) {
    const std::string key = "dW50cnVzdGVkIGNvbW1lbnQ=";
    // The key is judged before the installer kind: the second row has a kind but a key of white
    // space only, and still gets the no-key reason. An empty kind is printed as null, any other as
    // given.
    const struct {
        std::string key, kind, line;
    } cases[] = {
        {"", "", std::string(R"({"installed_by":null,"updates_itself":false,"why_not":")") + kNoKey + "\"}\n"},
        {" \t\n", "appimage",
         std::string(R"({"installed_by":"appimage","updates_itself":false,"why_not":")") + kNoKey + "\"}\n"},
        {key, "",
         R"({"installed_by":null,"updates_itself":false,"why_not":"this copy was not installed by its own installer (it was built from source, or unpacked by a package manager), so it is updated the way it came"})"
         "\n"},
        {key, "appimage", "{\"installed_by\":\"appimage\",\"updates_itself\":true,\"why_not\":null}\n"},
    };
    for (const auto& c : cases) {
        BuildAs build(testing::config_with("0.1.3", "https://u.example/caldra-desktop/latest.json", c.key), c.kind);
        // The extra argument must change neither the status nor the line printed.
        auto ran = run({"update-status", "ignored"});
        EXPECT_EQ(ran.status, 0);
        EXPECT_EQ(ran.out, c.line) << c.kind;
    }
}

class VerifyUpdate : public ::testing::Test {
protected:
    void SetUp() override {
        // The skip returns from SetUp at once and gtest then leaves out the test body, so no test
        // runs without a key and a file to sign.
        if (!testing::have_minisign()) GTEST_SKIP() << "minisign is not installed: run scripts/setup";
        key = testing::make_update_key(folder);
        testing::write_file(folder.file("f"), "the new program\n");
    }
    // Signs f with `comment`, writes the base64 SIG file and runs the mode.
    Ran verify(const std::string& comment, const std::string& version, bool legacy = false) {
        // Signs afresh on each call and overwrites f.sig, so one case leaves nothing behind for
        // the next.
        testing::write_file(folder.file("f.sig"), testing::sign_file(folder, folder.file("f"), comment, "key", legacy));
        // The settings last until the function returns, which is after run has finished. The empty
        // kind shows that verifying does not need a copy that can update itself.
        BuildAs build(testing::config_with("0.1.3", "https://u.example/caldra-desktop/latest.json", key), "");
        return run({"verify-update", folder.file("f"), folder.file("f.sig"), version});
    }
    TempFolder folder;
    std::string key;
};

TEST_F(VerifyUpdate, SignedVersionsMatchLessTheirLeadingVs) {
    const std::string f = folder.file("f");
    // The v is dropped for the comparison only; the message repeats the version as it was typed.
    auto ok = verify("timestamp:1\tfile:f\tversion:1.2.0", "v1.2.0");
    EXPECT_EQ(ok.status, 0) << ok.err;
    EXPECT_EQ(ok.out, "verify-update: " + f + " is signed with this build's update key, for version v1.2.0\n");
    // Every leading v goes, not just one: vv1.2.0 in the signature matches 1.2.0. The last
    // argument asks sign_file for a legacy signature, which must verify too.
    auto legacy = verify("timestamp:1\tfile:f\tversion:vv1.2.0", "1.2.0", true);
    EXPECT_EQ(legacy.status, 0) << legacy.err;

    // The comment is split at tabs. With a space instead, "file:f version:1.2.0" is one field and
    // names no version. Of two version fields the first counts, so 1 is compared with 2 and
    // refused. An empty version field is still a version, reported as a mismatch and not as
    // missing.
    const struct {
        const char* comment;
        const char* version;
        const char* err;
    } refused[] = {
        {"timestamp:1\tfile:f\tversion:1.2.0", "1.2.1", "verify-update failed: the signature is for version 1.2.0, not 1.2.1\n"},
        {"timestamp:1\tfile:f version:1.2.0", "1.2.0",
         "verify-update failed: the signature does not name the version it was signed for\n"},
        {"timestamp:1\tfile:f", "1.2.0", "verify-update failed: the signature does not name the version it was signed for\n"},
        {"version:1\tversion:2", "2", "verify-update failed: the signature is for version 1, not 2\n"},
        {"a\tversion:", "x", "verify-update failed: the signature is for version , not x\n"},
    };
    for (const auto& c : refused) {
        auto ran = verify(c.comment, c.version);
        EXPECT_EQ(ran.status, 1);
        EXPECT_EQ(ran.err, c.err) << c.comment;
    }
    // Without its leading vs, "vvv" is empty and so equals the empty version in the signature.
    EXPECT_EQ(verify("a\tversion:", "vvv").status, 0);
}

TEST_F(VerifyUpdate, ABrokenFileSignatureOrKeyIsRefused) {
    const std::string f = folder.file("f"), sig = folder.file("f.sig");
    testing::write_file(sig, testing::sign_file(folder, f, "version:1.2.0"));
    BuildAs build(testing::config_with("0.1.3", "https://u.example/caldra-desktop/latest.json", key), "");

    // The signature is sound but belongs to f, so only the bytes of g can make it fail.
    testing::write_file(folder.file("g"), "another program\n");
    auto changed = run({"verify-update", folder.file("g"), sig, "1.2.0"});
    EXPECT_EQ(changed.err,
              "verify-update failed: the signature does not verify with this build's key: the file's signature does "
              "not match its bytes\n");

    // A trusted comment changed after signing breaks the global signature.
    std::string file = testing::read_file(f + ".minisig");
    // "version:1.2.0" is 13 characters long. Only the trusted comment changes, so the file's own
    // signature still matches and the global one has to catch it. The version asked for is the
    // changed one, so a plain version mismatch cannot hide the result.
    file.replace(file.find("version:1.2.0"), 13, "version:9.9.9");
    testing::write_file(sig, testing::base64(file));
    EXPECT_EQ(run({"verify-update", f, sig, "9.9.9"}).err,
              "verify-update failed: the signature does not verify with this build's key: the global signature does "
              "not match the signature and its trusted comment\n");

    // Another key's signature.
    testing::make_update_key(folder, "other");
    // Signed with the second key while the build still carries the first. That key is made anew in
    // each run, so only the start of the message can be compared.
    testing::write_file(sig, testing::sign_file(folder, f, "version:1.2.0", "other"));
    auto other = run({"verify-update", f, sig, "1.2.0"});
    EXPECT_EQ(other.status, 1);
    EXPECT_TRUE(other.err.starts_with("verify-update failed: the signature does not verify with this build's key: "
                                      "the signature was made with key "))
        << other.err;

    // From here the signature file fails one stage later each time: not base64, then base64 of
    // bytes that are not UTF-8, then text that is not a signature.
    testing::write_file(sig, "not base64!");
    EXPECT_TRUE(run({"verify-update", f, sig, "1.2.0"}).err.starts_with("verify-update failed: the signature is not base64: "));
    testing::write_file(sig, testing::base64("\xff\xfe"));
    EXPECT_EQ(run({"verify-update", f, sig, "1.2.0"}).err, "verify-update failed: the signature is not text\n");
    testing::write_file(sig, testing::base64("just text\n"));
    EXPECT_TRUE(run({"verify-update", f, sig, "1.2.0"}).err.starts_with("verify-update failed: the signature does not read: "));
    // The signature file still holds the unreadable text from the step before, so this also shows
    // that a missing program file is reported first.
    EXPECT_EQ(run({"verify-update", folder.file("absent"), sig, "1"}).err,
              "verify-update failed: " + folder.file("absent") + ": No such file or directory\n");
}

TEST(VerifyUpdateOrder, AMissingFileComesBeforeAMissingKey) {
    TempFolder folder;
    testing::write_file(folder.file("f"), "x");
    BuildAs build(testing::config_with("0.1.3", "https://u.example/caldra-desktop/latest.json", "  "), "");
    EXPECT_EQ(run({"verify-update", folder.file("absent"), folder.file("f"), "1"}).err,
              "verify-update failed: " + folder.file("absent") + ": No such file or directory\n");
    // The file f, holding "x", stands in as its own signature and would not read as one. The
    // missing key is reported instead, so the key is looked at before the signature. A key of two
    // spaces counts as none.
    EXPECT_EQ(run({"verify-update", folder.file("f"), folder.file("f"), "1"}).err,
              "verify-update failed: this build carries no update key\n");
    // Set on top of the first build and undone before it. A key that is present but malformed gets
    // its own message, again ahead of the bad signature.
    BuildAs broken(testing::config_with("0.1.3", "https://u.example/caldra-desktop/latest.json", "@@"), "");
    EXPECT_TRUE(run({"verify-update", folder.file("f"), folder.file("f"), "1"})
                    .err.starts_with("verify-update failed: the update key is not base64: "));
}

// An AppImage build with a test key and a feed on 127.0.0.1.
class Updating : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testing::have_minisign()) GTEST_SKIP() << "minisign is not installed: run scripts/setup";
        key = testing::make_update_key(folder);
        testing::write_file(folder.file("new"), "#!/bin/sh\necho 0.2.0\n");
        // The handler runs on a server thread while the test may be replacing the feed, so both
        // sides take feed_lock.
        local.server.Get("/caldra-desktop/latest.json", [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard<std::mutex> hold(feed_lock);
            res.set_content(feed, "application/json");
        });
        local.server.Get("/download/new", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(testing::read_file(folder.file("new")), "application/octet-stream");
        });
        local.start();
        // Made only here because the settings need the generated key and the address of the
        // running server.
        build.emplace(testing::config_with("0.1.3", local.base() + "/caldra-desktop/latest.json", key), "appimage");
        // This is the file APPIMAGE points to, the one an install replaces. Its short content lets
        // a test tell whether it was touched.
        testing::write_file(folder.file("app"), "old", 0755);
        ::setenv("APPIMAGE", folder.file("app").c_str(), 1);
        // Counts restarts instead of performing them. The hook holds a pointer to this fixture, so
        // TearDown has to remove it before the fixture is gone.
        replace_restart([this] { ++restarts; });
    }
    void TearDown() override {
        replace_restart(nullptr);
        ::unsetenv("APPIMAGE");
    }
    // Replaces the whole feed with one release for one platform. The signature is passed through
    // as given, so tests that never install can use "x".
    void announce(const std::string& version, const std::string& platform, const std::string& signature) {
        nlohmann::ordered_json manifest = {{"version", version}, {"pub_date", "2026-12-01T00:00:00Z"}, {"platforms", {}}};
        manifest["platforms"][platform] = {{"url", local.base() + "/download/new"}, {"signature", signature}};
        std::lock_guard<std::mutex> hold(feed_lock);
        feed = manifest.dump();
    }
    // Each call gets the same caldra, which is how an update found by a check is still there for a
    // later install. Failures come back in the text as an "error" member.
    std::string call(CommandBody body) { return body(caldra, CallArgs{"update", {Json(nullptr)}}).text; }

    TempFolder folder;
    std::string key;
    testing::LocalServer local;
    std::mutex feed_lock;
    std::string feed;
    std::optional<BuildAs> build;
    Caldra caldra;
    int restarts = 0;
};

TEST_F(Updating, ANewerSignedReleaseIsFoundAndPutInPlace) {
    // The platform has no "-appimage" ending here, while other tests use one; an AppImage build
    // must accept both.
    announce("0.2.0", "linux-x86_64", testing::sign_file(folder, folder.file("new"), "timestamp:1\tversion:0.2.0"));
    EXPECT_EQ(call(update_check_command), R"({"state":"available","version":"0.2.0","current":"0.1.3","notes":null})");
    // A later feed without this platform leaves the found update waiting.
    announce("0.2.0", "windows-x86_64", "x");
    EXPECT_EQ(call(update_check_command),
              R"({"state":"current","version":"0.1.3","note":"the newest release has no update for this platform"})");
    // Installs the release found by the first check, although the latest check answered "current".
    call(update_install_command);
    EXPECT_EQ(restarts, 1);
    EXPECT_EQ(testing::read_file(folder.file("app")), testing::read_file(folder.file("new")));
    struct stat info {};
    ASSERT_EQ(::stat(folder.file("app").c_str(), &info), 0);
    // The download carries no file mode, so the install has to see to it that the new program is
    // executable. The mask drops the file type bits and keeps the permissions.
    EXPECT_EQ(info.st_mode & 07777, 0755u);
    // The install used up the waiting update, so a second one has nothing to do.
    EXPECT_EQ(call(update_install_command), R"({"error":"no update is waiting: check for one first"})");
}

TEST_F(Updating, OnlyANewerVersionCounts) {
    // The same version, a lower one and a pre-release, which by semantic versioning comes before
    // its release: 0.1.3-rc.1 is older than 0.1.3.
    for (const char* version : {"0.1.3", "0.1.2", "0.1.3-rc.1"}) {
        announce(version, "linux-x86_64-appimage", "x");
        EXPECT_EQ(call(update_check_command), R"({"state":"current","version":"0.1.3"})") << version;
    }
    // A version that cannot be read is a failed check, not "current", so a broken feed does not
    // pass for an up-to-date program.
    announce("soon", "linux-x86_64-appimage", "x");
    EXPECT_TRUE(call(update_check_command).starts_with(R"({"error":"the update check did not answer: )"));
}

TEST_F(Updating, ASignatureForAnotherOrNoVersionIsRefused) {
    const struct {
        const char* comment;
        std::string error;
    } cases[] = {
        {"timestamp:1\tfile:new",
         R"({"error":"the update was not installed: The update signature does not specify the version it was signed for, which `requireSignedVersion` requires. Re-sign and re-publish this release, or disable `requireSignedVersion`."})"},
        {"version:0.3.0", R"({"error":"the update was not installed: the signature is for version 0.3.0, not 0.2.0"})"},
    };
    // The check still offers the release, since the version in the signature is judged only at
    // install. A signature for 0.3.0 is refused for 0.2.0 even though it is the newer one.
    for (const auto& c : cases) {
        announce("0.2.0", "linux-x86_64-appimage", testing::sign_file(folder, folder.file("new"), c.comment));
        ASSERT_TRUE(call(update_check_command).starts_with(R"({"state":"available")"));
        EXPECT_EQ(call(update_install_command), c.error);
        EXPECT_EQ(testing::read_file(folder.file("app")), "old");
        // A refused install also drops the waiting update, which is why each case begins with a
        // new check.
        EXPECT_EQ(call(update_install_command), R"({"error":"no update is waiting: check for one first"})");
    }
    EXPECT_EQ(restarts, 0);
}

TEST_F(Updating, AFeedThatIsNotThereDoesNotAnswer) {
    // Overrides the fixture's build for this test. Nothing is expected to listen on port 1, so the
    // connection fails at once.
    BuildAs away(testing::config_with("0.1.3", "http://127.0.0.1:1/caldra-desktop/latest.json", key), "appimage");
    EXPECT_EQ(call(update_check_command),
              R"({"error":"the update check did not answer: http://127.0.0.1:1/caldra-desktop/latest.json: connection failed"})");
    BuildAs plain(testing::config_with("0.1.3", "http://updates.example/caldra-desktop/latest.json", key), "appimage");
    EXPECT_EQ(call(update_check_command),
              R"({"error":"the update check did not answer: http://updates.example/caldra-desktop/latest.json: the update feed is reached only over https://"})");
}

}  // namespace
}  // namespace vop::desktop
