/*
 * Tests folder lookup, listing and loading against real files, in a temporary root that the
 * fixture makes for each test after clearing the environment. Tests that call store() point the
 * lookup at a folder there, while the lookup tests set the variables themselves. Loading is
 * checked on two levels: the outer result says whether reading failed, the inner optional whether
 * a target was found.
 */
#include "target_store.hpp"

#include <gtest/gtest.h>

#include "json/json_text.hpp"
#include "store_environment.hpp"
#include "targets/document.hpp"

namespace vop::store {
namespace {

namespace fs = std::filesystem;

// The name in the document, "inside", differs from the store names it is saved under, so a test
// can tell which of the two it got.
const char* const kept_target = R"({"format": "vop.rodavar.target/1", "name": "inside", "source": {"format": "test"},
  "qubits": [{"qubit": 0}, {"qubit": 1}], "gates": [{"gate": "cz", "qubits": [0, 1]}], "coupling": [[1, 0]]})";

using testing::write_file;

class TargetStore : public testing::StoreEnvironment {};

// Sets the variables from the lowest priority to the highest and leaves the earlier ones in place,
// so each step shows the new one winning over those below it. HOME, XDG_CONFIG_HOME and
// VOP_RODAVAR_TARGETS are first set empty, to show that an empty value falls through to the next
// source.
TEST_F(TargetStore, TheFolderFromTheEnvironment) {
    EXPECT_FALSE(target_store_dir());
    EXPECT_TRUE(stored_target_names().empty());
    auto none = read_stored_target("x");
    ASSERT_TRUE(none);
    EXPECT_FALSE(*none);

    ::setenv("APPDATA", "", 1);
    EXPECT_EQ(target_store_dir(), fs::path("vop/rodavar-targets"));
    ::setenv("APPDATA", "/appdata", 1);
    EXPECT_EQ(target_store_dir(), fs::path("/appdata/vop/rodavar-targets"));
    ::setenv("HOME", "", 1);
    EXPECT_EQ(target_store_dir(), fs::path("/appdata/vop/rodavar-targets"));
    ::setenv("HOME", "/home/u", 1);
    EXPECT_EQ(target_store_dir(), fs::path("/home/u/.config/vop/rodavar-targets"));
    ::setenv("XDG_CONFIG_HOME", "", 1);
    EXPECT_EQ(target_store_dir(), fs::path("/home/u/.config/vop/rodavar-targets"));
    ::setenv("XDG_CONFIG_HOME", "/xdg", 1);
    EXPECT_EQ(target_store_dir(), fs::path("/xdg/vop/rodavar-targets"));
    ::setenv("VOP_RODAVAR_TARGETS", "", 1);
    EXPECT_EQ(target_store_dir(), fs::path("/xdg/vop/rodavar-targets"));
    const fs::path missing = root_ / "not-there";
    ::setenv("VOP_RODAVAR_TARGETS", missing.c_str(), 1);
    // The folder comes back as given although it does not exist, and listing it then gives no
    // names instead of an error.
    EXPECT_EQ(target_store_dir(), missing);
    EXPECT_TRUE(stored_target_names().empty());
}

TEST_F(TargetStore, UnderHome) {
    ::setenv("HOME", root_.c_str(), 1);
    const fs::path dir = root_ / ".config" / "vop" / "rodavar-targets";
    fs::create_directories(dir);
    write_file(dir / "kept.json", kept_target);
    // The store name comes from the file name, while the name checked at the end comes from the
    // document.
    EXPECT_EQ(stored_target_names(), std::vector<std::string>{"kept"});
    auto kept = read_stored_target("kept");
    ASSERT_TRUE(kept) << kept.error();
    ASSERT_TRUE(*kept);
    EXPECT_EQ((*kept)->name, "inside");
}

TEST_F(TargetStore, NamesListedSortedByTheirBytes) {
    const fs::path dir = store();
    // "c.JSON" is left out because the ending is matched by case, and "d.json.bak" because ".json"
    // is not at its end.
    for (const char* file : {"b.json", "A.json", "c.JSON", "d.json.bak", ".json", "notes.txt"}) write_file(dir / file, "{}");
    // Listing looks at names only, so this folder appears as "old" although reading it would find
    // no target.
    fs::create_directory(dir / "old.json");
    write_file(dir / "bad\xff.json", "{}");
    // The empty name from ".json" sorts first, and "A" (0x41) comes before "b" (0x62).
    EXPECT_EQ(stored_target_names(), (std::vector<std::string>{"", "A", "b", "old"}));
}

TEST_F(TargetStore, ReadingStoredTargets) {
    const fs::path dir = store();
    write_file(dir / "kept.json", kept_target);
    auto kept = read_stored_target("kept");
    ASSERT_TRUE(kept) << kept.error();
    ASSERT_TRUE(*kept);
    // The same text parsed without going through the store, so the comparison covers the whole
    // target and not just its name.
    auto expected = targets::read_target(*read_json_text(kept_target));
    EXPECT_EQ(**kept, *expected);

    fs::create_directory(dir / "old.json");
    auto old = read_stored_target("old");
    ASSERT_TRUE(old);
    EXPECT_FALSE(*old);
    auto missing = read_stored_target("nothing");
    ASSERT_TRUE(missing);
    EXPECT_FALSE(*missing);

    fs::create_symlink(dir / "kept.json", dir / "linked.json");
    auto linked = read_stored_target("linked");
    ASSERT_TRUE(linked && *linked);
    // A link whose end is missing counts as no target, not as a read error.
    fs::create_symlink(dir / "gone-away.json", dir / "dangling.json");
    auto dangling = read_stored_target("dangling");
    ASSERT_TRUE(dangling);
    EXPECT_FALSE(*dangling);

    // The empty store name maps to the file ".json", so a name that the listing can return is also
    // one that can be read.
    write_file(dir / ".json", kept_target);
    auto empty = read_stored_target("");
    ASSERT_TRUE(empty && *empty);
}

TEST_F(TargetStore, FilesThatDoNotRead) {
    const fs::path dir = store();
    const std::string at = path_text(dir);
    // Good JSON, but without the "format" that the target reader asks for, so the message has the
    // path directly before the reader's own words and no "not JSON".
    write_file(dir / "line.json", R"({"backend_name": "line", "n_qubits": 2, "basis_gates": ["x"]})");
    write_file(dir / "broken.json", "{\"format\": ");
    // A lone 0xFF byte between quotes. The UTF-8 check in read_whole stops it before the JSON
    // parser sees it, which is why its message must not say "not JSON".
    write_file(dir / "bytes.json", "\"\xff\"");
    write_file(dir / "wrong.json", R"({"format": "vop.rodavar.target/1", "name": "w", "source": {"format": "t"}, "qubits": []})");
    struct Case {
        const char* name;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"line", at + "/line.json: a target document says \"format\": \"vop.rodavar.target/1\" (vop-quantum targets "
                      "import reads the formats devices publish)"},
        {"wrong", at + "/wrong.json: a target has 1 to 2048 qubits"},
    };
    for (const Case& c : cases) {
        auto got = read_stored_target(c.name);
        ASSERT_FALSE(got) << c.name;
        EXPECT_EQ(got.error(), c.message);
    }
    auto broken = read_stored_target("broken");
    ASSERT_FALSE(broken);
    // Only the start is compared, since the rest is the parser's wording.
    EXPECT_EQ(broken.error().rfind(at + "/broken.json: not JSON: ", 0), 0u) << broken.error();
    auto bytes = read_stored_target("bytes");
    ASSERT_FALSE(bytes);
    EXPECT_EQ(bytes.error().rfind(at + "/bytes.json: ", 0), 0u) << bytes.error();
    EXPECT_EQ(bytes.error().find("not JSON"), std::string::npos) << bytes.error();
}

// A store name is a file name in the folder: none reaches a file outside it.
TEST_F(TargetStore, NamesThatWouldLeaveTheFolderNameNothing) {
    const fs::path dir = store();
    write_file(root_ / "x.json", kept_target);
    write_file(dir / "kept.json", kept_target);
    const std::string outside = (root_ / "x").native();
    // Without the name check, "../x" and the absolute path would both reach x.json above the
    // store, and "./kept" would reach kept.json inside it. The explicit length 5 keeps the NUL in
    // the last name, which a plain C string would lose.
    for (const std::string& name : {std::string("../x"), outside, std::string("./kept"), std::string("sub/kept"),
                                   std::string("."), std::string(".."), std::string("kept\0", 5)}) {
        auto got = read_stored_target(name);
        ASSERT_TRUE(got) << name << ": " << got.error();
        EXPECT_FALSE(*got) << name;
    }
    // The plain name still loads, so the refusals above are due to the names and not to the
    // folder.
    auto kept = read_stored_target("kept");
    ASSERT_TRUE(kept && *kept);
}

TEST_F(TargetStore, PathsShownAsText) {
    // The single bad byte turns into the three bytes EF BF BD, which are U+FFFD in UTF-8.
    EXPECT_EQ(path_text(fs::path("/a/b\xff.json")), "/a/b\xef\xbf\xbd.json");
}

}  // namespace
}  // namespace vop::store
