/*
 * Finds or creates the user's signing key and reads the memory budget, both from settings looked
 * up through an EnvLookup. A key file goes through read_key_file, which checks permissions, then
 * key_from_file and parse_key_text, which turn its hex digits into a seed and the seed into a key.
 * When no key is named and the default file is absent, load_signing_key draws a seed and publishes
 * it as a new file. Seeds and the texts read from or written to key files are wiped with
 * sodium_memzero once used.
 */
#include "main/key.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <sodium.h>

#include "core/unicode_props.hpp"
#include "core/utf8.hpp"
#include "shell/files.hpp"
#include "shell/random.hpp"

namespace vop::desktop {

namespace {

// Gives 0 to 15 for a hex digit of either case, and -1 for any other character, which
// parse_key_text takes as a refusal.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The text without Unicode white space at either end (the text is valid UTF-8).
std::string_view trim_white_space(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size()) {
        char32_t code = 0;
        const std::size_t n = utf8_decode(text, start, code);
        if (n == 0 || !unicode_white_space(code)) break;
        start += n;
    }
    std::size_t end = text.size();
    while (end > start) {
        // Steps back over continuation bytes (10xxxxxx) to the start of the last character. For
        // U+3000, bytes E3 80 80, it stops at E3, and the decoded length 3 must equal end - back
        // before the character is dropped.
        std::size_t back = end - 1;
        while (back > start && (static_cast<unsigned char>(text[back]) & 0xC0) == 0x80) --back;
        char32_t code = 0;
        if (utf8_decode(text, back, code) != end - back || !unicode_white_space(code)) break;
        end = back;
    }
    return text.substr(start, end - start);
}

Status random_bytes(void* out, std::size_t size) {
    if (const int code = shell::random_bytes(out, size); code != 0) return fail(shell::errno_text(code));
    return {};
}

// At most one of code and reason is set; key_from_file looks at both before it uses text.
struct FileRead {
    int code = 0;  // errno of the failure, 0 on success
    std::string text;
    std::string reason;  // a failure that is not an errno
};

// The whole file, refused when group or others may open it.
FileRead read_key_file(const std::string& path) {
    FileRead out;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        out.code = errno;
        return out;
    }
    struct stat info {};
    // The checks use the open descriptor, so they apply to the very file that is read even if the
    // path is replaced meanwhile. A directory opens for reading without error, so it is caught
    // here, ahead of the advice to chmod.
    if (::fstat(fd, &info) != 0) {
        out.code = errno;
    } else if (S_ISDIR(info.st_mode)) {
        out.code = EISDIR;
    } else if ((info.st_mode & 077) != 0) {
        // Mode 0644 leaves 044 under the mask 077 and is refused, while 0600 leaves 0. The 07777
        // mask drops the file type bits, so the four octal digits fit the buffer.
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
        out.reason = path + ": other users can open this key file (mode " + mode + "): chmod 600 " + path;
    } else {
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0) {
                if (errno == EINTR) continue;
                out.code = errno;
                break;
            }
            if (n == 0) break;
            out.text.append(buffer, static_cast<std::size_t>(n));
        }
        sodium_memzero(buffer, sizeof buffer);
    }
    ::close(fd);
    return out;
}

// Reads and parses an existing key file; the read's failure as "{path}: {reason}".
Result<UserKey> key_from_file(const std::string& path, FileRead read) {
    // The reason already names the path, so it is passed on as it is; an errno gets the path put
    // before it.
    if (!read.reason.empty()) return fail(std::move(read.reason));
    if (read.code != 0) return fail(path + ": " + shell::errno_text(read.code));
    if (!utf8_valid(read.text)) {
        sodium_memzero(read.text.data(), read.text.size());
        return fail(path + ": stream did not contain valid UTF-8");
    }
    auto key = parse_key_text(path, read.text);
    sodium_memzero(read.text.data(), read.text.size());
    return key;
}

std::string key_text(const std::array<std::uint8_t, 32>& seed) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    // Room for 64 digits and the newline is taken at once, so the string does not regrow and leave
    // seed digits in freed memory, out of reach of the caller's wipe.
    text.reserve(65);
    for (std::uint8_t b : seed) {
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    text += '\n';
    return text;
}

}  // namespace

UserKey::~UserKey() { sodium_memzero(&key_, sizeof key_); }

// An unset variable gives nullopt and an empty one gives an empty string, a difference
// load_signing_key and read_memory_budget receive as it stands.
EnvLookup process_environment() {
    return [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        if (value == nullptr) return std::nullopt;
        return std::string(value);
    };
}

Result<UserKey> parse_key_text(std::string_view path, std::string_view text) {
    const std::string refused = std::string(path) + ": a key file holds 64 hex digits";
    const std::string_view digits = trim_white_space(text);
    if (digits.size() != 64) return fail(refused);
    std::array<std::uint8_t, 32> seed{};
    for (std::size_t i = 0; i < 32; ++i) {
        const int high = hex_value(digits[2 * i]);
        const int low = hex_value(digits[2 * i + 1]);
        if (high < 0 || low < 0) {
            sodium_memzero(seed.data(), seed.size());
            return fail(refused);
        }
        // Two digits make one byte, the high half first: "a7" gives 10 * 16 + 7 = 167.
        seed[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    SigningKey made = signing_key_from_seed(seed);
    UserKey key(made);
    sodium_memzero(&made, sizeof made);
    sodium_memzero(seed.data(), seed.size());
    return key;
}

// Makes a key from random bytes without touching any file, so it lasts only as long as the caller
// keeps it.
Result<UserKey> fresh_signing_key() {
    std::array<std::uint8_t, 32> seed{};
    if (auto drawn = random_bytes(seed.data(), seed.size()); !drawn) return std::move(drawn).take_error();
    SigningKey made = signing_key_from_seed(seed);
    UserKey key(made);
    sodium_memzero(&made, sizeof made);
    sodium_memzero(seed.data(), seed.size());
    return key;
}

Result<UserKey> load_signing_key(const EnvLookup& env) {
    std::string path;
    bool named = false;
    if (auto given = env("VOP_RODAVAR_KEY")) {
        path = *given;
        named = true;
    } else {
        // An empty or relative XDG_CONFIG_HOME counts as unset, as the XDG rule says; an empty
        // HOME likewise, so a key never lands in the working folder.
        auto config = env("XDG_CONFIG_HOME");
        auto home = env("HOME");
        if (config && !config->empty() && config->front() == '/') {
            path = *config;
        } else if (home && !home->empty()) {
            path = *home + "/.config";
        } else {
            return fail("no HOME to keep a key in: pass --key FILE");
        }
        path += "/vop/rodavar-key";
    }

    FileRead first = read_key_file(path);
    // Only a missing file at the default path leads to a new key. A named file that is missing is
    // an error, and so is a default file that exists but cannot be read or parsed, so an existing
    // key is not replaced.
    if (first.code != ENOENT || named) return key_from_file(path, std::move(first));

    // The seed is drawn before any folder is made, so a failing random source leaves nothing on
    // disk.
    std::array<std::uint8_t, 32> seed{};
    if (auto drawn = random_bytes(seed.data(), seed.size()); !drawn) {
        return fail("no random source for a new key: " + drawn.error());
    }
    // The path ends in "/vop/rodavar-key" here, so rfind finds a slash:
    // "/home/u/.config/vop/rodavar-key" gives "/home/u/.config/vop".
    const std::string folder = path.substr(0, path.rfind('/'));
    std::string failed_folder;
    if (const int code = shell::make_folders(folder, 0700, &failed_folder); code != 0) {
        sodium_memzero(seed.data(), seed.size());
        return fail(failed_folder + ": " + shell::errno_text(code));
    }
    std::string text = key_text(seed);
    const int written = shell::publish_new_file(path, text, 0600);
    sodium_memzero(text.data(), text.size());
    if (written == 0) {
        SigningKey made = signing_key_from_seed(seed);
        UserKey key(made);
        sodium_memzero(&made, sizeof made);
        sodium_memzero(seed.data(), seed.size());
        return key;
    }
    sodium_memzero(seed.data(), seed.size());
    if (written != EEXIST) return fail(path + ": " + shell::errno_text(written));
    // Another copy of the program made the key meanwhile: that one is the key.
    return key_from_file(path, read_key_file(path));
}

// Takes a whole number of GiB with an optional leading plus, so "+8" gives 8 GiB. Unset, empty or
// malformed text gives the fallback with no error.
std::uint64_t read_memory_budget(const EnvLookup& env) {
    constexpr std::uint64_t gib = std::uint64_t{1} << 30;
    constexpr std::uint64_t fallback = 16 * gib;
    auto value = env("VOP_RODAVAR_MEMORY_GB");
    if (!value || !utf8_valid(*value)) return fallback;
    std::string_view text = *value;
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return fallback;
    std::uint64_t count = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return fallback;
        const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
        // Tests before multiplying, so count cannot wrap: at 1844674407370955161 a next digit of 5
        // just fits in 64 bits, and a 6 gives the fallback.
        if (count > (UINT64_MAX - digit) / 10) return fallback;
        count = count * 10 + digit;
    }
    // Zero is raised to one GiB, so the budget returned is never zero.
    if (count == 0) count = 1;
    // A count too large for a byte total is as good as the largest whole number of GiB.
    if (count > UINT64_MAX / gib) count = UINT64_MAX / gib;
    // The cap above is 2^34 - 1, so this product stays below 2^64.
    return count * gib;
}

}  // namespace vop::desktop
