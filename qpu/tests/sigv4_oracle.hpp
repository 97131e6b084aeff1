// Test helper: a second SigV4 signer written straight from the standard, which the fake
// servers run on every request they get. It shares no code with the client's signer.
#pragma once

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <sodium.h>

namespace vop::qpu::testing {

// Writes the high half of each byte first and in lower case, so 0x0F becomes "0f". The case
// matters because the results are compared as text with what the client sent.
inline std::string oracle_hex(const unsigned char* p, std::size_t n) {
    std::ostringstream out;
    for (std::size_t i = 0; i < n; ++i) {
        static const char* digits = "0123456789abcdef";
        out << digits[p[i] >> 4] << digits[p[i] & 15];
    }
    return out.str();
}

inline std::string oracle_sha256(const std::string& s) {
    unsigned char d[32];
    crypto_hash_sha256(d, reinterpret_cast<const unsigned char*>(s.data()), s.size());
    return oracle_hex(d, 32);
}

// Returns the 32 raw bytes, not hex, because each step of the key derivation uses them as the next
// key. The init, update, final form takes a key of any length, which the first step needs for
// "AWS4" plus the secret.
inline std::string oracle_hmac(const std::string& key, const std::string& msg) {
    crypto_auth_hmacsha256_state st;
    crypto_auth_hmacsha256_init(&st, reinterpret_cast<const unsigned char*>(key.data()), key.size());
    crypto_auth_hmacsha256_update(&st, reinterpret_cast<const unsigned char*>(msg.data()), msg.size());
    unsigned char d[32];
    crypto_auth_hmacsha256_final(&st, d);
    return std::string(reinterpret_cast<char*>(d), 32);
}

// RFC 3986 unreserved characters stay; everything else, '%' included, is encoded.
inline std::string oracle_uri_encode(const std::string& s) {
    std::string out;
    // The unsigned type keeps bytes above 127 valid for isalnum and makes %02X print exactly two
    // digits.
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            out += buf;
        }
    }
    return out;
}

struct OracleRequest {
    std::string method;
    std::string target;  // the raw request target, as sent
    std::multimap<std::string, std::string> headers;  // names in lower case
    std::string body;
};

// Empty when the request carries a valid signature for these keys; otherwise what is wrong.
inline std::string oracle_check(const OracleRequest& r, const std::string& key_id, const std::string& secret,
                                const std::string& region, const std::string& service) {
    // A missing header reads as an empty string, so it fails the later checks without a case of
    // its own.
    auto header = [&](const std::string& name) -> std::string {
        auto it = r.headers.find(name);
        return it == r.headers.end() ? std::string() : it->second;
    };
    std::string auth = header("authorization");
    const std::string prefix = "AWS4-HMAC-SHA256 Credential=";
    if (auth.rfind(prefix, 0) != 0) return "no SigV4 authorization: " + auth;
    auto comma1 = auth.find(", SignedHeaders=");
    auto comma2 = auth.find(", Signature=");
    if (comma1 == std::string::npos || comma2 == std::string::npos) return "malformed authorization";
    std::string credential = auth.substr(prefix.size(), comma1 - prefix.size());
    // 16 is the length of ", SignedHeaders=", and 12 below is that of ", Signature=".
    std::string signed_list = auth.substr(comma1 + 16, comma2 - comma1 - 16);
    std::string given = auth.substr(comma2 + 12);
    std::string date = header("x-amz-date");
    // The form is YYYYMMDDTHHMMSSZ, 16 characters, of which the first 8 are the day used in the
    // scope and the key.
    if (date.size() != 16) return "x-amz-date missing";
    std::string scope = date.substr(0, 8) + "/" + region + "/" + service + "/aws4_request";
    if (credential != key_id + "/" + scope) return "credential " + credential;
    // The signature covers the hash of the body, so the header must first agree with the bytes
    // that arrived.
    if (header("x-amz-content-sha256") != oracle_sha256(r.body)) return "payload hash";
    std::string path = r.target.substr(0, r.target.find('?'));
    std::string canon_path;
    // For s3 the path is signed as sent. Other services encode each segment once more, so "/a%3Ab"
    // is signed as "/a%253Ab"; the slashes between segments stay as they are.
    if (service == "s3") {
        canon_path = path;
    } else {
        std::size_t at = 0;
        while (true) {
            auto slash = path.find('/', at);
            canon_path += oracle_uri_encode(path.substr(at, slash == std::string::npos ? std::string::npos : slash - at));
            if (slash == std::string::npos) break;
            canon_path += '/';
            at = slash + 1;
        }
    }
    std::string canon_headers;
    std::stringstream names(signed_list);
    // Headers are taken in the order the client listed them, with outer blanks trimmed, because
    // the signed text must match byte for byte.
    for (std::string name; std::getline(names, name, ';');) {
        std::string v = header(name);
        auto b = v.find_first_not_of(" \t"), e = v.find_last_not_of(" \t");
        canon_headers += name + ":" + (b == std::string::npos ? "" : v.substr(b, e - b + 1)) + "\n";
    }
    // The empty line after the path is the query's place, so the signature is checked as for a
    // request without a query.
    std::string creq = r.method + "\n" + canon_path + "\n\n" + canon_headers + "\n" + signed_list + "\n" + oracle_sha256(r.body);
    std::string sts = "AWS4-HMAC-SHA256\n" + date + "\n" + scope + "\n" + oracle_sha256(creq);
    // Each result is the key for the next step, in the order day, region, service, "aws4_request";
    // another order gives another signature.
    std::string k = oracle_hmac("AWS4" + secret, date.substr(0, 8));
    k = oracle_hmac(k, region);
    k = oracle_hmac(k, service);
    k = oracle_hmac(k, "aws4_request");
    std::string mac = oracle_hmac(k, sts);
    std::string want = oracle_hex(reinterpret_cast<const unsigned char*>(mac.data()), 32);
    return want == given ? std::string() : "signature differs";
}

}  // namespace vop::qpu::testing
