/*
 * Pins down how job records are named, written, read, listed and turned into status replies, down
 * to exact error texts and file modes. The Ledger tests run against a fresh temporary folder,
 * `root`, which they fill through the ledger's own writer, or with raw bytes through put() where
 * the writer would not produce such a file. They then compare both what the calls return and what
 * is left on disk. Environment variables belong to the whole process, so ScopedEnv puts them back
 * at the end of a scope. Two tests fork: parent and child share only the folder, and the child
 * leaves by _exit.
 */
#include "jobs/ledger.hpp"
#include "jobs/status_reply.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "registry/config_files.hpp"

namespace vop::qpu {
namespace {

namespace fs = std::filesystem;

// Sets or clears one variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // The old value is copied, because the pointer getenv gives may not survive the setenv
        // that follows.
        if (const char* old = std::getenv(name)) old_ = old;
        // A null value unsets the variable, while "" leaves it set and empty. The Folder test
        // depends on the difference.
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    ~ScopedEnv() {
        // An empty optional means the variable did not exist before, so it is removed again rather
        // than left set to "".
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the callers here pass string
    // literals.
    const char* name_;
    std::optional<std::string> old_;
};

class Ledger : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the real name over the six X's in place, so `pattern` must be a writable
        // string and `root` can only be taken from it afterwards.
        std::string pattern = (fs::temp_directory_path() / "vop-ledger-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
    }
    void TearDown() override { fs::remove_all(root); }
    // Opening the stream truncates, so a second put() to the same name replaces the whole file.
    // Binary mode keeps the bytes exactly as given.
    void put(const std::string& name, const std::string& text) { std::ofstream(root / name, std::ios::binary) << text; }
    // Gives the smallest record the tests treat as complete. Without `at` there is no submitted_ms
    // key at all, which is how Listing gets a record with no time.
    static LedgerJson record(const std::string& handle, std::optional<std::uint64_t> at = std::nullopt) {
        LedgerJson r = {{"format", "vop.rodavar.provider-job/1"}, {"handle", handle}, {"provider", "lab"}, {"state", "submitted"}};
        if (at) r["submitted_ms"] = *at;
        return r;
    }
    fs::path root;
};

// The tail of the refusal message; the tests put the quoted handle in front of it.
const std::string kHandleRule =
    " is not a job's handle: they read pj- and sixteen hexadecimal digits (`vop-quantum providers jobs` lists them)";

TEST_F(Ledger, HandleForm) {
    EXPECT_TRUE(is_job_handle("pj-0123456789abcdef"));
    // Each entry breaks the form in its own way: capitals, fifteen digits, seventeen digits, an
    // underscore for the dash, nothing at all, and a last digit, g, outside the hexadecimal range.
    for (const char* bad : {"PJ-0123456789ABCDEF", "pj-0123456789ABCDEF", "pj-0123456789abcde", "pj-0123456789abcdef0",
                            "pj_0123456789abcdef", "", "pj-0123456789abcdeg"}) {
        EXPECT_FALSE(is_job_handle(bad)) << bad;
        // `root` is empty here, so a lookup would end in "no job ... is recorded here". Getting
        // the handle rule instead shows that the form is judged first.
        auto read = read_job_record(root, bad);
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error(), "\"" + std::string(bad) + "\"" + kHandleRule);
    }
    // The quote, backslash and newline must come out escaped, so the message stays on one line and
    // the quoted part has a clear end.
    EXPECT_EQ(job_handle_message("a\"b\\c\n"), "\"a\\\"b\\\\c\\n\"" + kHandleRule);
}

TEST_F(Ledger, ReadingRefusals) {
    const fs::path missing = root / "pj-0123456789abcdef.json";
    EXPECT_EQ(read_job_record(root, "pj-0123456789abcdef").error(),
              "no job pj-0123456789abcdef is recorded here (" + missing.string() + ")");
    // A folder that does not exist gives the same answer as a missing file, so a ledger never
    // written to is no special error.
    EXPECT_EQ(read_job_record(root / "absent", "pj-0123456789abcdef").error(),
              "no job pj-0123456789abcdef is recorded here (" + (root / "absent" / "pj-0123456789abcdef.json").string() + ")");
    // One wrong thing per text and the message it must give. A state of 3 counts as no state,
    // since it is not a string, and an array counts as having the wrong format. The handle "h" is
    // not in proper form, yet the messages speak of the other defect.
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {R"({"format":"vop.rodavar.provider-job/1","handle":"h","provider":"lab","state":3})", "not a job's record: it has no state"},
        {R"({"format":"vop.rodavar.provider-job/1","provider":"lab","state":"done"})", "not a job's record: it has no handle"},
        {R"({"format":"vop.rodavar.provider-job/1","handle":"h","state":"done"})", "not a job's record: it has no provider"},
        {R"([1,2])", "not a job's record: its format is not vop.rodavar.provider-job/1"},
        {R"({"format":"vop.rodavar.provider-job/2","handle":"h","provider":"p","state":"s"})",
         "not a job's record: its format is not vop.rodavar.provider-job/1"},
        {R"({"handle":"h","provider":"p","state":"s"})", "not a job's record: its format is not vop.rodavar.provider-job/1"},
    };
    for (const auto& c : cases) {
        put("pj-00000000000000aa.json", c.text);
        auto read = read_job_record(root, "pj-00000000000000aa");
        ASSERT_FALSE(read) << c.text;
        EXPECT_EQ(read.error(), (root / "pj-00000000000000aa.json").string() + ": " + c.message);
    }
    // JSON cut off in the middle. Only the start of the message is compared, because what follows
    // the last colon is the parser's own wording.
    put("pj-00000000000000aa.json", "{\"format\": ");
    auto broken = read_job_record(root, "pj-00000000000000aa");
    ASSERT_FALSE(broken);
    EXPECT_EQ(broken.error().rfind((root / "pj-00000000000000aa.json").string() + ": not a job's record: ", 0), 0u)
        << broken.error();
    // The byte 0xff can never occur in UTF-8, so this text fails on its encoding, and the message
    // has to say so.
    put("pj-00000000000000aa.json", "{\"format\": \"\xff\"}");
    EXPECT_NE(read_job_record(root, "pj-00000000000000aa").error().find("UTF-8"), std::string::npos);
}

TEST_F(Ledger, WriteThenReadKeepsTheRecordAndItsOrder) {
    // The extra fields cover what a serialiser could change: a zero, an empty object and array,
    // quotes with non-ASCII text, and a fraction.
    LedgerJson r = record("pj-0123456789abcdef", 5);
    r["polls"] = 0;
    r["empty"] = LedgerJson::object();
    r["list"] = LedgerJson::array();
    r["text"] = "\"quoted\" ⟨x⟩";
    r["ratio"] = 0.1;
    // Neither `new` nor `folder` exists yet, so the write has to make both levels.
    ASSERT_TRUE(write_job_record(root / "new" / "folder", r));
    std::ifstream in(root / "new" / "folder" / "pj-0123456789abcdef.json");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    // The file is compared byte for byte: two-space indent, keys in order of insertion, {} and []
    // kept on one line, non-ASCII text left unescaped, and a newline at the end.
    EXPECT_EQ(text,
              "{\n  \"format\": \"vop.rodavar.provider-job/1\",\n  \"handle\": \"pj-0123456789abcdef\",\n  \"provider\": "
              "\"lab\",\n  \"state\": \"submitted\",\n  \"submitted_ms\": 5,\n  \"polls\": 0,\n  \"empty\": {},\n  \"list\": "
              "[],\n  \"text\": \"\\\"quoted\\\" ⟨x⟩\",\n  \"ratio\": 0.1\n}\n");
    auto back = read_job_record(root / "new" / "folder", "pj-0123456789abcdef");
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(back.value(), r);
    // Tells insertion order from sorted order: with sorted keys, "empty" would come before
    // "format".
    EXPECT_EQ(back.value().begin().key(), "format");
    std::size_t files = 0;
    for (auto& e : fs::directory_iterator(root / "new" / "folder")) files += e.is_regular_file();
    EXPECT_EQ(files, 1u) << "no temporary file is left";

    // The handle becomes the file's name, so it is checked before anything is created. A record
    // without a handle is refused as if the handle were "", and the folder must still not exist
    // after both attempts.
    LedgerJson bad = record("PJ-0123456789ABCDEF");
    EXPECT_EQ(write_job_record(root / "untouched", bad).error(), "\"PJ-0123456789ABCDEF\"" + kHandleRule);
    bad.erase("handle");
    EXPECT_EQ(write_job_record(root / "untouched", bad).error(), "\"\"" + kHandleRule);
    EXPECT_FALSE(fs::exists(root / "untouched"));
}

// A record names the provider's job: the folder and each file are the user's alone, and a
// folder or file an earlier build left open to others is closed when it is next opened.
TEST_F(Ledger, FilesAreTheUsersAlone) {
    auto mode_of = [](const fs::path& p) {
        struct stat st {};
        EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
        // Drops the file type bits, leaving only the permissions to compare.
        return st.st_mode & 0777;
    };
    const mode_t old_mask = ::umask(0);  // the modes are this code's, whatever the caller's umask
    const fs::path folder = root / "jobs";
    ASSERT_TRUE(write_job_record(folder, record("pj-0123456789abcdef")));
    EXPECT_EQ(mode_of(folder), 0700u);
    EXPECT_EQ(mode_of(folder / "pj-0123456789abcdef.json"), 0600u);

    ::chmod(folder.c_str(), 0755);
    ::chmod((folder / "pj-0123456789abcdef.json").c_str(), 0644);
    // The read alone must narrow 0755 to 0700 and 0644 to 0600; no write has happened since the
    // modes were widened.
    ASSERT_TRUE(read_job_record(folder, "pj-0123456789abcdef"));
    EXPECT_EQ(mode_of(folder), 0700u);
    EXPECT_EQ(mode_of(folder / "pj-0123456789abcdef.json"), 0600u);

    ::chmod((folder / "pj-0123456789abcdef.json").c_str(), 0664);
    ::chmod(folder.c_str(), 0775);
    // The same again by way of a write, this time from modes that also let the group write.
    ASSERT_TRUE(write_job_record(folder, record("pj-0123456789abcdef", 7)));
    EXPECT_EQ(mode_of(folder), 0700u);
    EXPECT_EQ(mode_of(folder / "pj-0123456789abcdef.json"), 0600u);
    ::umask(old_mask);
}

// Folders the ledger makes on the way are the user's alone whatever the umask, and a folder
// another user owns, the ledger's own or one above it, is refused with its owner named.
TEST_F(Ledger, FoldersOnTheWayAreTheUsersAlone) {
    // With a zero mask, a folder made with default permissions would be open to everyone, so 0700
    // below can only come from the ledger's own choice.
    const mode_t old_mask = ::umask(0);
    const fs::path folder = root / "elsewhere" / "deeper" / "jobs";
    ScopedEnv jobs("VOP_RODAVAR_PROVIDER_JOBS", folder.c_str());
    ASSERT_EQ(ledger_dir().value(), folder);
    ASSERT_TRUE(write_job_record(ledger_dir().value(), record("pj-0123456789abcdef")));
    ::umask(old_mask);
    // All three levels were made by the one write above, so the folders in between are checked as
    // well as the last.
    for (const fs::path& made : {root / "elsewhere", root / "elsewhere" / "deeper", folder}) {
        struct stat st {};
        ASSERT_EQ(::stat(made.c_str(), &st), 0) << made;
        EXPECT_EQ(st.st_mode & 0777, 0700u) << made;
    }
}

TEST_F(Ledger, AFolderOfAnotherUserIsRefused) {
    const fs::path folder = root / "theirs" / "jobs";
    ASSERT_TRUE(write_job_record(folder, record("pj-0123456789abcdef")));
    // `other` stands for some user who is not the one running the test. The refusal check takes
    // the user id as an argument, so it can be asked on that user's behalf without a real change
    // of owner.
    const unsigned me = ::geteuid(), other = me + 4242;
    const std::string fix =
        "; job records are kept only in folders of the user's own or the system's: set VOP_RODAVAR_PROVIDER_JOBS to such a folder";
    EXPECT_EQ(ledger_folder_refusal(folder, me), std::nullopt);
    // The messages name a folder above in its resolved form but the ledger's folder as the caller
    // spelled it. The two differ when the temporary directory is reached through a symbolic link.
    const fs::path canonical_root = fs::canonical(root);
    // Giving a folder to another user normally takes root, so only this branch can test real
    // foreign ownership through reading, listing and writing.
    if (me == 0) {
        // Root's own folders are refused once another user owns them; reading, listing and writing.
        ASSERT_EQ(::chown((root / "theirs").c_str(), 4242, 4242), 0);
        const std::string above = (canonical_root / "theirs").string() + ", a folder above the job records' folder " +
                                  folder.string() + ", is owned by another user (uid 4242), who could replace the records" + fix;
        EXPECT_EQ(write_job_record(folder, record("pj-0123456789abcdef", 9)).error(), above);
        EXPECT_EQ(read_job_record(folder, "pj-0123456789abcdef").error(), above);
        // A listing has no error result, so the refusal arrives as its single problem, with no
        // records beside it.
        const LedgerListing listed = list_job_records(folder);
        EXPECT_TRUE(listed.records.empty());
        EXPECT_EQ(listed.problems, std::vector<std::string>{above});
        // The parent is handed back before `jobs` is given away, so that only the ledger's own
        // folder is foreign and its separate message is the one tested.
        ASSERT_EQ(::chown((root / "theirs").c_str(), 0, 0), 0);
        ASSERT_EQ(::chown(folder.c_str(), 4242, 4242), 0);
        EXPECT_EQ(write_job_record(folder, record("pj-0123456789abcdef", 9)).error(),
                  "the job records' folder " + folder.string() + " is owned by another user (uid 4242)" + fix);
        // Once the owner is right again the same write succeeds, so a refusal leaves nothing
        // behind that blocks later calls.
        ASSERT_EQ(::chown(folder.c_str(), 0, 0), 0);
        EXPECT_TRUE(write_job_record(folder, record("pj-0123456789abcdef", 9)));
        return;
    }
    // Without root, the check is asked as another user would see these folders: the first
    // folder on the way that is not theirs, the system's aside.
    EXPECT_EQ(ledger_folder_refusal(folder, other).value(),
              "the job records' folder " + folder.string() + " is owned by another user (uid " + std::to_string(me) + ")" + fix);
    // `not-yet` does not exist, so the answer concerns the nearest folder above it. That is
    // `jobs`, not `theirs`, although both have the same owner.
    EXPECT_EQ(ledger_folder_refusal(folder / "not-yet", other).value(),
              (canonical_root / "theirs" / "jobs").string() + ", a folder above the job records' folder " +
                  (folder / "not-yet").string() + ", is owned by another user (uid " + std::to_string(me) +
                  "), who could replace the records" + fix);
}

TEST_F(Ledger, AFailedWriteNamesTheRecordFile) {
    put("blocker", "a file where the folder would be");
    // A regular file stands where the folder should be, so the folder cannot be made. The message
    // must still begin with the path of the record; the reason after it is left open.
    auto written = write_job_record(root / "blocker", record("pj-0123456789abcdef"));
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().rfind((root / "blocker" / "pj-0123456789abcdef.json").string() + ": ", 0), 0u)
        << written.error();
}

TEST_F(Ledger, EightThreadsWritingOneRecordLeaveItWhole) {
    std::vector<std::thread> writers;
    for (int t = 0; t < 8; ++t)
        writers.emplace_back([&, t] {
            for (int i = 0; i < 100; ++i) {
                LedgerJson r = record("pj-0123456789abcdef", static_cast<std::uint64_t>(t * 1000 + i));
                // Padding runs from 100 characters for thread 0 to 359 for thread 7. If a short
                // record were written over a long one in place, the leftover tail would spoil the
                // JSON.
                r["padding"] = std::string(static_cast<std::size_t>(100 + 37 * t), 'x');
                ASSERT_TRUE(write_job_record(root, r));
            }
        });
    for (auto& w : writers) w.join();
    // Which thread wrote last is not fixed, so the test asks only that the file is one readable
    // record and that no other file remains.
    auto back = read_job_record(root, "pj-0123456789abcdef");
    ASSERT_TRUE(back) << back.error();
    std::size_t files = 0;
    for (auto& e : fs::directory_iterator(root)) files += e.is_regular_file();
    EXPECT_EQ(files, 1u);
}

TEST_F(Ledger, AFinalStateIsNeverWrittenOver) {
    LedgerJson stale = record("pj-0123456789abcdef");
    ASSERT_TRUE(write_job_record(root, stale));
    // Another process seals the job while this one holds the record it read before.
    pid_t child = ::fork();
    // The child must end with _exit: returning would run the rest of the test and the fixture's
    // TearDown, which deletes the folder the parent still uses. Its exit code tells the parent
    // whether the write worked.
    if (child == 0) {
        LedgerJson done = record("pj-0123456789abcdef");
        done["state"] = "done";
        done["sealed"] = {{"status", "done"}};
        ::_exit(write_job_record(root, done) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_EQ(WEXITSTATUS(status), 0);
    stale["polls"] = 3;
    // Saving over a sealed record succeeds but changes nothing on disk. The argument is replaced
    // by the record that stands, so the caller goes on with "done" instead of its stale copy.
    ASSERT_TRUE(save_job_record(root, stale));
    EXPECT_EQ(stale["state"], "done");  // what stands comes back
    EXPECT_EQ(stale["sealed"]["status"], "done");
    EXPECT_EQ(read_job_record(root, "pj-0123456789abcdef").value()["state"], "done");
    for (const char* state : {"failed", "cancelled"}) EXPECT_TRUE(is_final_job_state(state));
    // "unknown" is not final, so a job whose fate is unclear can still be given a later state.
    for (const char* state : {"submitted", "submitting", "unknown", ""}) EXPECT_FALSE(is_final_job_state(state));
}

TEST_F(Ledger, TwoProcessesRacingKeepTheSeal) {
    // One process writes "submitted" over and over while the other seals once: the seal stays.
    const std::string handle = "pj-00000000000000ab";
    ASSERT_TRUE(write_job_record(root, record(handle)));
    pid_t child = ::fork();
    if (child == 0) {
        for (int i = 0; i < 300; ++i) {
            LedgerJson r = record(handle);
            r["polls"] = i;
            // Writes that come after the seal must still report success, even though they do not
            // take effect; otherwise the child would exit with 1 and fail the test.
            if (!write_job_record(root, r)) ::_exit(1);
        }
        ::_exit(0);
    }
    LedgerJson done = record(handle);
    done["state"] = "done";
    // A few ordinary writes first, so that the seal is likely to fall among the child's 300
    // writes.
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(write_job_record(root, record(handle)));
    ASSERT_TRUE(write_job_record(root, done));
    int status = 0;
    // The child is waited for before the final read, so the result also covers the writes it made
    // after the seal.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(read_job_record(root, handle).value()["state"], "done");
}

TEST_F(Ledger, Listing) {
    // A missing folder lists as empty and is not reported as a problem.
    auto nothing = list_job_records(root / "absent");
    EXPECT_TRUE(nothing.records.empty());
    EXPECT_TRUE(nothing.problems.empty());
    ASSERT_TRUE(write_job_record(root, record("pj-00000000000000b2", 7)));
    ASSERT_TRUE(write_job_record(root, record("pj-00000000000000b1", 7)));
    ASSERT_TRUE(write_job_record(root, record("pj-00000000000000c0")));
    ASSERT_TRUE(write_job_record(root, record("pj-00000000000000a0", 9)));
    LedgerJson fractional = record("pj-00000000000000a1");
    // A time that is not a whole number. It sorts with the records that have no time, as the
    // expected order below shows.
    fractional["submitted_ms"] = 2.5;
    ASSERT_TRUE(write_job_record(root, fractional));
    // This file and the next two are passed over in silence: an extension in capitals, a name that
    // is not a handle, and a temporary file's suffix. The fourth has a proper name but broken
    // content, so it is reported.
    put("pj-00000000000000d0.JSON", "{}");
    put("notahandle.json", "{}");
    put("pj-00000000000000e0.tmp-77", "{}");
    put("pj-00000000000000f0.json", "{broken");
    auto listing = list_job_records(root);
    std::vector<std::string> order;
    for (auto& r : listing.records) order.push_back(r["handle"]);
    // Oldest first, with untimed records ahead of timed ones and ties settled by handle: a1 (2.5)
    // and c0 (none), then b1 and b2 (both 7), then a0 (9). Had 2.5 counted as a time, a1 would
    // have come after c0.
    EXPECT_EQ(order, (std::vector<std::string>{"pj-00000000000000a1", "pj-00000000000000c0", "pj-00000000000000b1",
                                               "pj-00000000000000b2", "pj-00000000000000a0"}));
    ASSERT_EQ(listing.problems.size(), 1u);
    EXPECT_EQ(listing.problems[0].rfind((root / "pj-00000000000000f0.json").string() + ": not a job's record: ", 0), 0u);
}

// Walks down the fallbacks in order: the ledger's own variable, XDG_CONFIG_HOME, HOME, APPDATA.
// Each inner block tries one variable, then the same variable is set empty for the rest of the
// test, so that the next one down decides.
TEST_F(Ledger, Folder) {
    {
        ScopedEnv jobs("VOP_RODAVAR_PROVIDER_JOBS", "/somewhere/jobs");
        EXPECT_EQ(ledger_dir().value(), fs::path("/somewhere/jobs"));
    }
    ScopedEnv jobs("VOP_RODAVAR_PROVIDER_JOBS", "");
    {
        ScopedEnv xdg("XDG_CONFIG_HOME", "/x");
        EXPECT_EQ(ledger_dir().value(), fs::path("/x/vop/provider-jobs"));
    }
    ScopedEnv xdg("XDG_CONFIG_HOME", "");
    {
        ScopedEnv home("HOME", "/h");
        EXPECT_EQ(ledger_dir().value(), fs::path("/h/.config/vop/provider-jobs"));
    }
    ScopedEnv home("HOME", "");
    {
        // Empty and unset differ for this last variable: empty gives a relative path, unset gives
        // the error below.
        ScopedEnv appdata("APPDATA", "");
        EXPECT_EQ(ledger_dir().value(), fs::path("vop/provider-jobs"));
    }
    ScopedEnv appdata("APPDATA", nullptr);
    EXPECT_EQ(ledger_dir().error(),
              "no configuration directory: set XDG_CONFIG_HOME or HOME, or VOP_RODAVAR_PROVIDER_JOBS");
}

TEST(JobRecordStatus, Replies) {
    // Ends the error wherever it is not known whether the provider got the job; those replies also
    // carry a null `sent`.
    const std::string open_tail = ". It may have reached lab, and it was not sent again: look in the provider's own list";
    // A record and the whole reply it must give. A state that is not recognised, such as "Done",
    // is answered like "submitting". A missing error gets a default text, but an empty one is
    // kept. A missing submitted_ms shows as null, while a missing or null finished_ms is left out.
    // For a sealed job the sealed reply is passed on with its id replaced by the ledger's handle:
    // "theirs" becomes "pj-3".
    struct Case {
        LedgerJson record;
        LedgerJson reply;
    } cases[] = {
        {{{"state", "unknown"}, {"provider", "lab"}, {"handle", "pj-1"}, {"submitted_ms", 4}},
         {{"status", "failed"}, {"method", "provider"}, {"request", nullptr}, {"error", "the request did not complete" + open_tail},
          {"sent", nullptr}, {"ran", false}, {"id", "pj-1"}, {"submitted_ms", 4}}},
        // Failed after the provider finished it: sent, and ran there.
        {{{"state", "failed"}, {"id", "theirs"}, {"ran", true}, {"error", "the job finished at lab"}, {"handle", "pj-4"}},
         {{"status", "failed"}, {"method", "provider"}, {"request", nullptr}, {"error", "the job finished at lab"},
          {"sent", true}, {"ran", true}, {"id", "pj-4"}, {"submitted_ms", nullptr}}},
        {{{"state", "unknown"}, {"provider", "lab"}, {"error", "transport: reset"}},
         {{"status", "failed"}, {"method", "provider"}, {"request", nullptr}, {"error", "transport: reset" + open_tail},
          {"sent", nullptr}, {"ran", false}, {"id", ""}, {"submitted_ms", nullptr}}},
        {{{"state", "submitting"}, {"provider", "lab"}, {"request", {{"shots", 5}}}},
         {{"status", "failed"}, {"method", "provider"}, {"request", {{"shots", 5}}},
          {"error", "it was recorded and not known to have been sent: whatever was sending it stopped, unless that is "
                    "happening now" + open_tail},
          {"sent", nullptr}, {"ran", false}, {"id", ""}, {"submitted_ms", nullptr}}},
        {{{"state", "Done"}, {"provider", "lab"}},
         {{"status", "failed"}, {"method", "provider"}, {"request", nullptr},
          {"error", "it was recorded and not known to have been sent: whatever was sending it stopped, unless that is "
                    "happening now" + open_tail},
          {"sent", nullptr}, {"ran", false}, {"id", ""}, {"submitted_ms", nullptr}}},
        {{{"state", "failed"}, {"error", ""}, {"finished_ms", nullptr}},
         {{"status", "failed"}, {"method", "provider"}, {"request", nullptr}, {"error", ""}, {"sent", false}, {"ran", false}, {"id", ""}, {"submitted_ms", nullptr}}},
        {{{"state", "failed"}, {"finished_ms", 9}},
         {{"status", "failed"}, {"method", "provider"}, {"request", nullptr}, {"error", "it failed"}, {"sent", false}, {"ran", false}, {"id", ""},
          {"submitted_ms", nullptr}, {"finished_ms", 9}}},
        {{{"state", "cancelled"}},
         {{"status", "cancelled"}, {"method", "provider"}, {"request", nullptr}, {"error", "cancelled"}, {"sent", false}, {"ran", false}, {"id", ""},
          {"submitted_ms", nullptr}}},
        {{{"state", "submitted"}, {"provider", "lab"}, {"handle", "pj-2"}, {"submitted_ms", 1}},
         {{"status", "running"}, {"method", "provider"},
          {"why", "at lab, queued or running: nothing is held here while it waits. Ask again later with this id, for as long "
                  "as the provider keeps it"},
          {"request", nullptr}, {"id", "pj-2"}, {"submitted_ms", 1}}},
        {{{"state", "done"}, {"handle", "pj-3"}, {"submitted_ms", 1}, {"finished_ms", 2},
          {"sealed", {{"status", "ok"}, {"id", "theirs"}, {"counts", {{"0", 3}}}}}},
         {{"status", "ok"}, {"id", "pj-3"}, {"counts", {{"0", 3}}}, {"submitted_ms", 1}, {"finished_ms", 2}}},
        {{{"state", "done"}}, {{"id", ""}, {"submitted_ms", nullptr}}},
    };
    for (const auto& c : cases) {
        LedgerJson reply = job_record_status(c.record);
        // Compared as text, so the order of the keys has to match as well as their values.
        EXPECT_EQ(reply.dump(), c.reply.dump()) << c.record.dump();
    }
    // A seal that is not an object cannot be passed on as a reply, so the job is reported as
    // failed.
    LedgerJson odd = {{"state", "done"}, {"sealed", "text"}};
    EXPECT_EQ(job_record_status(odd)["status"], "failed");
}

}  // namespace
}  // namespace vop::qpu
