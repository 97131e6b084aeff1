/*
 * Locates the user's configuration directory and replaces files as a whole. New bytes go to a
 * temporary file beside the target, are flushed to disk and then renamed over it, so a failure
 * before the rename leaves the old file in place.
 */
#include "registry/config_files.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <unistd.h>

namespace vop::qpu {

namespace {

// A variable set to nothing gives an empty string, distinct from an unset one.
std::optional<std::string> env_value(const char* name) {
    const char* v = std::getenv(name);
    if (!v) return std::nullopt;
    return std::string(v);
}

// Takes the code as an argument because a later call such as close may overwrite errno.
Error system_error(const std::filesystem::path& path, int code) {
    return Error{path.string() + ": " + std::strerror(code)};
}

// The temporary file is named by the process id alone, so two threads writing one target would
// share it and could rename a torn file: writes of one target in this process go one at a time.
std::mutex& target_lock(const std::filesystem::path& target) {
    // Guards only the map and is released before any writing, so different targets do not wait for
    // each other. Entries are never erased, which keeps the returned reference valid.
    static std::mutex registry_guard;
    static std::map<std::string, std::unique_ptr<std::mutex>> locks;
    std::error_code ec;
    auto absolute = std::filesystem::absolute(target, ec);
    const std::string key = (ec ? target : absolute).lexically_normal().string();
    std::lock_guard<std::mutex> guard(registry_guard);
    auto& slot = locks[key];
    if (!slot) slot = std::make_unique<std::mutex>();
    return *slot;
}

}  // namespace

// An empty XDG_CONFIG_HOME or HOME counts as unset and the next choice is tried.
std::optional<std::filesystem::path> config_dir() {
    if (auto xdg = env_value("XDG_CONFIG_HOME"); xdg && !xdg->empty()) return std::filesystem::path(*xdg);
    if (auto home = env_value("HOME"); home && !home->empty()) return std::filesystem::path(*home) / ".config";
    if (auto appdata = env_value("APPDATA")) return std::filesystem::path(*appdata);
    return std::nullopt;
}

Status write_file_atomically(const std::filesystem::path& target, std::string_view bytes, unsigned mode) {
    std::lock_guard<std::mutex> one_writer(target_lock(target));
    std::error_code ec;
    if (target.has_parent_path()) {
        std::filesystem::create_directories(target.parent_path(), ec);
        if (ec) return Error{target.parent_path().string() + ": " + ec.message()};
    }
    auto temp = target;
    temp.replace_extension("tmp-" + std::to_string(::getpid()));
    ::unlink(temp.c_str());
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) return system_error(temp, errno);
    std::size_t done = 0;
    // write may accept only part of the bytes, so the loop resumes at `done`; an interrupted call
    // is simply repeated.
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            int code = errno;
            ::close(fd);
            return system_error(temp, code);
        }
        done += static_cast<std::size_t>(n);
    }
    // Flushed before the rename, so that after a crash the target's name does not lead to
    // unwritten content.
    if (::fsync(fd) != 0) {
        int code = errno;
        ::close(fd);
        return system_error(temp, code);
    }
    if (::close(fd) != 0) return system_error(temp, errno);
    if (::rename(temp.c_str(), target.c_str()) != 0) return system_error(target, errno);
    return {};
}

}  // namespace vop::qpu
