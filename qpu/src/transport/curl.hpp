// Every HTTP request of the providers: one run of the curl program per request, the request
// written to a private configuration file, the body on curl's standard input and the status
// after the body on its output. Also the channel that carries open-protocol messages, and its
// HTTP form.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lib/provider_client.hpp"
#include "lib/provider_error.hpp"
#include "transport/child_process.hpp"

namespace vop::qpu {

enum class HttpMethod : std::uint8_t { Get = 0, Post = 1, Put = 2 };

struct HttpRequest {
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::optional<std::string> body;
    HttpMethod method = HttpMethod::Get;
    // It carries a credential: over plain http it is never sent through a proxy.
    bool credentialed = false;
};

HttpRequest with_header(HttpRequest request, std::string name, std::string value);

struct CurlTransport {
    std::string program = "curl";
    std::uint32_t max_time_seconds = 120;
    std::size_t max_answer_bytes = kMostAnswerBytes;
    // Each request waits no later than this; none is started after it.
    std::optional<std::chrono::steady_clock::time_point> deadline;
};

// The transport keeping to a caller's limits (at least one second, the earlier deadline).
inline void limit_transport(CurlTransport& transport, const RequestLimits& limits) {
    if (limits.seconds) transport.max_time_seconds = std::max<std::uint32_t>(1, *limits.seconds);
    if (limits.answer_bytes) transport.max_answer_bytes = std::min(transport.max_answer_bytes, *limits.answer_bytes);
    if (limits.deadline) transport.deadline = transport.deadline ? std::min(*transport.deadline, *limits.deadline) : *limits.deadline;
}

// Doubles backslashes, escapes double quotes and wraps in double quotes; NUL, LF or CR is
// refused as "a request header holds a line break".
ProviderOr<std::string> quote_config_value(const std::string& value);
// The configuration text: url, request, headers, max-time, silent, show-error, globoff,
// proto, write-out, noproxy "*" for a credentialed request over plain http and, with a body,
// data-binary.
ProviderOr<std::string> curl_config_text(const CurlTransport& transport, const HttpRequest& request);
ProviderOr<HttpResponse> parse_curl_output(std::string output);

// Runs curl once; any HTTP status is a success here. curl sees an empty folder of the
// user's own as HOME, CURL_HOME and XDG_CONFIG_HOME, so no curlrc of the user's changes it, and
// no CURL_CA_BUNDLE, SSL_CERT_FILE or SSL_CERT_DIR. Its configuration is a file in memory
// passed as its descriptor 3 ("--config /dev/fd/3"), never written to disk.
ProviderOr<HttpResponse> curl_request(const CurlTransport& transport, const HttpRequest& request);

// The per-user folder ({temp}/vop-qpu-{uid}) that holds curl's empty home.
std::filesystem::path curl_private_folder();

// Earlier builds wrote each request's configuration, credential in clear, into that folder, and
// a desktop killed mid-request left it there: files of processes that have gone are removed.
// The first request of a process does this too.
void remove_leftover_curl_configs();

// One request whose answer is read as JSON (read_json_answer); every error it gives has the
// secrets taken out.
ProviderOr<Json> json_exchange(const CurlTransport& transport, const HttpRequest& request,
                               std::span<const std::string> secrets);

class ByteChannel {
public:
    virtual ~ByteChannel() = default;
    virtual ProviderOr<Json> exchange(const Json& message) = 0;
    virtual std::string locator() const = 0;
    // Every later exchange keeps to these.
    virtual void limit(const RequestLimits& /*limits*/) {}
};

// POSTs each message as compact JSON with Content-Type, Accept and, with a credential,
// Authorization; every error it gives has the credential taken out.
class HttpChannel final : public ByteChannel {
public:
    HttpChannel(CurlTransport transport, std::string url, std::optional<std::string> credential)
        : transport_(std::move(transport)), url_(std::move(url)), credential_(std::move(credential)) {}
    ProviderOr<Json> exchange(const Json& message) override;
    std::string locator() const override { return url_; }
    void limit(const RequestLimits& limits) override { limit_transport(transport_, limits); }

private:
    CurlTransport transport_;
    std::string url_;
    std::optional<std::string> credential_;
};

}  // namespace vop::qpu
