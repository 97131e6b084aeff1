// The application updater: checks the release feed (our manifest {"version", "notes",
// "pub_date", "platforms": {key: {"url", "signature"}}}, this platform under
// "linux-x86_64-appimage", then "linux-x86_64"), and installs an update only when it is newer,
// came over https (http only to this computer, for tests), verifies with the build's update key
// and its signature names the announced version. Installing replaces the AppImage file in place.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <variant>

#include "core/result.hpp"

namespace vop::shell {

struct UpdaterSettings {
    std::string endpoint;
    std::string pubkey;  // base64 of the minisign public-key file
    std::string current_version;
    std::string target;  // the file an install replaces ($APPIMAGE)
    std::chrono::milliseconds limit{600'000};
};

// What an install needs besides the version and notes the page sees.
struct Update {
    std::string version;
    std::optional<std::string> notes;
    std::string url;
    std::string signature;  // base64 of the minisign signature file
};

struct NoUpdate {};
struct CheckFailure {
    bool no_platform_entry = false;
    std::string text;
};
using CheckOutcome = std::variant<NoUpdate, Update, CheckFailure>;

class Updater {
public:
    // Refuses a settings set without an https:// (or loopback http://) endpoint.
    static Result<Updater> make(UpdaterSettings settings);
    CheckOutcome check() const;
    // Downloads, verifies and puts the new file in place of the target, mode 0755.
    Status download_and_install(const Update& update) const;

private:
    explicit Updater(UpdaterSettings settings) : settings_(std::move(settings)) {}
    UpdaterSettings settings_;
};

// The semantic-version order of two versions ("v" before them allowed); nothing when either
// does not read.
std::optional<int> compare_versions(std::string_view a, std::string_view b);

// The version a trusted comment names: the rest of its first TAB-separated field beginning
// "version:"; nothing when no field does.
std::optional<std::string> signed_version(std::string_view trusted_comment);

// Whether two versions agree once every leading "v" is removed from each.
bool same_version(std::string_view a, std::string_view b);

// The text less ASCII white space at both ends.
std::string_view trim_ascii(std::string_view text);

// "{what} is not base64: ..." / "{what} is not text": the text as the update key and
// signatures travel, white space around it removed.
Result<std::string> decode_base64_text(std::string_view text, std::string_view what);

}  // namespace vop::shell
