/*
 * Reads and writes a store of demotion records kept as JSON: one main file, side files next to it,
 * and temporaries used while writing. A write goes to a locked temporary in the store's folder,
 * which is flushed and then renamed over the target. File names tie the parts together:
 * create_locked_temporary builds them, classify_store_name recognises them, and the sweep removes
 * old temporaries whose lock is free. Readers treat an absent file or folder as empty but fail on
 * content that cannot be read or parsed.
 */
#include "landscape/member/demotion_files.hpp"

#include <fcntl.h>
#include <sodium.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "core/utf8.hpp"

namespace vop::landscape {

namespace fs = std::filesystem;

namespace demotion_files_detail {

std::atomic<std::uint64_t> temporary_counter{0};

std::string system_error_text(int error) { return std::strerror(error); }

// Empty text is refused, so a name with nothing between two dots is not taken for a temporary.
bool all_of(const std::string& text, bool (*accept)(char)) {
    if (text.empty()) return false;
    for (char c : text)
        if (!accept(c)) return false;
    return true;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_lower_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f'); }

// A read broken off by a signal is retried; on other failures errno is left for the caller's
// message.
std::optional<std::string> read_whole_fd(int fd) {
    std::string content;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (got == 0) return content;
        content.append(buffer, static_cast<std::size_t>(got));
    }
}

// One JSON object; a top-level name given twice keeps its later value.
Result<DemotionMap> parse_demotions(const std::string& content) {
    nlohmann::ordered_json value;
    try {
        value = nlohmann::ordered_json::parse(content);
    } catch (const nlohmann::json::exception& e) {
        return fail(e.what());
    }
    if (!value.is_object()) return fail(std::string("the content is ") + value.type_name() + ", not an object");
    DemotionMap map;
    for (auto it = value.begin(); it != value.end(); ++it) map[it.key()] = it.value();
    return map;
}

}  // namespace demotion_files_detail

// The old descriptor is closed before the new one is taken, and self-assignment must be skipped or
// it would close the descriptor it keeps.
FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.release();
    }
    return *this;
}

FileHandle::~FileHandle() {
    if (fd_ >= 0) ::close(fd_);
}

// A path without a folder part gets ".", because an empty path cannot be listed.
StoreNames store_names(const fs::path& path) {
    StoreNames names;
    const fs::path file = path.filename();
    names.name = file.empty() ? std::string("demotions") : utf8_repaired(file.string());
    names.folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    return names;
}

fs::path lock_file_path(const fs::path& path) { return fs::path(path.string() + ".lock"); }

// For a store named d.json, .d.json.write.41.7.tmp is a temporary, and .d.json.demotion. followed
// by 32 lower-case hex digits and .json is a side file. Names that match neither form are other,
// which keeps the sweep and the side reader away from foreign files.
StoreFileClass classify_store_name(const std::string& name, const std::string& entry) {
    using namespace demotion_files_detail;
    if (!utf8_valid(entry)) return StoreFileClass::other;
    const std::string side_prefix = "." + name + ".demotion.";
    if (entry.size() == side_prefix.size() + 32 + 5 && entry.starts_with(side_prefix) && entry.ends_with(".json") &&
        all_of(entry.substr(side_prefix.size(), 32), is_lower_hex))
        return StoreFileClass::side;
    const std::string prefix = "." + name + ".";
    if (entry.size() > prefix.size() + 4 && entry.starts_with(prefix) && entry.ends_with(".tmp")) {
        const std::string rest = entry.substr(prefix.size(), entry.size() - prefix.size() - 4);
        std::vector<std::string> parts;
        std::size_t start = 0;
        for (;;) {
            const auto dot = rest.find('.', start);
            parts.push_back(rest.substr(start, dot - start));
            if (dot == std::string::npos) break;
            start = dot + 1;
        }
        if (parts.size() == 3 && (parts[0] == "demotion" || parts[0] == "write" || parts[0] == "probe") &&
            all_of(parts[1], is_digit) && all_of(parts[2], is_digit))
            return StoreFileClass::temporary;
    }
    return StoreFileClass::other;
}

std::uint64_t random_name_word(std::uint64_t n) {
    std::uint64_t word = 0;
    randombytes_buf(&word, sizeof word);
    return word ^ n;
}

// Returns a new, exclusively locked file beside path. The lock lasts while the returned handle
// keeps the file open, and the kernel drops it if the process dies, which lets the sweep tell
// abandoned files from live ones. The kind must be demotion, write or probe, or
// classify_store_name will not recognise what is left behind.
Result<LockedTemporary> create_locked_temporary(const fs::path& path, const std::string& kind) {
    using demotion_files_detail::system_error_text;
    const std::string name = store_names(path).name;
    int last_error = EEXIST;
    for (int attempt = 0; attempt < 64; ++attempt) {
        const std::uint64_t counter = demotion_files_detail::temporary_counter.fetch_add(1);
        fs::path temporary = path;
        temporary.replace_filename("." + name + "." + kind + "." + std::to_string(::getpid()) + "." +
                                   std::to_string(counter) + ".tmp");
        // O_EXCL makes a taken name fail instead of being reused; only that case tries the next
        // counter value, at most 64 attempts in all.
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) {
            last_error = errno;
            if (errno == EEXIST) continue;
            return fail(system_error_text(last_error));
        }
        FileHandle handle(fd);
        int locked = 0;
        do locked = ::flock(fd, LOCK_EX);
        while (locked != 0 && errno == EINTR);
        if (locked != 0) {
            const int error = errno;
            std::error_code ignored;
            fs::remove(temporary, ignored);
            return fail(system_error_text(error));
        }
        return LockedTemporary{std::move(temporary), std::move(handle)};
    }
    return fail(system_error_text(last_error));
}

// The target is replaced in one step: rename comes last, so a failure before it leaves the old
// file untouched and the temporary is removed. The target must be on the same file system as path,
// since rename cannot cross from one to another.
Status write_whole(const fs::path& path, const std::string& kind, const std::string& bytes,
                   std::optional<mode_t> attributes, const fs::path& target) {
    using demotion_files_detail::system_error_text;
    auto temporary = create_locked_temporary(path, kind);
    if (!temporary) return fail(temporary.error());
    const int fd = temporary->handle.fd();
    const auto abandon = [&](int error) -> Status {
        std::error_code ignored;
        fs::remove(temporary->path, ignored);
        return fail(system_error_text(error));
    };
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t put = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (put < 0) {
            if (errno == EINTR) continue;
            return abandon(errno);
        }
        written += static_cast<std::size_t>(put);
    }
    // Mode and data are settled before the rename, so the target name does not show a file with
    // the wrong mode or with content still unflushed.
    if (attributes && ::fchmod(fd, *attributes) != 0) return abandon(errno);
    if (::fsync(fd) != 0) return abandon(errno);
    if (::rename(temporary->path.c_str(), target.c_str()) != 0) return abandon(errno);
    return {};
}

std::string demotions_text(const DemotionMap& map) {
    if (map.empty()) return "{}";
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    for (const auto& [identity, record] : map) object[identity] = record;
    // The replace handler substitutes invalid UTF-8, where the default would throw.
    return object.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

Result<DemotionsFile> read_demotions_file(const fs::path& path) {
    using namespace demotion_files_detail;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // A store not yet written counts as empty; other open errors fail, so an unreadable store
        // is not mistaken for an empty one.
        if (errno == ENOENT) return DemotionsFile{};
        return fail(path.string() + " cannot be read: " + system_error_text(errno));
    }
    FileHandle handle(fd);
    struct stat info{};
    if (::fstat(fd, &info) != 0) return fail(path.string() + " cannot be read: " + system_error_text(errno));
    const auto content = read_whole_fd(fd);
    if (!content) return fail(path.string() + " cannot be read: " + system_error_text(errno));
    auto map = parse_demotions(*content);
    if (!map) return fail(path.string() + " does not parse as demotions: " + map.error());
    return DemotionsFile{std::move(map).value(), info.st_mode & 07777};
}

Result<SideFiles> read_side_files(const fs::path& path) {
    using namespace demotion_files_detail;
    const auto names = store_names(path);
    SideFiles side;
    std::error_code error;
    fs::directory_iterator it(names.folder, error);
    if (error) {
        if (error == std::errc::no_such_file_or_directory) return side;
        return fail("the folder " + names.folder.string() + " cannot be read: " + error.message());
    }
    for (; it != fs::directory_iterator(); it.increment(error)) {
        if (error) return fail("the folder " + names.folder.string() + " cannot be read: " + error.message());
        const fs::path entry = it->path();
        if (classify_store_name(names.name, entry.filename().string()) != StoreFileClass::side) continue;
        const int fd = ::open(entry.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            // A file removed between the listing and the open is skipped as if it had not been
            // listed.
            if (errno == ENOENT) continue;
            return fail(entry.string() + " cannot be read: " + system_error_text(errno));
        }
        FileHandle handle(fd);
        const auto content = read_whole_fd(fd);
        if (!content) return fail(entry.string() + " cannot be read: " + system_error_text(errno));
        auto map = parse_demotions(*content);
        if (!map) return fail(entry.string() + " does not parse as demotions: " + map.error());
        // A record already gathered is kept by emplace, so if two side files share an identity the
        // first one read wins.
        for (auto& [identity, record] : map.value()) side.map.emplace(identity, std::move(record));
        side.paths.push_back(entry);
    }
    // A failed increment turns the iterator into the end one and leaves the loop, so the error has
    // to be looked at here as well.
    if (error) return fail("the folder " + names.folder.string() + " cannot be read: " + error.message());
    return side;
}

void sweep_stale_temporaries(const fs::path& path) {
    sweep_stale_temporaries(path, fs::file_time_type::clock::now());
}

void sweep_stale_temporaries(const fs::path& path, fs::file_time_type now) {
    const auto names = store_names(path);
    std::error_code error;
    fs::directory_iterator it(names.folder, error);
    if (error) return;
    for (; it != fs::directory_iterator(); it.increment(error)) {
        if (error) return;
        const fs::path entry = it->path();
        if (classify_store_name(names.name, entry.filename().string()) != StoreFileClass::temporary) continue;
        std::error_code status_error;
        const auto status = fs::symlink_status(entry, status_error);
        if (status_error || fs::is_directory(status) || fs::is_symlink(status)) continue;
        const auto written = fs::last_write_time(entry, status_error);
        // A new file may not be locked yet, so it is left alone for ten seconds: one written 4
        // seconds ago stays, one written 12 seconds ago goes on to the lock test. A time in the
        // future is skipped too.
        if (status_error || written > now || now - written < std::chrono::seconds(10)) continue;
        const int fd = ::open(entry.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) continue;
        FileHandle handle(fd);
        // A writer still at work holds this lock, so the non-blocking attempt fails and its file
        // stays.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            std::error_code ignored;
            fs::remove(entry, ignored);
        }
    }
}

}  // namespace vop::landscape
