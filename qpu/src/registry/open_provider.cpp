/*
 * Turns a checked list entry into a client ready for use. open_provider_client fetches the
 * credential from the entry's source, checks its size, builds the client for the kind, then
 * gathers the secrets and a JSON record of the entry. The smaller functions hold rules applied on
 * the way: where a value comes from when the entry lacks it, and which urls may receive a
 * credential. A failure at any step returns an error and no provider.
 */
#include "registry/open_provider.hpp"

#include <arpa/inet.h>
#include <cstring>

#include "cloud_tasks/cloud_tasks_client.hpp"
#include "native_turns/turns_client.hpp"
#include "open_provider/open_client.hpp"
#include "open_provider/process_channel.hpp"
#include "prx_circuits/prx_client.hpp"
#include "sampler_v2/sampler_client.hpp"

namespace vop::qpu {

namespace {

bool reads_as_ipv4_loopback(const std::string& host) {
    std::size_t at = 0;
    int parts = 0, first = -1;
    while (true) {
        auto dot = host.find('.', at);
        std::string part = host.substr(at, dot == std::string::npos ? std::string::npos : dot - at);
        if (part.empty() || part.size() > 3 || part.find_first_not_of("0123456789") != std::string::npos) return false;
        // At most three digits reach this line, so stoi can neither throw nor overflow.
        int value = std::stoi(part);
        if (value > 255) return false;
        if (parts++ == 0) first = value;
        if (dot == std::string::npos) break;
        at = dot + 1;
    }
    return parts == 4 && first == 127;
}

bool reads_as_ipv6_loopback(const std::string& host) {
    in6_addr address{};
    // Comparing the parsed bytes accepts every spelling of the address: "::1" and
    // "0:0:0:0:0:0:0:1" are equal here. The host must come without its brackets.
    return ::inet_pton(AF_INET6, host.c_str(), &address) == 1 && std::memcmp(&address, &in6addr_loopback, sizeof address) == 0;
}

std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return s;
}

Error configuration(const std::string& text) { return Error{ProviderError::configuration(text).display()}; }

}  // namespace

std::optional<std::string> setting_or_env(const ProviderEntry& entry, const std::string& setting, const std::string& variable) {
    // A setting that is present but not text falls through to the variable. The setting's text is
    // returned untrimmed, unlike the variable's.
    if (entry.settings.contains(setting) && entry.settings[setting].is_string()) return entry.settings[setting].get<std::string>();
    auto value = env_setting(variable);
    if (!value) return std::nullopt;
    return value.value();
}

// Ends in a comma because check_credential_size goes on with " is N bytes". For an entry "lab" the
// message runs "the credential for lab, kept in environment ($LAB_KEY), is 3 bytes; ...".
std::string credential_place(const ProviderEntry& entry, const CredentialSource& source) {
    return "the credential for " + entry.name + ", kept in " + describe_credential_source(source) + ",";
}

Result<std::string> credential_or_env(const ProviderEntry& entry, const std::optional<std::string>& credential,
                                      const std::string& variable, const std::string& needed) {
    // Returned without a size check, since open_provider_client has already made one on what the
    // entry's source gave.
    if (credential) return *credential;
    auto value = env_setting(variable);
    if (!value) return Error{needed};
    // The message must name the variable actually read, which may differ from the entry's own
    // source.
    const CredentialSource source{CredentialSource::Kind::Env, variable};
    if (auto sized = check_credential_size(value.value(), credential_place(entry, source)); !sized) return Error{sized.error()};
    return value;
}

bool http_endpoint_is_local(const std::string& endpoint) {
    std::string rest = endpoint.substr(std::strlen("http://"));
    std::string authority = rest.substr(0, rest.find_first_of("/?#"));
    if (authority.find('@') != std::string::npos) return false;
    // A bracketed host is cut at ']' because it holds colons itself: "[::1]:80" gives "::1". An
    // empty authority reads as an empty host, which matches none of the three tests.
    std::string host = authority[0] == '[' ? authority.substr(1, authority.find(']') - 1) : authority.substr(0, authority.find(':'));
    return lower(host) == "localhost" || reads_as_ipv4_loopback(host) || reads_as_ipv6_loopback(host);
}

Status check_credential_url(const std::string& url) {
    if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0)
        return configuration(url + ": a provider's endpoint starts with https:// or http://");
    if (url.rfind("http://", 0) == 0 && !http_endpoint_is_local(url))
        return configuration(url + ": a credential is sent only over https, or over http to this machine (localhost, 127.0.0.1, ::1)");
    return {};
}

Result<OpenedProvider> open_provider_client(const ProviderEntry& entry, CredentialStore& files, CredentialStore* keychain) {
    std::optional<std::string> credential;
    switch (entry.credential.kind) {
        case CredentialSource::Kind::None: break;
        case CredentialSource::Kind::Keychain: {
            if (!keychain) return Error{entry.name + "'s credential is in the keychain, which this system's build does not reach"};
            auto got = keychain->get(entry.name);
            if (!got) return Error{got.error()};
            credential = got.value();
            break;
        }
        case CredentialSource::Kind::File: {
            auto got = files.get(entry.name);
            if (!got) return Error{got.error()};
            credential = got.value();
            break;
        }
        case CredentialSource::Kind::Env:
            // A failure is not returned here: the credential stays empty, and the check after the
            // switch decides by kind whether that matters.
            if (auto value = env_setting(entry.credential.variable)) credential = value.value();
            break;
    }
    if (credential)
        if (auto sized = check_credential_size(*credential, credential_place(entry, entry.credential)); !sized)
            return Error{sized.error()};
    // Http and process providers may go on without the credential they name. For the other kinds
    // an empty source is an error, but a source of None passes, and their builders are given no
    // credential.
    if (entry.credential.kind != CredentialSource::Kind::None && !credential && !is_open_kind(entry.kind))
        return Error{entry.name + "'s credential, kept in " + describe_credential_source(entry.credential) +
                     ", gives nothing: keep it again, or set what it names"};
    OpenedProvider opened;
    opened.name = entry.name;
    opened.kind = entry.kind;
    CurlTransport transport;
    std::vector<std::string> kind_secrets;
    switch (entry.kind) {
        case ProviderKind::Http: {
            const std::string endpoint = entry.endpoint.value_or("");
            if (endpoint.rfind("https://", 0) != 0 && endpoint.rfind("http://", 0) != 0)
                return configuration(endpoint + ": a provider's endpoint starts with https:// or http://");
            // Plain http to another machine is refused only when there is a credential to send.
            if (credential)
                if (auto ok = check_credential_url(endpoint); !ok) return Error{ok.error()};
            opened.client = std::make_unique<OpenClient>(entry.settings, std::make_unique<HttpChannel>(transport, endpoint, credential));
            break;
        }
        case ProviderKind::Process:
            if (entry.command.empty() || entry.command[0].empty()) return configuration("a process provider names its program");
            opened.client = std::make_unique<OpenClient>(entry.settings, std::make_unique<ProcessChannel>(entry.command, credential));
            break;
        case ProviderKind::CloudTasks: {
            auto built = build_cloud_tasks_client(entry, credential, transport);
            if (!built) return Error{built.error()};
            kind_secrets = cloud_tasks_secrets(built.value().keys);
            opened.client = std::move(built.value().client);
            break;
        }
        case ProviderKind::SamplerV2: {
            auto built = build_sampler_client(entry, credential, transport);
            if (!built) return Error{built.error()};
            // The key the builder ended up with is taken over, so that it reaches opened.secrets
            // below even when the entry's source gave none. The next two kinds do the same.
            if (!credential) credential = built.value().api_key;
            opened.client = std::move(built.value().client);
            break;
        }
        case ProviderKind::NativeTurns: {
            auto built = build_turns_client(entry, credential, transport);
            if (!built) return Error{built.error()};
            if (!credential) credential = built.value().api_key;
            opened.client = std::move(built.value().client);
            break;
        }
        case ProviderKind::PrxCircuits: {
            auto built = build_prx_client(entry, credential, transport);
            if (!built) return Error{built.error()};
            if (!credential) credential = built.value().token;
            opened.client = std::move(built.value().client);
            break;
        }
    }
    // Must come after the build, which may have filled in the credential. For cloud-tasks the
    // credential as given is listed beside the separate keys taken from the built result.
    if (credential) opened.secrets.push_back(*credential);
    opened.secrets.insert(opened.secrets.end(), kind_secrets.begin(), kind_secrets.end());
    Json record = Json::object();
    record["kind"] = provider_kind_text(entry.kind);
    record["endpoint"] = entry.endpoint ? Json(*entry.endpoint) : Json(nullptr);
    record["command"] = entry.command;
    record["settings"] = entry.settings;
    // Holds the description of the source, such as "keychain" or the variable's name, not the
    // credential's value.
    record["credential"] = describe_credential_source(entry.credential);
    // With the replace handler, bytes that are not valid UTF-8 become replacement characters; the
    // default handler would throw.
    opened.record = record.dump(-1, ' ', false, Json::error_handler_t::replace);
    return opened;
}

}  // namespace vop::qpu
