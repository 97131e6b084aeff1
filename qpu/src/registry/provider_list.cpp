/*
 * Finds, reads and checks the user's list of providers, and renders it as an answer.
 * read_provider_list checks the document as a whole, sets aside entries of an unknown kind, and
 * passes the others one at a time to read_provider_entry, which checks shape first and then the
 * rules of the kind. One refused entry fails the whole read, with the file's path put before the
 * message. providers_list_answer reads the list afresh on each call; no state is kept between
 * calls.
 */
#include "registry/provider_list.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "registry/config_files.hpp"
#include "registry/credentials.hpp"

namespace vop::qpu {

namespace {

// Indexed by the value of ProviderKind, so the order must follow the enum. A new kind needs its
// text here, and the count in parse_provider_kind raised to match.
const char* const kKindTexts[] = {"sampler-v2", "prx-circuits", "native-turns", "cloud-tasks", "http", "process"};

// The default covers http and process, whose settings are not held to a list: read_provider_entry
// asks only for the other kinds.
std::vector<std::string> accepted_settings(ProviderKind kind) {
    switch (kind) {
        case ProviderKind::SamplerV2: return {"crn", "backend", "iam"};
        case ProviderKind::PrxCircuits: return {"qc"};
        case ProviderKind::NativeTurns: return {"backend", "noise"};
        case ProviderKind::CloudTasks: return {"region", "device", "bucket", "prefix", "basis"};
        default: return {};
    }
}

bool lower_or_digit(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

bool web_endpoint(const std::string& e) { return e.rfind("https://", 0) == 0 || e.rfind("http://", 0) == 0; }

bool reads_as_address(const std::string& text) {
    std::size_t parts = 0, at = 0;
    while (true) {
        auto dot = text.find('.', at);
        std::string part = text.substr(at, dot == std::string::npos ? std::string::npos : dot - at);
        if (part.empty() || part.size() > 3 || part.find_first_not_of("0123456789") != std::string::npos ||
            std::stoi(part) > 255)
            return false;
        ++parts;
        if (dot == std::string::npos) break;
        at = dot + 1;
    }
    return parts == 4;
}

}  // namespace

std::optional<ProviderKind> parse_provider_kind(const std::string& text) {
    for (int i = 0; i < 6; ++i)
        if (text == kKindTexts[i]) return static_cast<ProviderKind>(i);
    return std::nullopt;
}

const char* provider_kind_text(ProviderKind kind) { return kKindTexts[static_cast<int>(kind)]; }

std::string describe_credential_source(const CredentialSource& s) {
    switch (s.kind) {
        case CredentialSource::Kind::None: return "none";
        case CredentialSource::Kind::Keychain: return "keychain";
        case CredentialSource::Kind::File: return "file (readable by you only; there is no keychain here)";
        case CredentialSource::Kind::Env: return "environment ($" + s.variable + ")";
    }
    // Reached only by a value outside the enum, since each named case returns.
    return "none";
}

Status check_region(const std::string& text) {
    bool ok = !text.empty() && text.size() <= 32 && text.find('-') != std::string::npos;
    // Counts the characters since the last hyphen, so each part must hold at least one. In "us--1"
    // the second hyphen finds a run of 0 and fails; "us-" fails at the end, where the last run is
    // 0; "us-east-1" ends with a run of 1 and passes.
    std::size_t run = 0;
    for (char c : text) {
        if (c == '-') {
            ok = ok && run > 0;
            run = 0;
        } else {
            ok = ok && lower_or_digit(c);
            ++run;
        }
    }
    if (ok && run > 0) return {};
    return Error{json_quoted(text) + " is not a region: it reads like us-east-1, in lower-case letters, digits and hyphens"};
}

Status check_bucket_name(const std::string& text) {
    // The size test must stay first: front() and back() on an empty string are undefined, and &&
    // stops before them.
    bool ok = text.size() >= 3 && text.size() <= 63 && lower_or_digit(text.front()) && lower_or_digit(text.back()) &&
              std::all_of(text.begin(), text.end(), [](char c) { return lower_or_digit(c) || c == '.' || c == '-'; }) &&
              text.find("..") == std::string::npos && text.find(".-") == std::string::npos &&
              text.find("-.") == std::string::npos && !reads_as_address(text);
    if (ok) return {};
    return Error{json_quoted(text) +
                 " is not a bucket's name: 3 to 63 of lower-case letters, digits, dots and hyphens, starting and ending "
                 "with a letter or a digit, with no two dots together, and not an address"};
}

// The first fault found decides the message: name present, then kind, credential, form of the
// name, rules of the kind, and last the settings' names. Nothing is looked up or opened here, so a
// named variable may be unset and the entry still reads well.
Result<ProviderEntry> read_provider_entry(const Json& value) {
    if (!value.is_object() || !value.contains("name") || !value["name"].is_string()) return Error{"an entry has a name"};
    ProviderEntry e;
    e.name = value["name"].get<std::string>();
    std::optional<ProviderKind> kind;
    if (value.contains("kind") && value["kind"].is_string()) kind = parse_provider_kind(value["kind"].get<std::string>());
    if (!kind) {
        std::string all;
        for (const char* k : kKindTexts) all += (all.empty() ? "" : ", ") + std::string(k);
        return Error{e.name + ": its kind is one of " + all};
    }
    e.kind = *kind;
    // Points into value and copies nothing. A missing credential and a null one both mean None.
    const Json* credential = value.contains("credential") ? &value["credential"] : nullptr;
    if (!credential || credential->is_null()) e.credential.kind = CredentialSource::Kind::None;
    else if (*credential == "keychain") e.credential.kind = CredentialSource::Kind::Keychain;
    else if (*credential == "file") e.credential.kind = CredentialSource::Kind::File;
    else if (credential->is_object() && credential->contains("env") && (*credential)["env"].is_string())
        e.credential = {CredentialSource::Kind::Env, (*credential)["env"].get<std::string>()};
    else
        return Error{e.name + ": its credential is null, \"keychain\", \"file\" or {\"env\": NAME}"};
    if (value.contains("endpoint") && value["endpoint"].is_string()) e.endpoint = value["endpoint"].get<std::string>();
    if (value.contains("command") && value["command"].is_array())
        for (const auto& w : value["command"])
            if (w.is_string()) e.command.push_back(w.get<std::string>());
    // Settings that are not an object are passed over, leaving the empty object the entry starts
    // with, so the loops below can rely on one.
    if (value.contains("settings") && value["settings"].is_object()) e.settings = value["settings"];
    if (!is_provider_name(e.name)) return Error{json_quoted(e.name) + kProviderNameRule};
    // Reads *e.endpoint, so it may be called only where an endpoint is known to be set.
    auto endpoint_error = [&] { return Error{*e.endpoint + ": an endpoint starts with https:// or http://"}; };
    switch (e.kind) {
        case ProviderKind::CloudTasks:
            if (e.endpoint)
                return Error{"cloud-tasks takes no --endpoint: it reaches the service's own hosts for the region and the bucket"};
            // Each is checked only when present; an entry that lacks its region or bucket is not
            // refused here.
            for (const char* name : {"region", "bucket"}) {
                if (!e.settings.contains(name)) continue;
                const Json& v = e.settings[name];
                if (!v.is_string()) return Error{std::string("the setting ") + name + " is a name"};
                auto checked = std::string(name) == "region" ? check_region(v.get<std::string>())
                                                             : check_bucket_name(v.get<std::string>());
                if (!checked) return Error{std::string("the setting ") + name + ": " + checked.error()};
            }
            break;
        case ProviderKind::Http:
            if (!e.endpoint) return Error{"an http provider has an --endpoint"};
            if (!web_endpoint(*e.endpoint)) return endpoint_error();
            break;
        case ProviderKind::Process:
            if (e.command.empty() || e.command[0].empty()) return Error{"a process provider has a command: the program and its arguments"};
            break;
        default:
            // For the three remaining kinds the endpoint is optional, and only its scheme is
            // checked.
            if (e.endpoint && !web_endpoint(*e.endpoint)) return endpoint_error();
    }
    // Applies to every kind, the open ones too, and looks at names at the top level only. The
    // match is on any part of the name, whatever its case: "apiKey" is refused for "key", and so
    // is "author" for "auth". The message quotes the setting's name, not its value, which may be
    // the secret itself.
    for (const auto& [name, v] : e.settings.items()) {
        std::string lower = name;
        // Changes ASCII letters alone, so the result does not depend on the locale.
        std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; });
        for (const char* word : {"key", "token", "secret", "password", "credential", "auth"})
            if (lower.find(word) != std::string::npos)
                return Error{"setting " + json_quoted(name) +
                             " looks like a credential; a credential goes in the keychain (--credential-stdin) or an "
                             "environment variable (--credential-env), never in the list"};
    }
    // Comes after the credential test, so a name such as "token" gets the advice on where to keep
    // it, not the list of accepted settings.
    if (!is_open_kind(e.kind)) {
        auto accepted = accepted_settings(e.kind);
        for (const auto& [name, v] : e.settings.items())
            if (std::find(accepted.begin(), accepted.end(), name) == accepted.end()) {
                std::string list;
                for (const auto& a : accepted) list += (list.empty() ? "" : ", ") + a;
                return Error{std::string(provider_kind_text(e.kind)) + " takes the settings " + list + ", not " + json_quoted(name)};
            }
    }
    return e;
}

Result<std::filesystem::path> provider_list_path() {
    // The variable names the list file itself, not a folder, and is used as it stands.
    if (const char* set = std::getenv("VOP_RODAVAR_PROVIDERS"); set && *set) return std::filesystem::path(set);
    auto dir = config_dir();
    if (!dir) return Error{"no configuration directory: set XDG_CONFIG_HOME or HOME, or VOP_RODAVAR_PROVIDERS to the list's path"};
    return *dir / "vop" / "rodavar-providers.json";
}

Result<ProviderList> read_provider_list() {
    auto path = provider_list_path();
    if (!path) return Error{path.error()};
    ProviderList list;
    list.path = path.value();
    const std::string where = list.path.string();
    std::ifstream in(list.path, std::ios::binary);
    if (!in) {
        // A list not yet created is an empty list, not an error, and its path is still filled in
        // for the caller. Other failures to open, such as a refused permission, are reported.
        if (errno == ENOENT || !std::filesystem::exists(list.path)) return list;
        return Error{where + ": " + std::strerror(errno)};
    }
    std::string text((std::istreambuf_iterator<char>(in)), {});
    if (in.bad()) return Error{where + ": " + std::strerror(errno)};
    // Made before parsing, so text in the wrong encoding gets this message and not a parser's.
    if (lossy_utf8(text) != text) return Error{where + ": stream did not contain valid UTF-8"};
    Json doc;
    try {
        doc = Json::parse(text);
    } catch (const std::exception& e) {
        return Error{where + ": not JSON: " + e.what()};
    }
    // The version must be the integer 1: the text "1" and the number 1.0 are both refused.
    if (!doc.is_object() || !doc.contains("version") || !doc["version"].is_number_integer() || doc["version"] != 1)
        return Error{where + ": a providers list of version 1"};
    if (!doc.contains("providers") || !doc["providers"].is_array()) return list;
    std::vector<std::string> met;
    for (const auto& element : doc["providers"]) {
        // The name is checked ahead of the kind because the duplicate test and the set-aside note
        // both use it.
        if (!element.is_object() || !element.contains("name") || !element["name"].is_string())
            return Error{where + ": an entry has a name"};
        std::string name = element["name"].get<std::string>();
        // Names of set-aside entries count as well, so a known and an unknown kind cannot share
        // one name.
        if (std::find(met.begin(), met.end(), name) != met.end()) return Error{where + ": " + name + " is listed twice"};
        met.push_back(name);
        // Only a kind that is text but unknown is set aside, and the rest of such an entry goes
        // unchecked. A missing kind, or one that is not text, goes on to read_provider_entry and
        // is refused there.
        if (element.contains("kind") && element["kind"].is_string() && !parse_provider_kind(element["kind"].get<std::string>())) {
            list.set_aside.push_back(element);
            list.notes.push_back(name + ": its kind " + json_quoted(element["kind"].get<std::string>()) +
                                 " is not one this build knows; it is left as it is, and not used here");
            continue;
        }
        auto entry = read_provider_entry(element);
        // Returns at once, so entries already read are dropped along with the list.
        if (!entry) return Error{where + ": " + entry.error()};
        list.entries.push_back(std::move(entry).value());
    }
    return list;
}

// Covers the usable entries only: those set aside, and their notes, do not appear. With no list
// file the answer still gives the path, with an empty array.
Result<std::string> providers_list_answer() {
    auto list = read_provider_list();
    if (!list) return Error{list.error()};
    Json providers = Json::array();
    for (const auto& e : list.value().entries) {
        Json p = Json::object();
        p["name"] = e.name;
        p["kind"] = provider_kind_text(e.kind);
        // Endpoint, command and settings are left out when the entry has none, so a reader must
        // not expect them in every provider.
        if (e.endpoint) p["endpoint"] = *e.endpoint;
        if (!e.command.empty()) p["command"] = e.command;
        if (!e.settings.empty()) p["settings"] = e.settings;
        p["credential"] = describe_credential_source(e.credential);
        // Http and process providers share one protocol name; for each other kind the protocol is
        // the kind's own text, so "sampler-v2" appears under both keys.
        p["protocol"] = is_open_kind(e.kind) ? "vop.rodavar.provider/1" : provider_kind_text(e.kind);
        providers.push_back(std::move(p));
    }
    Json answer = Json::object();
    answer["registry"] = list.value().path.string();
    answer["providers"] = std::move(providers);
    return answer.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace vop::qpu
