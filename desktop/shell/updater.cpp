/*
 * Asks the feed for a newer release and, on request, swaps it in for the AppImage. check turns the
 * feed's JSON into an Update and leaves its url and signature untested; download_and_install tests
 * them itself. There the order matters: version, address, target, key and signature are read
 * first, then the download is held in memory, verified and matched to the signed version, and
 * write_beside touches the disk last. Failures come back as values carrying their text.
 */
#include "shell/updater.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <nlohmann/json.hpp>
#include <vector>

#include "core/utf8.hpp"
#include "shell/http_client.hpp"
#include "shell/minisign.hpp"

namespace vop::shell {

namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kPlatformKeys[] = {"linux-x86_64-appimage", "linux-x86_64"};
// An AppImage is far below this; the cap keeps a hostile feed from filling memory.
constexpr std::size_t kDownloadLimit = std::size_t{1} << 30;

constexpr const char* kUnsignedVersion =
    "The update signature does not specify the version it was signed for, which `requireSignedVersion` requires. "
    "Re-sign and re-publish this release, or disable `requireSignedVersion`.";

// The prefix test is case-sensitive, and plain http passes only when the host is this computer's
// own. An http address whose host cannot be read is refused.
bool reachable_url(std::string_view url) {
    if (url.starts_with("https://")) return true;
    if (!url.starts_with("http://")) return false;
    auto host = url_host(std::string(url));
    return host && loopback_host(*host);
}

struct Semver {
    std::vector<unsigned long long> core;
    std::vector<std::string> pre;
};

// Empty parts are kept, so that read_semver can refuse them: "1..2" gives "1", "" and "2", and an
// empty text gives one empty part.
std::vector<std::string> split(std::string_view text, char at) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = text.find(at, start);
        parts.emplace_back(text.substr(start, end - start));
        if (end == std::string_view::npos) return parts;
        start = end + 1;
    }
}

bool digits_only(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Needs exactly three numbers: "v1.4.0-rc.2+build7" gives core 1, 4, 0 and pre "rc", "2", while
// "1.4" gives nothing.
std::optional<Semver> read_semver(std::string_view text) {
    while (text.starts_with('v')) text.remove_prefix(1);
    text = text.substr(0, text.find('+'));  // build metadata does not order
    Semver v;
    // The first dash parts the core from the pre-release, so later dashes stay in the latter:
    // "1.0.0-rc-1" has the one identifier "rc-1".
    const std::size_t dash = text.find('-');
    const auto core = split(text.substr(0, dash), '.');
    if (core.size() != 3) return std::nullopt;
    for (const auto& part : core) {
        // Eighteen digits stay below 10^18, which fits unsigned long long, so stoull cannot throw
        // for range.
        if (!digits_only(part) || part.size() > 18) return std::nullopt;
        v.core.push_back(std::stoull(part));
    }
    if (dash != std::string_view::npos) {
        v.pre = split(text.substr(dash + 1), '.');
        for (const auto& id : v.pre)
            if (id.empty()) return std::nullopt;
    }
    return v;
}

int compare_identifier(const std::string& a, const std::string& b) {
    const bool na = digits_only(a), nb = digits_only(b);
    if (na && nb) {
        // Length decides first, so "9" sorts before "10" and no identifier is too long to compare;
        // equal lengths compare digit by digit.
        if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
        return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
    }
    // A numeric identifier comes before one that is not: "1" sorts before "beta".
    if (na != nb) return na ? -1 : 1;
    return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

Result<std::string> get_text_member(const Json& object, const char* key, const char* where) {
    auto found = object.find(key);
    if (found == object.end() || !found->is_string()) {
        return fail(std::string("the feed's ") + where + " has no text \"" + key + "\"");
    }
    return found->get<std::string>();
}

// Makes the new file in the target's own folder, so the final rename stays within one file system
// and swaps the name in a single step. Until then the old file is untouched, and a failure on the
// way removes the temporary one.
Status write_beside(const std::string& target, const std::string& bytes) {
    std::string temp = target + ".update-XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return fail(target + ": a new file beside it cannot be made: " + std::strerror(errno));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Kept before close and unlink, which may change errno.
            const std::string why = std::strerror(errno);
            ::close(fd);
            ::unlink(temp.c_str());
            return fail(temp + ": " + why);
        }
        done += static_cast<std::size_t>(n);
    }
    // mkstemp makes the file 0600, so it needs its execute bits before it takes the name. fsync
    // puts the bytes on disk first, so that a crash after the rename does not leave an empty or
    // cut file.
    if (::fchmod(fd, 0755) != 0 || ::fsync(fd) != 0) {
        const std::string why = std::strerror(errno);
        ::close(fd);
        ::unlink(temp.c_str());
        return fail(temp + ": " + why);
    }
    ::close(fd);
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        const std::string why = std::strerror(errno);
        ::unlink(temp.c_str());
        return fail(target + ": the new version cannot take its place: " + why);
    }
    return {};
}

}  // namespace

std::string_view trim_ascii(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

Result<std::string> decode_base64_text(std::string_view text, std::string_view what) {
    auto bytes = decode_base64(trim_ascii(text));
    if (!bytes) return fail(std::string(what) + " is not base64: " + bytes.error());
    if (!utf8_valid(*bytes)) return fail(std::string(what) + " is not text");
    return bytes;
}

std::optional<int> compare_versions(std::string_view a, std::string_view b) {
    auto va = read_semver(a), vb = read_semver(b);
    if (!va || !vb) return std::nullopt;
    if (va->core != vb->core) return va->core < vb->core ? -1 : 1;
    if (va->pre.empty() || vb->pre.empty()) {
        if (va->pre.empty() && vb->pre.empty()) return 0;
        return va->pre.empty() ? 1 : -1;  // a release follows its pre-releases
    }
    // The first differing identifier decides: for rc.2 against rc.10, "rc" is equal, then 2 comes
    // before 10. When one list runs out with no difference, the shorter comes first, so rc
    // precedes rc.1.
    for (std::size_t i = 0; i < std::min(va->pre.size(), vb->pre.size()); ++i) {
        if (int c = compare_identifier(va->pre[i], vb->pre[i]); c != 0) return c;
    }
    if (va->pre.size() == vb->pre.size()) return 0;
    return va->pre.size() < vb->pre.size() ? -1 : 1;
}

std::optional<std::string> signed_version(std::string_view trusted_comment) {
    for (const auto& field : split(trusted_comment, '\t')) {
        // The prefix is eight characters long: "version:1.2.0" gives "1.2.0", and "version:" alone
        // gives an empty text, which still counts as a named version.
        if (field.starts_with("version:")) return field.substr(8);
    }
    return std::nullopt;
}

// Compares text, not order: 1.2.0 and 1.2.0+a are equal to compare_versions but differ here.
bool same_version(std::string_view a, std::string_view b) {
    while (a.starts_with('v')) a.remove_prefix(1);
    while (b.starts_with('v')) b.remove_prefix(1);
    return a == b;
}

// The constructor is private, so an Updater is first built from settings whose endpoint passed
// these tests.
Result<Updater> Updater::make(UpdaterSettings settings) {
    if (trim_ascii(settings.endpoint).empty()) return fail("this build names no update feed");
    if (!reachable_url(settings.endpoint)) {
        return fail(settings.endpoint + ": the update feed is reached only over https://");
    }
    return Updater(std::move(settings));
}

CheckOutcome Updater::check() const {
    HttpRequest request;
    request.url = settings_.endpoint;
    request.limit = settings_.limit;
    auto answer = http_exchange(request);
    if (!answer) return CheckFailure{false, settings_.endpoint + ": " + answer.error()};
    if (answer->status != 200) {
        return CheckFailure{false, settings_.endpoint + ": the feed answered status " + std::to_string(answer->status)};
    }
    const Json feed = Json::parse(answer->body, nullptr, false);
    if (!feed.is_object()) return CheckFailure{false, "the feed is not a JSON object"};
    auto version = get_text_member(feed, "version", "manifest");
    if (!version) return CheckFailure{false, version.error()};
    auto order = compare_versions(*version, settings_.current_version);
    if (!order) {
        return CheckFailure{false, "the feed's version " + *version + " is not a semantic version, or this program's " +
                                       settings_.current_version + " is not"};
    }
    // Comes before the platform lookup, so a feed without an entry for this platform is an error
    // only when it offers something newer.
    if (*order <= 0) return NoUpdate{};
    auto platforms = feed.find("platforms");
    const Json* entry = nullptr;
    if (platforms != feed.end() && platforms->is_object()) {
        for (const char* key : kPlatformKeys) {
            auto found = platforms->find(key);
            if (found != platforms->end()) {
                // The first key present is final: a malformed entry there fails the check, without
                // trying the other.
                entry = &*found;
                break;
            }
        }
    }
    // The true flag lets a caller tell a release that lacks this platform from the other failures.
    if (!entry) return CheckFailure{true, "the feed has no entry for linux-x86_64-appimage or linux-x86_64"};
    if (!entry->is_object()) return CheckFailure{false, "the feed's platform entry is not an object"};
    Update update;
    update.version = *version;
    auto notes = feed.find("notes");
    if (notes != feed.end() && notes->is_string()) update.notes = notes->get<std::string>();
    auto url = get_text_member(*entry, "url", "platform entry");
    if (!url) return CheckFailure{false, url.error()};
    auto signature = get_text_member(*entry, "signature", "platform entry");
    if (!signature) return CheckFailure{false, signature.error()};
    update.url = *url;
    update.signature = *signature;
    return update;
}

Status Updater::download_and_install(const Update& update) const {
    // Checked again here: only a newer version is ever put in place.
    auto order = compare_versions(update.version, settings_.current_version);
    if (!order || *order <= 0) return fail("the update's version " + update.version + " is not newer than this one");
    if (!reachable_url(update.url)) return fail(update.url + ": an update is downloaded only over https://");
    if (settings_.target.empty() || settings_.target.front() != '/') {
        return fail("this copy's AppImage file is not known (APPIMAGE names no absolute path)");
    }
    // Key and signature are parsed before the download, so an unreadable one costs no transfer.
    auto key_text = decode_base64_text(settings_.pubkey, "the update key");
    if (!key_text) return fail(key_text.error());
    auto key = read_minisign_key(*key_text);
    if (!key) return fail("the update key does not read: " + key.error());
    auto signature_text = decode_base64_text(update.signature, "the signature");
    if (!signature_text) return fail(signature_text.error());
    auto signature = read_minisign_signature(*signature_text);
    if (!signature) return fail("the signature does not read: " + signature.error());

    HttpRequest request;
    request.url = update.url;
    request.limit = settings_.limit;
    // 1 << 30 is 1,073,741,824 bytes; the whole body stays in memory until it is written out.
    request.body_limit = kDownloadLimit;
    request.text = false;
    auto download = http_exchange(request);
    if (!download) return fail(update.url + ": " + download.error());
    if (download->status != 200) {
        return fail(update.url + ": the download answered status " + std::to_string(download->status));
    }
    if (auto verified = verify_minisign(*key, *signature, download->body); !verified) {
        return fail("the signature does not verify with this build's key: " + verified.error());
    }
    // A valid signature tells who signed the bytes, not which release was announced: a signed
    // 1.0.0 file offered as 2.0.0 verifies above but is stopped here.
    auto named = signed_version(signature->trusted_comment);
    if (!named) return fail(kUnsignedVersion);
    if (!same_version(*named, update.version)) {
        return fail("the signature is for version " + *named + ", not " + update.version);
    }
    return write_beside(settings_.target, download->body);
}

}  // namespace vop::shell
