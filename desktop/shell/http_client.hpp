// One HTTP exchange on libcurl, a fresh easy handle per call. `https://` reaches any host;
// `http://` only this computer (127.0.0.1, [::1], localhost), refused before any connection.
// TLS verification of peer and host is always on. Redirects are followed only within the same
// scheme, host and port, at most 5 and never back to an address already visited; a redirect
// elsewhere, a loop or a sixth redirect is a failure naming the address it points to (a 3xx
// without a Location stands as the answer). A status from 400 to 599 is a failure "http status: N". The body is capped while it arrives; a text answer
// must be UTF-8. Failures are the client's descriptions, without the URL.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/result.hpp"

namespace vop::shell {

inline constexpr std::size_t kBodyLimit = std::size_t{10} << 20;
inline constexpr std::size_t kRedirectLimit = 5;

struct HttpRequest {
    std::string method = "GET";  // "GET" or "POST"
    std::string url;
    std::string body;  // sent only with POST
    std::vector<std::pair<std::string, std::string>> headers;
    std::chrono::milliseconds limit{600'000};  // on the whole exchange, redirects included
    std::size_t body_limit = kBodyLimit;
    bool text = true;  // the answer must be UTF-8
};

struct HttpAnswer {
    long status = 0;
    std::string body;
};

Result<HttpAnswer> http_exchange(const HttpRequest& request);

// Whether a URL's host names this computer.
bool loopback_host(std::string_view host);
// The host of an absolute URL ("[::1]" with its brackets), or nothing when it does not build.
std::optional<std::string> url_host(const std::string& url);

}  // namespace vop::shell
