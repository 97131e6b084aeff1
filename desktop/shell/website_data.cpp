/*
 * Works out the data folder's path from the environment, then makes it one level at a time.
 * website_data_folder settles the path alone; make_website_data_folder calls it and stops at the
 * first level it cannot make.
 */
#include "shell/website_data.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace vop::shell {

namespace {

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

}  // namespace

Result<std::string> website_data_folder() {
    std::string base = environment("XDG_DATA_HOME");
    if (base.empty() || base.front() != '/') {
        const std::string home = environment("HOME");
        if (home.empty()) return fail("no folder for the page's data: set XDG_DATA_HOME or HOME");
        base = home + "/.local/share";
    }
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    return base + "/vop/caldra";
}

Result<std::string> make_website_data_folder() {
    auto folder = website_data_folder();
    if (!folder) return folder;
    const std::string& path = folder.value();
    // Starting after the leading slash, /home/a/.local is made as /home, /home/a, /home/a/.local;
    // npos makes the last part the whole path and ends the loop.
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return fail(part + ": the page's data folder cannot be made (" + std::strerror(errno) + ")");
        if (slash == std::string::npos) break;
    }
    struct stat info {};
    // mkdir reports EEXIST for a plain file too, so the end result is tested here.
    if (stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return fail(path + ": the page's data folder is not a folder: move it away");
    return folder;
}

}  // namespace vop::shell
