#include "shell/http_client.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>

#include "core/utf8.hpp"

namespace vop::shell {

namespace {

void global_init() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Origin {
    std::string scheme, host, port;
    bool operator==(const Origin&) const = default;
};

std::string url_part(CURLU* url, CURLUPart part, unsigned flags) {
    char* value = nullptr;
    if (curl_url_get(url, part, &value, flags) != CURLUE_OK || value == nullptr) return {};
    std::string out(value);
    curl_free(value);
    return out;
}

// The origin of an absolute http(s) URL, or a description of why it does not build.
Result<Origin> origin_of(const std::string& text) {
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), &curl_url_cleanup);
    if (!url) return fail("out of memory");
    const CURLUcode code = curl_url_set(url.get(), CURLUPART_URL, text.c_str(), 0);
    if (code != CURLUE_OK) return fail(std::string("the url does not build: ") + curl_url_strerror(code));
    Origin origin{url_part(url.get(), CURLUPART_SCHEME, 0), url_part(url.get(), CURLUPART_HOST, 0),
                  url_part(url.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT)};
    if (origin.scheme != "https" && origin.scheme != "http") {
        return fail("the url's scheme is not http or https: " + origin.scheme);
    }
    if (origin.scheme == "http" && !loopback_host(origin.host)) {
        return fail("http:// reaches only this computer (127.0.0.1, [::1] or localhost); use https://");
    }
    return origin;
}

struct Sink {
    CURL* handle = nullptr;
    std::string body;
    std::size_t limit = 0;
    bool over = false;
    bool sized = false;
};

std::size_t write_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    const std::size_t n = size * count;
    if (!sink->sized) {
        // One allocation for an announced length within the cap.
        sink->sized = true;
        curl_off_t length = -1;
        if (curl_easy_getinfo(sink->handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length > 0) {
            sink->body.reserve(std::min<std::size_t>(static_cast<std::size_t>(length), sink->limit));
        }
    }
    if (n > sink->limit - sink->body.size()) {
        sink->over = true;
        return 0;  // aborts the transfer
    }
    sink->body.append(data, n);
    return n;
}

struct Hop {
    long status = 0;
    std::string location;
};

Result<Hop> one_hop(const HttpRequest& request, const std::string& url, std::chrono::milliseconds left, Sink& sink) {
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> easy(curl_easy_init(), &curl_easy_cleanup);
    if (!easy) return fail("out of memory");
    CURL* h = easy.get();
    char error[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    // This computer is never reached through a proxy.
    curl_easy_setopt(h, CURLOPT_NOPROXY, "127.0.0.1,localhost,::1");
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<long long>(1, left.count())));
    // Larger reads: fewer calls and copies on answers of megabytes.
    curl_easy_setopt(h, CURLOPT_BUFFERSIZE, 512L * 1024);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &write_body);
    sink.handle = h;
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);

    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(nullptr, &curl_slist_free_all);
    auto add = [&](const std::string& line) { headers.reset(curl_slist_append(headers.release(), line.c_str())); };
    for (const auto& [name, value] : request.headers) add(name + ": " + value);
    if (request.method == "POST") {
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body.data());
        add("Expect:");  // the body goes at once, with no header of curl's own about it
        bool typed = false;
        for (const auto& header : request.headers) typed = typed || curl_strequal(header.first.c_str(), "content-type");
        if (!typed) add("Content-Type:");
    } else {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    }
    if (headers) curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());

    const CURLcode code = curl_easy_perform(h);
    if (sink.over) return fail("the response body is larger than request limit: " + std::to_string(sink.limit));
    switch (code) {
        case CURLE_OK: break;
        case CURLE_OPERATION_TIMEDOUT: return fail("timeout: global");
        case CURLE_COULDNT_RESOLVE_HOST: return fail("host not found");
        case CURLE_COULDNT_CONNECT: return fail("connection failed");
        default: return fail(error[0] != '\0' ? std::string(error) : std::string(curl_easy_strerror(code)));
    }
    Hop hop;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &hop.status);
    char* location = nullptr;
    if (curl_easy_getinfo(h, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location) hop.location = location;
    return hop;
}

// Answers are mostly ASCII: skip it eight bytes at a time, check the rest strictly.
bool text_is_utf8(std::string_view text) {
    std::size_t at = 0;
    for (; at + 8 <= text.size(); at += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + at, 8);
        if (word & 0x8080808080808080ull) break;
    }
    return utf8_valid(text.substr(at));
}

}  // namespace

std::optional<std::string> url_host(const std::string& text) {
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), &curl_url_cleanup);
    if (!url || curl_url_set(url.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) return std::nullopt;
    return url_part(url.get(), CURLUPART_HOST, 0);
}

Result<HttpAnswer> http_exchange(const HttpRequest& request) {
    global_init();
    auto origin = origin_of(request.url);
    if (!origin) return fail(origin.error());
    const auto deadline = std::chrono::steady_clock::now() + request.limit;
    std::vector<std::string> visited{request.url};
    for (;;) {
        Sink sink;
        sink.limit = request.body_limit;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return fail("timeout: global");
        auto hop = one_hop(request, visited.back(), left, sink);
        if (!hop) return fail(hop.error());
        if (hop->status >= 400 && hop->status <= 599) return fail("http status: " + std::to_string(hop->status));
        if (hop->status >= 300 && hop->status <= 399 && !hop->location.empty()) {
            const std::string& next = hop->location;
            auto to = origin_of(next);
            if (!to) return fail("the redirect to " + next + " is refused: " + to.error());
            if (*to != *origin) {
                return fail("the redirect to " + next +
                            " is refused: redirects are followed only on the same scheme, host and port; use that "
                            "address itself");
            }
            if (std::find(visited.begin(), visited.end(), next) != visited.end()) {
                return fail("the redirect to " + next + " loops back to an address already visited");
            }
            if (visited.size() > kRedirectLimit) {
                return fail("more than " + std::to_string(kRedirectLimit) + " redirects: use the final address itself");
            }
            visited.push_back(next);
            continue;
        }
        if (request.text && !text_is_utf8(sink.body)) return fail("the response body is not UTF-8 text");
        return HttpAnswer{hop->status, std::move(sink.body)};
    }
}

}  // namespace vop::shell
