// AWS Signature Version 4 for the task and storage services, in its named steps so each can be
// checked on its own: the canonical request, the string to sign, the signing key and the
// signature. `sign_request` appends Authorization, x-amz-date, x-amz-content-sha256 and, with
// a session token, x-amz-security-token, and touches nothing else of the request.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "registry/credentials.hpp"
#include "transport/curl.hpp"

namespace vop::qpu {

using Sha256Digest = std::array<std::uint8_t, 32>;

std::string hex_text(const std::uint8_t* bytes, std::size_t size);
std::string hex_sha256(std::string_view bytes);
Sha256Digest hmac_sha256(std::string_view key, std::string_view message);

struct CanonicalRequest {
    std::string text;
    std::string signed_names;  // "host;x-amz-content-sha256;x-amz-date"
    std::string payload_hash;
};

// Signs host, x-amz-date, x-amz-content-sha256, the session token and the request's first
// Content-Type and Content-Length; the query is always empty. With path_as_given false each
// path piece is percent-encoded again (the double encoding every service but storage wants).
CanonicalRequest canonical_request(const HttpRequest& request, const SigningKeys& keys, std::string_view amz_date,
                                   bool path_as_given);
// "{date}/{region}/{service}/aws4_request"
std::string credential_scope(std::string_view amz_date, std::string_view region, std::string_view service);
std::string string_to_sign(std::string_view amz_date, std::string_view scope, std::string_view canonical_text);
Sha256Digest signing_key(std::string_view secret, std::string_view date_stamp, std::string_view region,
                         std::string_view service);
std::string request_signature(const Sha256Digest& key, std::string_view string_to_sign);

// amz_date: YYYYMMDD'T'HHMMSS'Z'; at least its 8 date digits.
HttpRequest sign_request(HttpRequest request, std::string_view service, std::string_view region,
                         const SigningKeys& keys, std::string_view amz_date, bool path_as_given);

}  // namespace vop::qpu
