/*
 * Puts bytes into new files without replacing existing ones, reporting failures as errno codes.
 * Publishing writes and syncs a hidden temporary file, then hard-links it to the first free name,
 * so that name appears with its content complete. If linking fails for a reason other than a taken
 * or invalid name, the file is created directly under the name instead.
 */
#include "shell/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "shell/random.hpp"

namespace vop::shell {

namespace {

// Creates a new file (no link followed, nothing replaced) with the bytes; removed again when
// writing fails.
int create_with(const std::string& path, std::string_view bytes, mode_t mode) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    // Returns before the unlink below, so a file that was already there is not removed.
    if (fd < 0) return errno;
    int code = write_fully(fd, bytes);
    // These two codes mean that the file cannot be synced at all, not that writing it failed.
    if (code == 0 && ::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) code = errno;
    if (::close(fd) != 0 && code == 0 && errno != EINTR) code = errno;
    if (code != 0) ::unlink(path.c_str());
    return code;
}

// Stays in the target's folder because a hard link cannot cross file systems. "/a/b.txt" becomes
// "/a/.b.txt." followed by the process id, a dot and 16 hex digits. Without random bytes the
// digits are all zero and only the process id sets names apart.
std::string temporary_name(const std::string& path) {
    const auto slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty()) name = "file";
    unsigned long long extra = 0;
    if (random_bytes(&extra, sizeof extra) != 0) extra = 0;
    char tail[64];
    std::snprintf(tail, sizeof tail, ".%ld.%016llx", static_cast<long>(::getpid()), extra);
    return folder + "." + name + tail;
}

}  // namespace

int write_fully(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        // No progress on a non-empty buffer would repeat forever, so it ends as an I/O error.
        if (n == 0) return EIO;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

std::string errno_text(int code) {
    char buffer[256];
    // This is the GNU form, which may return a fixed text and leave the buffer untouched, so the
    // returned pointer is what counts.
    return std::string(strerror_r(code, buffer, sizeof buffer));
}

int make_folders(const std::string& path, mode_t mode, std::string* failed) {
    // Starting at 1 skips the empty prefix before a leading slash: "/a/b" makes "/a", then "/a/b".
    // An empty path makes nothing and answers 0.
    for (std::size_t at = 1; at <= path.size(); ++at) {
        if (at != path.size() && path[at] != '/') continue;
        const std::string prefix = path.substr(0, at);
        if (::mkdir(prefix.c_str(), mode) == 0 || errno == EEXIST) {
            struct stat info {};
            // EEXIST is also the answer for a plain file, so the prefix must prove to be a folder;
            // stat follows links, so a link to a folder will do.
            if (::stat(prefix.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) continue;
            if (failed) *failed = prefix;
            return ENOTDIR;
        }
        if (failed) *failed = prefix;
        return errno;
    }
    return 0;
}

int publish_new_file(const std::string& path, std::string_view bytes, mode_t mode) {
    std::string tried;
    // The empty second name ends the list, so a taken path answers EEXIST instead of moving on to
    // another name.
    return publish_under_first_free([&](unsigned long at) { return at == 0 ? path : std::string(); }, bytes, mode,
                                    tried);
}

int publish_under_first_free(const std::function<std::string(unsigned long)>& name, std::string_view bytes,
                             mode_t mode, std::string& tried) {
    tried = name(0);
    // A zero byte would cut the name short in the system calls and create a different file.
    if (tried.find('\0') != std::string::npos) return EINVAL;
    std::string temporary = temporary_name(tried);
    int code = create_with(temporary, bytes, mode);
    if (code == EEXIST) {
        temporary = temporary_name(tried);
        code = create_with(temporary, bytes, mode);
    }
    if (code != 0) return code;
    // Tries the names from the one at `at` with `attempt` while it answers EEXIST.
    unsigned long at = 0;
    // Both passes share at and tried, so the second resumes at the name where linking stopped. If
    // name(0) and name(1) are taken, name(2) is used and tried tells the caller so.
    auto in_turn = [&](const std::function<int(const std::string&)>& attempt) {
        for (std::string next = tried; !next.empty(); next = name(++at)) {
            tried = std::move(next);
            if (tried.find('\0') != std::string::npos) return EINVAL;
            const int outcome = attempt(tried);
            if (outcome != EEXIST) return outcome;
        }
        return EEXIST;
    };
    const int linked = in_turn([&](const std::string& path) { return ::link(temporary.c_str(), path.c_str()) == 0 ? 0 : errno; });
    ::unlink(temporary.c_str());
    if (linked == 0 || linked == EEXIST || linked == EINVAL) return linked;
    // A file system without hard links: create the files themselves, still never replacing one.
    return in_turn([&](const std::string& path) { return create_with(path, bytes, mode); });
}

}  // namespace vop::shell
