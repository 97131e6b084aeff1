/*
 * Keeps one process-wide UpdateBuild behind a mutex and reads the updater's values out of its JSON
 * text. Each reader copies the build under the lock and parses it afresh, so a replaced build
 * shows at the next call. A value that is missing or of another type comes back as an empty
 * string.
 */
#include "shell/update_settings.hpp"

#include <mutex>
#include <nlohmann/json.hpp>

#include "shell/app_config.hpp"

#ifndef VOP_INSTALLER_KIND
#define VOP_INSTALLER_KIND ""
#endif

namespace vop::shell {

namespace {

using Json = nlohmann::ordered_json;

std::mutex lock;

// The caller holds lock: the reference goes to the shared build itself.
UpdateBuild& current() {
    static UpdateBuild build{std::string(app_config_text()), VOP_INSTALLER_KIND};
    return build;
}

// The result points into root, so the caller keeps the parsed config alive while using it.
const Json* path(const Json& root, std::initializer_list<const char*> keys) {
    const Json* at = &root;
    for (const char* key : keys) {
        if (!at->is_object()) return nullptr;
        auto found = at->find(key);
        if (found == at->end()) return nullptr;
        at = &*found;
    }
    return at;
}

// With exceptions off, a bad text parses to a discarded value, which is no object, so path stops
// at its first key.
Json parsed_config() { return Json::parse(update_build().config_text, nullptr, false); }

}  // namespace

UpdateBuild update_build() {
    std::lock_guard<std::mutex> hold(lock);
    return current();
}

void replace_update_build(UpdateBuild build) {
    std::lock_guard<std::mutex> hold(lock);
    current() = std::move(build);
}

std::string read_update_key() {
    const Json config = parsed_config();
    const Json* key = path(config, {"plugins", "updater", "pubkey"});
    return key && key->is_string() ? key->get<std::string>() : std::string();
}

std::string update_endpoint() {
    const Json config = parsed_config();
    const Json* endpoints = path(config, {"plugins", "updater", "endpoints"});
    if (!endpoints || !endpoints->is_array() || endpoints->empty() || !endpoints->front().is_string()) return {};
    return endpoints->front().get<std::string>();
}

std::string app_version() {
    const Json config = parsed_config();
    const Json* version = path(config, {"version"});
    return version && version->is_string() ? version->get<std::string>() : std::string();
}

}  // namespace vop::shell
