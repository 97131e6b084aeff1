/*
 * Keeps one JSON file per submitted job in a folder, named by the job's handle, and reads, saves
 * and lists these records. Reading, saving and listing first refuse a folder that, itself or
 * through a parent, belongs to a user other than this one or root. A save takes a lock on the
 * folder, looks at the record already there and leaves it alone if its state is final; otherwise
 * it writes the new one atomically. Listing goes through the same reader, so a record is checked
 * alike on each way in.
 */
#include "jobs/ledger.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <fstream>
#include <sstream>

#include "core/utf8.hpp"
#include "json/json_text.hpp"
#include "registry/config_files.hpp"

namespace vop::qpu {

namespace fs = std::filesystem;

namespace {

// The text in double quotes, quotes, backslashes and control characters escaped.
std::string quoted_for_message(std::string_view text) {
    std::string out = "\"";
    // Taken as unsigned so that bytes of 0x80 and above, the parts of longer UTF-8 characters, are
    // not negative and caught by the control character test.
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u{%x}", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

const char* kNoFolder = "no configuration directory: set XDG_CONFIG_HOME or HOME, or VOP_RODAVAR_PROVIDER_JOBS";

std::uint64_t listing_time(const LedgerJson& record) {
    auto it = record.find("submitted_ms");
    // A record without a usable time counts as 0 and so is listed first instead of being dropped.
    if (it == record.end() || !it->is_number_unsigned()) return 0;
    return it->get<std::uint64_t>();
}

std::string listing_handle(const LedgerJson& record) {
    auto it = record.find("handle");
    return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Job records name the provider's job and what it answered: the folder is the user's alone
// (0700) and each file too (0600). Folders and files an earlier build left open are closed
// down when they are next opened; a folder of another user is refused before this.
void ledger_close_folder(const fs::path& folder) {
    struct stat st {};
    // lstat does not follow a link, so a symbolic link is not a directory here and is left as it
    // is. Mode 0755 has the bits 055 for others and becomes 0700; a failed chmod is ignored.
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return;
    if ((st.st_mode & 077) != 0) (void)::chmod(folder.c_str(), 0700);
}

void ledger_close_file(int fd) {
    struct stat st {};
    // Works on the open descriptor, so the file whose mode changes is the one being read, even if
    // its name is replaced meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) return;
    if ((st.st_mode & 077) != 0) (void)::fchmod(fd, 0600);
}

// Every missing folder on the way is made 0700 (the umask can only narrow it), so none is open to
// others; then the folders are checked to be the user's.
Status ledger_make_folder(const fs::path& folder) {
    std::error_code ec;
    const fs::path whole = fs::absolute(folder, ec).lexically_normal();
    if (ec) return Error{folder.string() + ": " + ec.message()};
    fs::path walked;
    for (const auto& part : whole) {
        walked /= part;
        // "/a/b/" is walked as "/", "a", "b" and an empty last part; the root and the empty part
        // name nothing to make.
        if (part.empty() || part == walked.root_path()) continue;
        if (::mkdir(walked.c_str(), 0700) != 0 && errno != EEXIST) break;  // the write names why
    }
    if (auto refused = ledger_folder_refusal(folder, ::geteuid())) return Error{*refused};
    ledger_close_folder(folder);
    return {};
}

}  // namespace

Result<fs::path> ledger_dir() {
    if (const char* v = std::getenv("VOP_RODAVAR_PROVIDER_JOBS"); v && *v) return fs::path(v);
    auto config = config_dir();
    if (!config) return Error{kNoFolder};
    return *config / "vop" / "provider-jobs";
}

std::optional<std::string> ledger_folder_refusal(const fs::path& folder, unsigned own_uid) {
    std::error_code ec;
    // Links are resolved first so that the walk upwards meets the real parents. A tail that does
    // not exist yet is allowed, and stat failing on it below just moves on to the parent.
    const fs::path whole = fs::weakly_canonical(fs::absolute(folder, ec), ec);
    for (fs::path at = ec ? folder : whole;; at = at.parent_path()) {
        struct stat st {};
        // Root is accepted beside the user because the upper folders, such as "/" itself, normally
        // belong to it.
        if (::stat(at.c_str(), &st) == 0 && st.st_uid != own_uid && st.st_uid != 0) {
            const std::string whose = "is owned by another user (uid " + std::to_string(st.st_uid) + ")";
            const std::string fix = "; job records are kept only in folders of the user's own or the system's: set "
                                    "VOP_RODAVAR_PROVIDER_JOBS to such a folder";
            if (at == whole) return "the job records' folder " + folder.string() + " " + whose + fix;
            return at.string() + ", a folder above the job records' folder " + folder.string() + ", " + whose +
                   ", who could replace the records" + fix;
        }
        // Ends the walk at the root, whose parent is itself; without this test the loop would not
        // stop.
        if (!at.has_relative_path()) return std::nullopt;
    }
}

bool is_job_handle(std::string_view text) {
    // 3 characters of prefix and 16 digits make 19. Such a text holds no slash or dot, so it can
    // be joined to the folder as a plain file name.
    if (text.size() != 19 || text.substr(0, 3) != "pj-") return false;
    return std::all_of(text.begin() + 3, text.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::string job_handle_message(std::string_view text) {
    return quoted_for_message(text) +
           " is not a job's handle: they read pj- and sixteen hexadecimal digits (`vop-quantum providers jobs` lists them)";
}

// The handle is checked before it becomes part of a path, and the owners before anything is
// opened. The text must then be UTF-8, be JSON, carry the known format and have the string members
// listed below; each failure names the file.
Result<LedgerJson> read_job_record(const fs::path& folder, std::string_view handle) {
    if (!is_job_handle(handle)) return Error{job_handle_message(handle)};
    if (auto refused = ledger_folder_refusal(folder, ::geteuid())) return Error{*refused};
    const fs::path path = folder / (std::string(handle) + ".json");
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // errno is kept at once, since building the message may make calls that change it.
        int code = errno;
        if (code == ENOENT || code == ENOTDIR)
            return Error{"no job " + std::string(handle) + " is recorded here (" + path.string() + ")"};
        return Error{path.string() + ": " + std::strerror(code)};
    }
    ledger_close_folder(folder);
    ledger_close_file(fd);
    std::string text;
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int code = errno;
            ::close(fd);
            return Error{path.string() + ": " + std::strerror(code)};
        }
        if (n == 0) break;
        text.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (!utf8_valid(text)) return Error{path.string() + ": stream did not contain valid UTF-8"};
    auto value = read_json_text(text);
    if (!value) return Error{path.string() + ": not a job's record: " + value.error()};
    const LedgerJson& record = value.value();
    auto format = record.is_object() ? record.find("format") : record.end();
    if (!record.is_object() || format == record.end() || !format->is_string() ||
        format->get<std::string>() != kProviderJobFormat)
        return Error{path.string() + ": not a job's record: its format is not vop.rodavar.provider-job/1"};
    // Later code relies on this: save_job_record reads the state as a string without testing it
    // again.
    for (const char* member : {"handle", "provider", "state"}) {
        auto it = record.find(member);
        if (it == record.end() || !it->is_string())
            return Error{path.string() + ": not a job's record: it has no " + member};
    }
    return std::move(value).value();
}

std::string job_record_text(const LedgerJson& record) {
    // The members keep the order in which they were put in, as the record is an ordered JSON
    // value. Invalid UTF-8 is replaced instead of throwing.
    return record.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

bool is_final_job_state(std::string_view state) { return state == "done" || state == "failed" || state == "cancelled"; }

namespace {

// An exclusive flock on the folder itself, held for the life of the object. It adds no file to
// the folder, and it excludes threads of this process as well as other processes.
class FolderLock {
public:
    explicit FolderLock(const fs::path& folder) {
        fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ < 0) return;
        // A signal can interrupt the wait, so it is taken up again. The lock belongs to this open
        // of the folder, which is why a second FolderLock in the same process waits too.
        while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~FolderLock() {
        if (fd_ >= 0) ::close(fd_);  // closing drops the lock
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int fd_ = -1;
};

}  // namespace

// The record is read and written: if a final one already stands, it is copied into record and the
// call succeeds. Saving "running" over a stored "done" leaves the file alone and hands the caller
// the "done" record.
Status save_job_record(const fs::path& folder, LedgerJson& record) {
    const std::string handle = listing_handle(record);
    if (!is_job_handle(handle)) return Error{job_handle_message(handle)};
    const fs::path target = folder / (handle + ".json");
    if (auto made = ledger_make_folder(folder); !made) return made;
    // A folder that cannot be locked cannot be written either: the write below names why.
    FolderLock lock(folder);
    // Must run under the lock and the write must follow under the same lock, or another process
    // could store a final state in between and lose it. A failed read counts as no standing
    // record.
    if (auto standing = read_job_record(folder, handle)) {
        const auto state = standing->find("state");
        if (is_final_job_state(state->get<std::string>())) {
            record = std::move(standing).value();
            return {};
        }
    }
    auto written = write_file_atomically(target, job_record_text(record), 0600);
    if (!written) {
        // The writer names the file it failed on; the caller is told of the record's own file.
        const std::string& why = written.error();
        // Keeps what follows the last ": ", so "x.tmp: No space left" becomes "No space left"
        // behind the record's own path.
        auto colon = why.rfind(": ");
        return Error{target.string() + ": " + (colon == std::string::npos ? why : why.substr(colon + 2))};
    }
    return {};
}

Status write_job_record(const fs::path& folder, const LedgerJson& record) {
    // save_job_record may replace the record it is given, so it works on a copy. A caller of this
    // form is not told when a final record was kept instead.
    LedgerJson copy = record;
    return save_job_record(folder, copy);
}

LedgerListing list_job_records(const fs::path& folder) {
    LedgerListing listing;
    if (auto refused = ledger_folder_refusal(folder, ::geteuid())) {
        listing.problems.push_back(*refused);
        return listing;
    }
    std::error_code ec;
    fs::directory_iterator it(folder, ec), end;
    // A folder that cannot be opened, such as one not made yet, gives an empty listing and no
    // problem.
    if (ec) return listing;
    for (; it != end; it.increment(ec)) {
        if (ec) break;
        const fs::path name = it->path().filename();
        if (name.extension() != ".json") continue;
        const std::string stem = name.stem().string();
        if (!is_job_handle(stem)) continue;
        auto record = read_job_record(folder, stem);
        // One unreadable record goes to the problems with its message, and the rest are still
        // listed.
        if (record) listing.records.push_back(std::move(record).value());
        else listing.problems.push_back(record.error());
    }
    // Oldest first, with equal times settled by handle, so the order does not depend on how the
    // file system lists the folder.
    std::stable_sort(listing.records.begin(), listing.records.end(), [](const LedgerJson& a, const LedgerJson& b) {
        auto ta = listing_time(a), tb = listing_time(b);
        if (ta != tb) return ta < tb;
        return listing_handle(a) < listing_handle(b);
    });
    return listing;
}

}  // namespace vop::qpu
