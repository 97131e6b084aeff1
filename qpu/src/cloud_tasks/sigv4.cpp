/*
 * Signs an HTTP request for AWS by hashing a fixed text form of it and keying that hash with a
 * secret derived for one day, region and service. sign_request drives the steps:
 * canonical_request, credential_scope, string_to_sign, signing_key and request_signature, whose
 * result goes into the Authorization header. The steps share no state, but the same amz_date,
 * region and service must reach all that take them, or the signature will not match. Hashing and
 * HMAC come from libsodium.
 */
#include "cloud_tasks/sigv4.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include <sodium.h>

#include "lib/percent_encode.hpp"

namespace vop::qpu {

namespace {

const char* method_text(HttpMethod method) {
    switch (method) {
        case HttpMethod::Post: return "POST";
        case HttpMethod::Put: return "PUT";
        case HttpMethod::Get: break;
    }
    return "GET";
}

// Folds only the ASCII letters, by adding 32 ('H' 72 becomes 'h' 104), so the result does not
// depend on the locale.
bool same_name_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

std::string_view trimmed_value(std::string_view v) {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!v.empty() && space(v.front())) v.remove_prefix(1);
    while (!v.empty() && space(v.back())) v.remove_suffix(1);
    return v;
}

// Host and path of a url, nothing else parsed: a port or user part stays in the host.
std::pair<std::string_view, std::string> host_and_path(std::string_view url) {
    auto scheme = url.find("://");
    std::string_view rest = scheme == std::string_view::npos ? url : url.substr(scheme + 3);
    auto slash = rest.find('/');
    if (slash == std::string_view::npos) return {rest, "/"};
    return {rest.substr(0, slash), "/" + std::string(rest.substr(slash + 1))};
}

// The pointer leads into the request's own header list, so it holds only while that list is
// unchanged; null means the header is absent.
const std::string* first_header(const HttpRequest& request, std::string_view name) {
    for (const auto& [n, v] : request.headers)
        if (same_name_ignoring_case(n, name)) return &v;
    return nullptr;
}

}  // namespace

std::string hex_text(const std::uint8_t* bytes, std::size_t size) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out(size * 2, '0');
    for (std::size_t i = 0; i < size; ++i) {
        // The high half of the byte comes first: 0xAF gives "af". The digits must stay lower case,
        // since the hex text is itself hashed and compared in signatures.
        out[2 * i] = kHex[bytes[i] >> 4];
        out[2 * i + 1] = kHex[bytes[i] & 15];
    }
    return out;
}

std::string hex_sha256(std::string_view bytes) {
    Sha256Digest digest{};
    crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    return hex_text(digest.data(), digest.size());
}

// Uses the init, update and final calls because they take a key of any length; libsodium's
// one-call form wants exactly 32 bytes, which "AWS4" plus a secret need not be.
Sha256Digest hmac_sha256(std::string_view key, std::string_view message) {
    crypto_auth_hmacsha256_state state;
    crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(key.data()), key.size());
    crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(message.data()), message.size());
    Sha256Digest out{};
    crypto_auth_hmacsha256_final(&state, out.data());
    // The state is derived from the key, so it is wiped. sodium_memzero is not optimised away as a
    // plain memset before return may be.
    sodium_memzero(&state, sizeof state);
    return out;
}

CanonicalRequest canonical_request(const HttpRequest& request, const SigningKeys& keys, std::string_view amz_date,
                                   bool path_as_given) {
    CanonicalRequest out;
    auto [host, path] = host_and_path(request.url);
    // A request without a body is signed with the hash of zero bytes, not with an empty hash.
    out.payload_hash = hex_sha256(request.body ? std::string_view(*request.body) : std::string_view());
    std::string canonical_path = path_as_given ? path : encode_path_segments(path);

    // The values are views into the request, the keys, amz_date and out.payload_hash, so none of
    // these may change before the header text is built.
    std::vector<std::pair<std::string, std::string_view>> pairs;
    pairs.emplace_back("host", host);
    pairs.emplace_back("x-amz-date", amz_date);
    pairs.emplace_back("x-amz-content-sha256", out.payload_hash);
    if (keys.session_token) pairs.emplace_back("x-amz-security-token", *keys.session_token);
    if (const auto* v = first_header(request, "content-type")) pairs.emplace_back("content-type", *v);
    if (const auto* v = first_header(request, "content-length")) pairs.emplace_back("content-length", *v);
    // The signature format wants the headers in name order, and the service rebuilds the same
    // order. The names are distinct and already lower case, so the values never decide.
    std::sort(pairs.begin(), pairs.end());

    std::string headers;
    for (const auto& [name, value] : pairs) {
        headers += name;
        headers += ':';
        headers += trimmed_value(value);
        headers += '\n';
        if (!out.signed_names.empty()) out.signed_names += ';';
        out.signed_names += name;
    }
    out.text.reserve(canonical_path.size() + headers.size() + 160);
    out.text += method_text(request.method);
    out.text += '\n';
    out.text += canonical_path;
    // The first newline ends the path line and the second ends the empty query line, which has to
    // be there even with no query.
    out.text += "\n\n";
    out.text += headers;
    // The header lines already end in a newline, so this one makes the blank line that parts them
    // from the signed names.
    out.text += '\n';
    out.text += out.signed_names;
    out.text += '\n';
    out.text += out.payload_hash;
    return out;
}

std::string credential_scope(std::string_view amz_date, std::string_view region, std::string_view service) {
    std::string scope(amz_date.substr(0, 8));
    scope += '/';
    scope += region;
    scope += '/';
    scope += service;
    scope += "/aws4_request";
    return scope;
}

// Four lines: algorithm, time, scope and the hash of the canonical request. The scope must be the
// one named in the Authorization header.
std::string string_to_sign(std::string_view amz_date, std::string_view scope, std::string_view canonical_text) {
    std::string out = "AWS4-HMAC-SHA256\n";
    out += amz_date;
    out += '\n';
    out += scope;
    out += '\n';
    out += hex_sha256(canonical_text);
    return out;
}

// Each HMAC result is the key of the next one, in the fixed order date, region, service,
// "aws4_request". The key is thus good for that day, region and service only. The links are passed
// on as 32 raw bytes, not as hex.
Sha256Digest signing_key(std::string_view secret, std::string_view date_stamp, std::string_view region,
                         std::string_view service) {
    std::string first = "AWS4";
    first += secret;
    auto as_view = [](const Sha256Digest& d) { return std::string_view(reinterpret_cast<const char*>(d.data()), d.size()); };
    Sha256Digest date_key = hmac_sha256(first, date_stamp);
    // This buffer holds the secret itself, so it is wiped as soon as the first link of the chain
    // has been computed.
    sodium_memzero(first.data(), first.size());
    Sha256Digest region_key = hmac_sha256(as_view(date_key), region);
    Sha256Digest service_key = hmac_sha256(as_view(region_key), service);
    return hmac_sha256(as_view(service_key), "aws4_request");
}

std::string request_signature(const Sha256Digest& key, std::string_view string_to_sign) {
    Sha256Digest mac = hmac_sha256(std::string_view(reinterpret_cast<const char*>(key.data()), key.size()), string_to_sign);
    return hex_text(mac.data(), mac.size());
}

HttpRequest sign_request(HttpRequest request, std::string_view service, std::string_view region,
                         const SigningKeys& keys, std::string_view amz_date, bool path_as_given) {
    // Content-Type and Content-Length must already be on the request here if they are to be
    // signed; changing them, the body or the url afterwards breaks the signature.
    CanonicalRequest canonical = canonical_request(request, keys, amz_date, path_as_given);
    std::string scope = credential_scope(amz_date, region, service);
    std::string signature =
        request_signature(signing_key(keys.secret_access_key, amz_date.substr(0, 8), region, service),
                          string_to_sign(amz_date, scope, canonical.text));
    request.headers.emplace_back("Authorization", "AWS4-HMAC-SHA256 Credential=" + keys.access_key_id + "/" + scope +
                                                      ", SignedHeaders=" + canonical.signed_names +
                                                      ", Signature=" + signature);
    // These headers were signed, so they have to be sent with the very values that went into the
    // canonical request.
    request.headers.emplace_back("x-amz-date", std::string(amz_date));
    request.headers.emplace_back("x-amz-content-sha256", std::move(canonical.payload_hash));
    if (keys.session_token) request.headers.emplace_back("x-amz-security-token", *keys.session_token);
    return request;
}

}  // namespace vop::qpu
