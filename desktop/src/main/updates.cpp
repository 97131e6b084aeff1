/*
 * Decides whether this copy updates itself, checks for and installs updates, restarts the program
 * afterwards, and verifies an update file from the command line. An update found by
 * update_check_command waits in caldra.pending until update_install_command takes it, so a check
 * has to come before an install. Both build their own Updater through make_updater. The arguments
 * and the hook for the restart are shared state, set beforehand by remember_arguments and
 * replace_restart. The verify mode stands apart: it reads the same update key but uses neither the
 * updater nor the pending update.
 */
#include "main/updates.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sodium.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <ostream>
#include <utility>

#include "main/dispatcher.hpp"
#include "shell/child.hpp"
#include "shell/minisign.hpp"
#include "shell/update_settings.hpp"
#include "shell/updater.hpp"

namespace vop::desktop {

namespace {

constexpr const char* kNoKey =
    "this build carries no update key, so it does not update itself; newer versions are on the release page";
constexpr const char* kNoInstaller =
    "this copy was not installed by its own installer (it was built from source, or unpacked by a package manager), "
    "so it is updated the way it came";

// Guards restart_args and restart_hook; readers copy what they need under the lock and act after
// releasing it.
std::mutex restart_lock;
std::vector<std::string> restart_args;
std::function<void()> restart_hook;

void exec_appimage() {
    const char* appimage = std::getenv("APPIMAGE");
    if (appimage == nullptr) return;
    std::vector<std::string> args{appimage};
    {
        std::lock_guard<std::mutex> hold(restart_lock);
        args.insert(args.end(), restart_args.begin(), restart_args.end());
    }
    std::vector<char*> argv;
    // argv points into the strings of `args`, so `args` must not change from here on. With the
    // remembered argument "--x", argv holds the AppImage path, "--x" and the closing null that
    // execv requires.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(appimage, argv.data());
}

void restart() {
    std::function<void()> hook;
    {
        std::lock_guard<std::mutex> hold(restart_lock);
        hook = restart_hook;
    }
    if (hook) {
        // Called without the lock: a hook that itself calls replace_restart or remember_arguments
        // would otherwise deadlock on restart_lock.
        hook();
        return;
    }
    exec_appimage();
}

Result<shell::Updater> make_updater() {
    shell::UpdaterSettings settings;
    settings.endpoint = shell::update_endpoint();
    settings.pubkey = shell::read_update_key();
    settings.current_version = shell::app_version();
    if (const char* appimage = std::getenv("APPIMAGE")) settings.target = appimage;
    return shell::Updater::make(std::move(settings));
}

// An open file; closed when dropped.
class OpenFile {
public:
    explicit OpenFile(int fd) : fd_(fd) {}
    ~OpenFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    // The source is left with -1, which its destructor skips, so the descriptor is closed once
    // although open_file moves the object into its Result.
    OpenFile(OpenFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

Result<OpenFile> open_file(const std::string& path) {
    OpenFile file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.fd() < 0) return fail(path + ": " + std::strerror(errno));
    struct stat info {};
    if (::fstat(file.fd(), &info) != 0) return fail(path + ": " + std::strerror(errno));
    // Opening a directory read-only succeeds, so it is refused here rather than at the first read.
    // fstat looks at the open descriptor, not the path, and so describes the very file that will
    // be read.
    if (S_ISDIR(info.st_mode)) return fail(path + ": " + std::strerror(EISDIR));
    return file;
}

// Calls `take` with each piece of the file until its end.
Status read_pieces(const OpenFile& file, const std::string& path, const std::function<void(std::string_view)>& take) {
    // One piece is at most 1048576 bytes. Reading starts at the descriptor's current offset and
    // moves it, so an OpenFile gives its content once; a second pass would see only the end.
    std::vector<char> buffer(std::size_t{1} << 20);
    for (;;) {
        const ssize_t n = ::read(file.fd(), buffer.data(), buffer.size());
        // A signal interrupted the read before any byte came, so nothing is lost by asking again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(path + ": " + std::strerror(errno));
        if (n == 0) return {};
        // The view shows the buffer, which the next read overwrites: `take` must use or copy the
        // bytes before it returns.
        take(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
    }
}

Result<std::string> read_whole(const OpenFile& file, const std::string& path) {
    std::string bytes;
    if (auto read = read_pieces(file, path, [&](std::string_view piece) { bytes.append(piece); }); !read) {
        return fail(read.error());
    }
    return bytes;
}

// The file against the signature: an "ED" signature streams the file through BLAKE2b-512, so an
// update file of any size needs no more memory than one piece.
// A file that does not read sets `unread` and answers the reading's failure.
Status verify_file(const OpenFile& file, const std::string& path, const shell::MinisignKey& key,
                   const shell::MinisignSignature& signature, bool& unread) {
    // Without prehashing the signature covers the bytes themselves, so verify_minisign needs them
    // in one string.
    if (!signature.prehashed) {
        auto bytes = read_whole(file, path);
        unread = !bytes;
        if (!bytes) return fail(bytes.error());
        return shell::verify_minisign(key, signature, *bytes);
    }
    crypto_generichash_state state;
    // The length given here and the one given to the final call must agree: 64 bytes, which is 512
    // bits, and no key.
    crypto_generichash_init(&state, nullptr, 0, 64);
    auto read = read_pieces(file, path, [&](std::string_view piece) {
        crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(piece.data()), piece.size());
    });
    // A reading cut short would give the digest of only a part of the file, so the failure is
    // returned before the digest is finished.
    unread = !read;
    if (!read) return read;
    std::array<std::uint8_t, 64> digest{};
    crypto_generichash_final(&state, digest.data(), digest.size());
    return shell::verify_minisign_digest(key, signature, digest);
}

Status verify_update(std::span<const std::string> args, std::string& line) {
    if (args.size() != 3) return fail("usage: vop-quantum-desktop verify-update FILE SIG VERSION");
    const std::string& file = args[0];
    const std::string& sig = args[1];
    const std::string& version = args[2];
    // The file is opened here and read while it is verified.
    auto opened = open_file(file);
    if (!opened) return fail(opened.error());
    auto sig_file_open = open_file(sig);
    if (!sig_file_open) return fail(sig_file_open.error());
    auto sig_text = read_whole(*sig_file_open, sig);
    if (!sig_text) return fail(sig_text.error());
    const std::string key_text = shell::read_update_key();
    if (shell::trim_ascii(key_text).empty()) return fail("this build carries no update key");
    auto key_file = shell::decode_base64_text(key_text, "the update key");
    if (!key_file) return fail(key_file.error());
    auto key = shell::read_minisign_key(*key_file);
    if (!key) return fail("the update key does not read: " + key.error());
    auto sig_file = shell::decode_base64_text(*sig_text, "the signature");
    if (!sig_file) return fail(sig_file.error());
    auto signature = shell::read_minisign_signature(*sig_file);
    if (!signature) return fail("the signature does not read: " + signature.error());
    bool unread = false;
    if (auto verified = verify_file(*opened, file, *key, *signature, unread); !verified) {
        // A reading failure passes unchanged, so the user is not told of a bad signature when the
        // file could not be read.
        if (unread) return verified;
        return fail("the signature does not verify with this build's key: " + verified.error());
    }
    auto named = shell::signed_version(signature->trusted_comment);
    if (!named) return fail("the signature does not name the version it was signed for");
    // A correctly signed file of another release is refused here: a signature made for 1.2.0 does
    // not pass when VERSION is 1.3.0.
    if (!shell::same_version(*named, version)) return fail("the signature is for version " + *named + ", not " + version);
    line = "verify-update: " + file + " is signed with this build's update key, for version " + version;
    return {};
}

}  // namespace

// The key is judged first, so a copy lacking both gives the key's reason. A key of white space
// alone counts as none.
std::optional<std::string> why_not_updating(const std::string& key, const std::string& installer_kind) {
    if (shell::trim_ascii(key).empty()) return std::string(kNoKey);
    if (installer_kind.empty()) return std::string(kNoInstaller);
    return std::nullopt;
}

int update_status_mode(std::ostream& out, std::ostream& err) {
    if (auto exe = shell::own_executable(); !exe) {
        err << "update-status failed: " << exe.error() << '\n';
        return 1;
    }
    const shell::UpdateBuild build = shell::update_build();
    const auto why = why_not_updating(shell::read_update_key(), build.installer_kind);
    Json status = Json::object();
    status["installed_by"] = build.installer_kind.empty() ? Json(nullptr) : Json(build.installer_kind);
    status["updates_itself"] = !why.has_value();
    // `why` drives both members, so a true "updates_itself" goes with a null "why_not". Not
    // updating itself is an answer, not a failure: the exit status stays 0.
    status["why_not"] = why ? Json(*why) : Json(nullptr);
    out << compact_json_text(status) << '\n';
    out.flush();
    return 0;
}

int verify_update_mode(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
    std::string line;
    if (auto verified = verify_update(args, line); !verified) {
        err << "verify-update failed: " << verified.error() << '\n';
        err.flush();
        return 1;
    }
    out << line << '\n';
    out.flush();
    return 0;
}

// Give the arguments without the program's name: exec_appimage puts the AppImage path in front
// itself.
void remember_arguments(std::vector<std::string> args) {
    std::lock_guard<std::mutex> hold(restart_lock);
    restart_args = std::move(args);
}

// An empty function brings back the default, as restart tests the hook before calling it.
void replace_restart(std::function<void()> hook) {
    std::lock_guard<std::mutex> hold(restart_lock);
    restart_hook = std::move(hook);
}

shell::CommandReply update_check_command(Caldra& caldra, const CallArgs&) {
    if (auto exe = shell::own_executable(); !exe) return {false, exe.error()};
    const shell::UpdateBuild build = shell::update_build();
    if (auto why = why_not_updating(shell::read_update_key(), build.installer_kind)) {
        Json off = Json::object();
        off["state"] = "off";
        off["reason"] = *why;
        return {true, compact_json_text(off)};
    }
    const std::string current = shell::app_version();
    auto updater = make_updater();
    // An updater that cannot be made is folded into a CheckFailure with the flag false, so it ends
    // in the same error reply as a check that did not answer.
    shell::CheckOutcome outcome = updater ? updater->check() : shell::CheckOutcome(shell::CheckFailure{false, updater.error()});
    Json reply = Json::object();
    if (auto* update = std::get_if<shell::Update>(&outcome)) {
        reply["state"] = "available";
        reply["version"] = update->version;
        reply["current"] = current;
        reply["notes"] = update->notes ? Json(*update->notes) : Json(nullptr);
        // Moved last, because the version and notes are read from it above.
        caldra.pending->put(std::move(*update));
    } else if (auto* failure = std::get_if<shell::CheckFailure>(&outcome)) {
        if (!failure->no_platform_entry) return {true, error_reply("the update check did not answer: " + failure->text)};
        reply["state"] = "current";
        reply["version"] = current;
        reply["note"] = "the newest release has no update for this platform";
    } else {
        reply["state"] = "current";
        reply["version"] = current;
    }
    return {true, compact_json_text(reply)};
}

shell::CommandReply update_install_command(Caldra& caldra, const CallArgs&) {
    auto update = caldra.pending->take();
    if (!update) return {true, error_reply("no update is waiting: check for one first")};
    auto updater = make_updater();
    // A failure to make the updater and a failure to install end in the same error reply; restart
    // is reached only after success.
    Status installed = updater ? updater->download_and_install(*update) : Status(fail(updater.error()));
    if (!installed) return {true, error_reply("the update was not installed: " + installed.error())};
    restart();
    // Only a restart hook of a test, or an exec that failed, comes back here.
    return {true, error_reply("the update was installed, but the program did not restart: start it again")};
}

}  // namespace vop::desktop
