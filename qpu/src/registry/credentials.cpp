/*
 * Keeps a credential in a file named after its provider, and reads settings from the environment.
 * The store's methods check the name before joining it to the folder, so a path is built only from
 * a name that passed. put then checks the size, prepares the folder and hands the bytes to
 * write_file_atomically; get opens, inspects and reads through one descriptor. env_setting does
 * not touch the store and trims with the two white-space helpers.
 */
#include "registry/credentials.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/quoted_character.hpp"
#include "lib/provider_error.hpp"
#include "lib/redaction.hpp"
#include "registry/config_files.hpp"

namespace vop::qpu {

namespace {

// The code is a parameter because a close() between the failure and the message may change errno.
Error system_error(const std::filesystem::path& path, int code) {
    return Error{path.string() + ": " + std::strerror(code)};
}

bool name_byte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
}

Error not_private(const std::filesystem::path& path) {
    return Error{path.string() + ": a credential file is readable by you only: chmod 600 " + path.string()};
}

// The length of Unicode white space at the front of s, or 0.
std::size_t space_at(std::string_view s) {
    static const std::string_view wide[] = {"\xC2\x85", "\xC2\xA0", "\xE1\x9A\x80", "\xE2\x80\xA8", "\xE2\x80\xA9",
                                            "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80"};
    if (s.empty()) return 0;
    if (s[0] == ' ' || (s[0] >= '\t' && s[0] <= '\r')) return 1;
    for (auto w : wide)
        if (s.substr(0, w.size()) == w) return w.size();
    // The cast matters where char is signed: a byte of 0x80 or more would be negative and fail the
    // range test.
    if (s.size() >= 3 && s.substr(0, 2) == "\xE2\x80" && static_cast<unsigned char>(s[2]) >= 0x80 &&
        static_cast<unsigned char>(s[2]) <= 0x8A)
        return 3;  // U+2000..U+200A
    return 0;
}

// Tries the last 1, 2 and 3 bytes, and accepts a suffix only when space_at spans all of it. For
// "ab\xC2\xA0" the last byte alone matches nothing, then the last two match, giving 2.
std::size_t space_before(std::string_view s) {
    for (std::size_t len : {1, 2, 3}) {
        if (s.size() < len) break;
        if (space_at(s.substr(s.size() - len)) == len) return len;
    }
    return 0;
}

}  // namespace

// With no '/' allowed and no leading '.', a name cannot be "..", nor reach outside the store's
// folder.
bool is_provider_name(const std::string& name) {
    bool ok = !name.empty() && name.size() <= 63 && name[0] != '.' && name[0] != '_' && name[0] != '-';
    for (char c : name) ok = ok && name_byte(c);
    return ok;
}

Status check_provider_name(const std::string& name) {
    if (is_provider_name(name)) return {};
    return Error{quoted_debug_text(name) + kProviderNameRule};
}

Status check_credential_size(std::string_view credential, const std::string& what) {
    if (credential.size() >= kLeastSecretBytes) return {};
    return Error{what + " is " + std::to_string(credential.size()) + (credential.size() == 1 ? " byte" : " bytes") +
                 "; a credential of at least " + std::to_string(kLeastSecretBytes) + " bytes is needed"};
}

Result<std::optional<std::string>> FileCredentialStore::get(const std::string& name) {
    if (auto checked = check_provider_name(name); !checked) return Error{checked.error()};
    auto path = dir_ / name;
    // O_NOFOLLOW makes a symbolic link fail with ELOOP, and O_NONBLOCK keeps the open from waiting
    // on a FIFO that has no writer.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT) return std::optional<std::string>{};
        if (errno == ELOOP) return not_private(path);
        return system_error(path, errno);
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        int code = errno;
        ::close(fd);
        return system_error(path, code);
    }
    // A directory opens for reading without error, so it is told apart here, ahead of the chmod
    // 600 advice.
    if (S_ISDIR(st.st_mode)) {
        ::close(fd);
        return system_error(path, EISDIR);
    }
    // Tested on the open descriptor, so the file checked is the file read. Any group or other bit
    // refuses it: 0640 & 077 is 040, while 0400 passes.
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
        ::close(fd);
        return not_private(path);
    }
    std::string content;
    char buffer[4096];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            int code = errno;
            ::close(fd);
            return system_error(path, code);
        }
        if (n == 0) break;
        content.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (lossy_utf8(content) != content) return Error{path.string() + ": stream did not contain valid UTF-8"};
    // The content is returned untrimmed, so a final newline counts as part of the credential; an
    // empty file gives an empty string, not nothing.
    return std::optional<std::string>(std::move(content));
}

Status FileCredentialStore::put(const std::string& name, const std::string& credential) {
    if (auto checked = check_provider_name(name); !checked) return checked;
    if (auto sized = check_credential_size(credential, "the credential for " + name); !sized) return sized;
    std::error_code ec;
    std::filesystem::create_directories(dir_, ec);
    if (ec) return Error{dir_.string() + ": " + ec.message()};
    // create_directories leaves an existing folder's mode alone, so the mode is set every time,
    // before the credential is written.
    if (::chmod(dir_.c_str(), 0700) != 0) return system_error(dir_, errno);
    return write_file_atomically(dir_ / name, credential, 0600);
}

Status FileCredentialStore::remove(const std::string& name) {
    if (auto checked = check_provider_name(name); !checked) return checked;
    auto path = dir_ / name;
    // A file already gone counts as removed, so a repeated call succeeds.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return system_error(path, errno);
    return {};
}

Result<std::string> env_setting(const std::string& name) {
    const char* raw = std::getenv(name.c_str());
    std::string_view v = raw ? raw : "";
    // A value that is not valid UTF-8 is reported in the same way as an absent one.
    if (raw && lossy_utf8(v) == v) {
        while (std::size_t n = space_at(v)) v.remove_prefix(n);
        while (std::size_t n = space_before(v)) v.remove_suffix(n);
        if (!v.empty()) return std::string(v);
    }
    return Error{name + " is not set"};
}

std::vector<std::string> cloud_tasks_secrets(const SigningKeys& keys) {
    std::vector<std::string> out = {keys.access_key_id, keys.secret_access_key};
    if (keys.session_token) out.push_back(*keys.session_token);
    return out;
}

}  // namespace vop::qpu
