/*
 * Tests which addresses count as the application's own, and where the page's data folder lies and
 * how it is made. The folder tests steer the code through XDG_DATA_HOME and HOME, which belong to
 * the whole process, so they set them through Environment, whose destructor restores them. One
 * test checks the chosen path alone; the other creates real folders under a temporary root and
 * removes that root at its end.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "shell/app_uri.hpp"
#include "shell/website_data.hpp"

namespace vop::shell {
namespace {

TEST(AppUri, OnlyTheAppHostOfTheCaldraScheme) {
    struct Case {
        const char* uri;
        bool app;
    };
    const Case cases[] = {
        {"caldra://app/", true},          {"caldra://app/index.html", true}, {"caldra://app/a/b?x#y", true},
        {"caldra://app", false},          {"caldra://apps/", false},         {"caldra://app.example/", false},
        {"caldra://app:80/", false},      {"caldra://user@app/", false},     {"caldra://other/index.html", false},
        {"https://app/", false},          {"http://127.0.0.1/", false},      {"about:blank", false},
        {"data:text/html,x", false},      {"file:///index.html", false},     {"", false},
        {" caldra://app/", false},
    };
    for (const Case& c : cases) EXPECT_EQ(is_app_uri(c.uri), c.app) << c.uri;
}

// Sets the variables for one case and puts the old values back.
class Environment {
public:
    // A value of nullopt removes the variable. The old value is saved on the first call for a name
    // only, so setting the same name again, as the folder test does, does not replace it with the
    // test's own value.
    void set(const char* name, std::optional<std::string> value) {
        if (!saved_.count(name)) {
            const char* old = std::getenv(name);
            // The value is copied at once, because the pointer from getenv may not survive the
            // setenv below.
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value) setenv(name, value->c_str(), 1);
        else unsetenv(name);
    }
    // Runs also when a failed ASSERT returns early from the test body, so later tests still see
    // the old variables.
    ~Environment() {
        for (const auto& [name, value] : saved_) {
            if (value) setenv(name.c_str(), value->c_str(), 1);
            else unsetenv(name.c_str());
        }
    }

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

// XDG_DATA_HOME counts when it is an absolute path, with or without a closing slash. Unset, empty
// or relative, it gives way to HOME plus .local/share. With "relative" and an empty HOME neither
// is usable, and an error is expected.
TEST(WebsiteData, TheFolderFollowsTheXdgRule) {
    struct Case {
        std::optional<std::string> xdg, home;
        const char* folder;  // null: refused
    };
    const Case cases[] = {
        {"/data", "/home/u", "/data/vop/caldra"},
        {"/data/", "/home/u", "/data/vop/caldra"},
        {std::nullopt, "/home/u", "/home/u/.local/share/vop/caldra"},
        {"", "/home/u", "/home/u/.local/share/vop/caldra"},
        {"relative/data", "/home/u", "/home/u/.local/share/vop/caldra"},
        {"/data", std::nullopt, "/data/vop/caldra"},
        {std::nullopt, std::nullopt, nullptr},
        {"relative", "", nullptr},
    };
    for (const Case& c : cases) {
        // Made anew for each case, so one case's variables are put back before the next are set.
        Environment env;
        env.set("XDG_DATA_HOME", c.xdg);
        env.set("HOME", c.home);
        const auto folder = website_data_folder();
        if (c.folder) {
            ASSERT_TRUE(folder) << folder.error();
            EXPECT_EQ(folder.value(), c.folder);
        } else {
            ASSERT_FALSE(folder);
            EXPECT_EQ(folder.error(), "no folder for the page's data: set XDG_DATA_HOME or HOME");
        }
    }
}

TEST(WebsiteData, NewFoldersAreTheUsersAloneAndAFileInTheWayIsNamed) {
    // The process id keeps runs at the same time apart; remove_all clears what an earlier process
    // with the same id may have left.
    const auto root = std::filesystem::temp_directory_path() / ("caldra-data-" + std::to_string(getpid()));
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    Environment env;
    env.set("XDG_DATA_HOME", (root / "share").string());
    const auto made = make_website_data_folder();
    ASSERT_TRUE(made) << made.error();
    // Just the root exists before the call, so all three levels are created by it and each must
    // have mode 0700. The mask 0777 drops the file type bits from st_mode.
    for (const auto& part : {root / "share", root / "share/vop", root / "share/vop/caldra"}) {
        struct stat info {};
        ASSERT_EQ(stat(part.c_str(), &info), 0) << part;
        EXPECT_EQ(info.st_mode & 0777, 0700u) << part;
    }
    EXPECT_TRUE(make_website_data_folder()) << "a second start finds the folder";

    env.set("XDG_DATA_HOME", (root / "blocked").string());
    // The parent is a real folder and the last name alone is a file, so the error has to name that
    // full path.
    std::filesystem::create_directories(root / "blocked/vop");
    { std::ofstream((root / "blocked/vop/caldra").string()) << "x"; }
    const auto blocked = make_website_data_folder();
    ASSERT_FALSE(blocked);
    EXPECT_EQ(blocked.error(), (root / "blocked/vop/caldra").string() + ": the page's data folder is not a folder: move it away");
    std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace vop::shell
