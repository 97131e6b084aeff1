/*
 * Finds the store folder from the environment, lists the names in it and loads one target by name.
 * Loading runs through a name check, stat, a raw read with a UTF-8 check, JSON parsing and the
 * target reader, and the first step to fail decides the outcome: no target, or an error text that
 * starts with the path. Listing and loading each look up the folder anew, so a change of
 * environment between them moves both.
 */
#include "target_store.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "core/utf8.hpp"
#include "json/json_text.hpp"
#include "targets/document.hpp"

namespace vop::store {

namespace {

// Keeps unset (none) apart from empty (an empty string), because target_store_dir treats the two
// differently for APPDATA.
std::optional<std::string> environment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

// A name that would leave the folder (or name the folder itself) names no stored target.
bool stays_in_folder(std::string_view name) {
    return name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos && name != "." &&
           name != "..";
}

std::string os_reason(int error) { return std::strerror(error); }

// The whole file, or the reason it could not be read.
Result<std::string> read_whole(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fail(os_reason(errno));
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            // A signal cut the read short before it delivered a byte, so nothing is lost by trying
            // again.
            if (errno == EINTR) continue;
            // Saved first, because close may overwrite errno.
            const int error = errno;
            ::close(fd);
            return fail(os_reason(error));
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (auto bad = utf8_first_invalid(text)) {
        return fail("the file is not UTF-8 text (byte " + std::to_string(*bad) + ")");
    }
    return text;
}

}  // namespace

std::string path_text(const std::filesystem::path& path) { return utf8_repaired(path.native()); }

std::optional<std::filesystem::path> target_store_dir() {
    if (auto dir = environment("VOP_RODAVAR_TARGETS"); dir && !dir->empty()) return std::filesystem::path(*dir);
    std::filesystem::path base;
    if (auto xdg = environment("XDG_CONFIG_HOME"); xdg && !xdg->empty()) {
        base = *xdg;
    } else if (auto home = environment("HOME"); home && !home->empty()) {
        base = std::filesystem::path(*home) / ".config";
    } else if (auto appdata = environment("APPDATA")) {
        // Empty is accepted here, which leaves base empty and gives the relative path
        // vop/rodavar-targets.
        base = *appdata;
    } else {
        return std::nullopt;
    }
    return base / "vop" / "rodavar-targets";
}

Result<std::optional<targets::Target>> read_stored_target(std::string_view name) {
    using Found = std::optional<targets::Target>;
    const auto dir = target_store_dir();
    if (!dir || !stays_in_folder(name)) return Found();
    const std::filesystem::path path = *dir / (std::string(name) + ".json");
    struct stat info {};
    // stat follows links, so a link to a regular file counts and a dangling one does not. Whatever
    // makes stat fail, the caller gets no target rather than an error.
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return Found();
    const std::string shown = path_text(path);
    auto text = read_whole(path);
    if (!text) return fail(shown + ": " + text.error());
    auto value = read_json_text(*text);
    if (!value) return fail(shown + ": not JSON: " + value.error());
    auto target = targets::read_target(*value);
    if (!target) return fail(shown + ": " + target.error());
    return Found(std::move(*target));
}

std::vector<std::string> stored_target_names() {
    std::vector<std::string> names;
    const auto dir = target_store_dir();
    if (!dir) return names;
    std::error_code error;
    std::filesystem::directory_iterator it(*dir, error);
    if (error) return names;
    for (const std::filesystem::directory_iterator end; it != end; it.increment(error)) {
        // A failure midway keeps the names gathered so far.
        if (error) break;
        const std::string file = it->path().filename().native();
        if (!utf8_valid(file) || !file.ends_with(".json")) continue;
        // Drops the five characters of ".json": "b.json" gives "b", and a file called just ".json"
        // gives the empty name.
        names.push_back(file.substr(0, file.size() - 5));
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace vop::store
