/*
 * Checks how a signing key is read from text, found or made on disk through environment variables,
 * and how a memory budget is read from one. The tests never touch the real environment: each
 * lookup is built from a map, and files live in a temporary folder made for the test. Keys are
 * compared by the hex of their public half, so a test can tell that two loads agree. The refusal
 * tests pin the exact error text, because that is what tells the user which file to mend.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <thread>

#include "main/key.hpp"
#include "receipt/receipt.hpp"
#include "support/process.hpp"

namespace vop::desktop {
namespace {

using testing::TempFolder;

const std::string digits = "9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60";

// The lookup holds its own copy of the map, so it stays valid after the argument is gone. A name
// that is not in the map gives nullopt, while one mapped to "" gives an empty string; the tests
// rely on that difference.
EnvLookup env_of(std::map<std::string, std::string> values) {
    return [values](const char* name) -> std::optional<std::string> {
        auto it = values.find(name);
        if (it == values.end()) return std::nullopt;
        return it->second;
    };
}

std::string public_hex(const UserKey& key) { return hex_bytes(key.key().public_key); }

TEST(KeyText, AcceptedForms) {
    // RFC 8032 test 1: this seed's public key.
    const std::string expected = "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a";
    std::string upper = digits;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The last two forms carry U+00A0, U+2003 and U+0085, which are several bytes each in UTF-8,
    // so trimming has to work on Unicode white space and not on single ASCII bytes.
    for (const std::string& text : {digits, digits + "\n", digits + "\r\n", "  " + digits + " \t", upper,
                                    "\u00a0" + digits + "\u2003", digits + "\u0085"}) {
        auto key = parse_key_text("k", text);
        ASSERT_TRUE(key) << text;
        EXPECT_EQ(public_hex(*key), expected);
    }
}

TEST(KeyText, RefusedForms) {
    // Several of these are 64 characters long, so a length check alone would let them in: "+" with
    // the last 63 digits, a blank in place of the digit at index 30, and 64 times 'g'. The byte
    // order mark is not white space and is not trimmed.
    for (const std::string& text : {digits.substr(1), digits + "0", "\xef\xbb\xbf" + digits,
                                    std::string("+").append(digits, 1), digits.substr(0, 30) + " " + digits.substr(31),
                                    std::string(), std::string(64, 'g')}) {
        auto key = parse_key_text("/x/key", text);
        ASSERT_FALSE(key) << text;
        EXPECT_EQ(key.error(), "/x/key: a key file holds 64 hex digits");
    }
}

TEST(KeyLoading, MakesTheDefaultKeyOnceAndKeepsIt) {
    TempFolder home;
    auto env = env_of({{"HOME", home.path()}});
    auto first = load_signing_key(env);
    ASSERT_TRUE(first) << first.error();
    const std::string path = home.file(".config/vop/rodavar-key");
    const std::string text = testing::read_file(path);
    ASSERT_EQ(text.size(), 65u);
    EXPECT_EQ(text.back(), '\n');
    // The first character outside lowercase hex is at index 64, the newline, so the 64 before it
    // are all digits.
    EXPECT_EQ(text.find_first_not_of("0123456789abcdef"), 64u);
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(home.file(".config/vop").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    auto second = load_signing_key(env);
    ASSERT_TRUE(second);
    EXPECT_EQ(public_hex(*first), public_hex(*second));
    EXPECT_EQ(testing::read_file(path), text);
    // No temporary file stays beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home.file(".config/vop")), {}), 1);
}

TEST(KeyLoading, WhereTheKeyLives) {
    TempFolder root;
    // An absolute XDG_CONFIG_HOME wins; an empty or relative one counts as unset.
    ASSERT_TRUE(load_signing_key(env_of({{"HOME", root.file("h")}, {"XDG_CONFIG_HOME", root.file("x")}})));
    EXPECT_TRUE(std::filesystem::exists(root.file("x/vop/rodavar-key")));
    EXPECT_FALSE(std::filesystem::exists(root.file("h")));
    // Both passes share h2, so the first makes the key and the second finds it there.
    for (const char* xdg : {"", "relative/config"}) {
        ASSERT_TRUE(load_signing_key(env_of({{"HOME", root.file("h2")}, {"XDG_CONFIG_HOME", xdg}})));
    }
    EXPECT_TRUE(std::filesystem::exists(root.file("h2/.config/vop/rodavar-key")));
    for (auto env : {env_of({}), env_of({{"XDG_CONFIG_HOME", ""}}), env_of({{"HOME", ""}})}) {
        auto none = load_signing_key(env);
        ASSERT_FALSE(none);
        EXPECT_EQ(none.error(), "no HOME to keep a key in: pass --key FILE");
    }
}

TEST(KeyLoading, NamedAndBrokenFiles) {
    TempFolder root;
    const std::string named = root.file("named-key");
    // HOME is set here, so a default key could be made, yet a missing named file is an error and
    // is not created.
    auto missing = load_signing_key(env_of({{"VOP_RODAVAR_KEY", named}, {"HOME", root.path()}}));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), named + ": No such file or directory");
    EXPECT_FALSE(std::filesystem::exists(named));

    testing::write_file(named, digits + "\n");
    auto loaded = load_signing_key(env_of({{"VOP_RODAVAR_KEY", named}}));
    ASSERT_TRUE(loaded) << loaded.error();

    const std::string short_key = root.file("short");
    testing::write_file(short_key, digits.substr(1) + "\n");
    auto refused = load_signing_key(env_of({{"VOP_RODAVAR_KEY", short_key}}));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), short_key + ": a key file holds 64 hex digits");
    EXPECT_EQ(testing::read_file(short_key), digits.substr(1) + "\n");

    const std::string open_key = root.file("open");
    // The text is a good key, so the mode is the one thing that can cause the refusal.
    testing::write_file(open_key, digits + "\n", 0644);
    auto open = load_signing_key(env_of({{"VOP_RODAVAR_KEY", open_key}}));
    ASSERT_FALSE(open);
    EXPECT_EQ(open.error(), open_key + ": other users can open this key file (mode 0644): chmod 600 " + open_key);

    const std::string latin = root.file("latin");
    // The byte 0xff cannot occur in UTF-8, so this fails at decoding, with another message than a
    // wrong digit count gives.
    testing::write_file(latin, "\xff" + digits);
    auto not_utf8 = load_signing_key(env_of({{"VOP_RODAVAR_KEY", latin}}));
    ASSERT_FALSE(not_utf8);
    EXPECT_EQ(not_utf8.error(), latin + ": stream did not contain valid UTF-8");

    auto folder = load_signing_key(env_of({{"VOP_RODAVAR_KEY", root.path()}}));
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error(), root.path() + ": Is a directory");
}

TEST(KeyLoading, ADefaultKeyFileThatIsBrokenIsLeftAlone) {
    TempFolder home;
    std::filesystem::create_directories(home.file(".config/vop"));
    const std::string path = home.file(".config/vop/rodavar-key");
    // A file that does not parse must not be replaced by a fresh key: the user may still be able
    // to repair it.
    testing::write_file(path, "not a key\n");
    auto key = load_signing_key(env_of({{"HOME", home.path()}}));
    ASSERT_FALSE(key);
    EXPECT_EQ(key.error(), path + ": a key file holds 64 hex digits");
    EXPECT_EQ(testing::read_file(path), "not a key\n");
}

TEST(KeyLoading, EightAtOnceAgreeOnOneKey) {
    TempFolder home;
    auto env = env_of({{"HOME", home.path()}});
    std::vector<std::string> keys(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        // Each thread writes its own element of a vector sized beforehand, so no lock is needed; i
        // is captured by value because the loop goes on changing it.
        threads.emplace_back([&, i] {
            auto key = load_signing_key(env);
            keys[i] = key ? public_hex(*key) : key.error();
        });
    }
    for (auto& t : threads) t.join();
    for (const auto& k : keys) EXPECT_EQ(k, keys[0]);
    // A failed load stores its error text, so eight equal errors would pass the comparison above;
    // the length of a public key in hex rules that out.
    EXPECT_EQ(keys[0].size(), 64u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home.file(".config/vop")), {}), 1);
}

TEST(MemoryBudget, Readings) {
    constexpr std::uint64_t gib = std::uint64_t{1} << 30;
    // Zero is raised to 1 GiB, and text that is not a plain number gives the default of 16 GiB, as
    // does 2^64, which does not fit. 17179869184 is 2^34, and 2^34 GiB would be 2^64 bytes, so it
    // is capped at the largest whole number of GiB, 2^64 - 2^30 bytes.
    const std::vector<std::pair<std::optional<std::string>, std::uint64_t>> cases = {
        {std::nullopt, 16 * gib}, {"0", gib},        {"+8", 8 * gib},     {"8", 8 * gib},
        {" 8", 16 * gib},         {"8.5", 16 * gib}, {"-1", 16 * gib},    {"eight", 16 * gib},
        {"", 16 * gib},           {"+", 16 * gib},   {"18446744073709551616", 16 * gib},
        {"\xff", 16 * gib},       {"17179869184", (UINT64_MAX / gib) * gib},
    };
    for (const auto& [text, bytes] : cases) {
        std::map<std::string, std::string> values;
        if (text) values["VOP_RODAVAR_MEMORY_GB"] = *text;
        EXPECT_EQ(read_memory_budget(env_of(values)), bytes) << text.value_or("(unset)");
    }
}

}  // namespace
}  // namespace vop::desktop
