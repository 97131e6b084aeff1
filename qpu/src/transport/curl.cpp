#include "transport/curl.hpp"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "lib/redaction.hpp"

namespace vop::qpu {

namespace {

namespace fs = std::filesystem;

std::atomic<std::uint64_t> config_counter{0};

const char* method_name(HttpMethod m) {
    switch (m) {
        case HttpMethod::Get: return "GET";
        case HttpMethod::Post: return "POST";
        case HttpMethod::Put: return "PUT";
    }
    return "GET";
}

// A folder of the user's own, mode 0700, made once if missing; refused if anyone else owns it
// or may enter it.
ProviderOr<fs::path> private_folder(const fs::path& path) {
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return ProviderError::transport(path.string() + ": " + std::strerror(errno));
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return ProviderError::transport(path.string() + ": " + std::strerror(errno));
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0)
        return ProviderError::transport(path.string() + ": a folder for curl's files is the user's own, mode 0700");
    return path;
}

// The per-user folder curl's configuration files lie in, and the empty home curl is given.
ProviderOr<std::pair<fs::path, fs::path>> curl_folders() {
    std::error_code ec;
    fs::path temp = fs::temp_directory_path(ec);
    if (ec) temp = "/tmp";
    auto own = private_folder(temp / ("vop-qpu-" + std::to_string(::geteuid())));
    if (!own) return own.error();
    auto home = private_folder(own.value() / "home");
    if (!home) return home.error();
    return std::make_pair(own.value(), home.value());
}

}  // namespace

HttpRequest with_header(HttpRequest request, std::string name, std::string value) {
    request.headers.emplace_back(std::move(name), std::move(value));
    return request;
}

ProviderOr<std::string> quote_config_value(const std::string& value) {
    std::string out = "\"";
    for (char c : value) {
        if (c == '\0' || c == '\n' || c == '\r') return ProviderError::configuration("a request header holds a line break");
        if (c == '\\') out += "\\\\";
        else if (c == '"') out += "\\\"";
        else out += c;
    }
    return out + "\"";
}

ProviderOr<std::string> curl_config_text(const CurlTransport& transport, const HttpRequest& request) {
    auto url = quote_config_value(request.url);
    if (!url) return url.error();
    std::string text = "url = " + url.value() + "\n";
    text += "request = \"" + std::string(method_name(request.method)) + "\"\n";
    for (const auto& [name, value] : request.headers) {
        auto quoted = quote_config_value(name + ": " + value);
        if (!quoted) return quoted.error();
        text += "header = " + quoted.value() + "\n";
    }
    text += "max-time = " + std::to_string(transport.max_time_seconds) + "\n";
    text += "silent\nshow-error\n";
    // No URL globbing (job ids go into urls) and no scheme but http and https.
    text += "globoff\nproto = \"=http,https\"\n";
    text += "write-out = \"\\n%{http_code}\"\n";
    if (request.body) text += "data-binary = \"@-\"\n";
    return text;
}

ProviderOr<HttpResponse> parse_curl_output(const std::string& output) {
    auto lf = output.rfind('\n');
    if (lf == std::string::npos) return ProviderError::transport("curl wrote no status");
    std::string tail = output.substr(lf + 1);
    if (lossy_utf8(tail) != tail) return ProviderError::transport("curl wrote no status");
    std::string digits = trim_space(tail);
    if (!digits.empty() && digits[0] == '+') digits.erase(0, 1);
    if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos)
        return ProviderError::transport("curl wrote no status");
    unsigned long status = std::stoul(digits);
    if (status > 65535) return ProviderError::transport("curl wrote no status");
    if (status == 0) return ProviderError::transport("no response");
    return HttpResponse{output.substr(0, lf), static_cast<std::uint16_t>(status)};
}

ProviderOr<HttpResponse> curl_request(const CurlTransport& transport, const HttpRequest& request) {
    auto text = curl_config_text(transport, request);
    if (!text) return text.error();
    auto folders = curl_folders();
    if (!folders) return folders.error();
    const auto& [own, home] = folders.value();
    std::uint64_t number = ++config_counter;
    fs::path file = own / ("vop-qpu-" + std::to_string(::getpid()) + "-" + std::to_string(number) + ".cfg");
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return ProviderError::transport(file.string() + ": " + std::strerror(errno));
    struct Remove {
        fs::path path;
        ~Remove() { ::unlink(path.c_str()); }
    } remove{file};
    const std::string& config = text.value();
    for (std::size_t done = 0; done < config.size();) {
        ssize_t n = ::write(fd, config.data() + done, config.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            int code = errno;
            ::close(fd);
            return ProviderError::transport(std::strerror(code));
        }
        done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0) return ProviderError::transport(std::strerror(errno));
    auto env = environment_with({{"HOME", home.string()}, {"CURL_HOME", home.string()}, {"XDG_CONFIG_HOME", home.string()}});
    auto run = run_program(transport.program, {"--config", file.string()}, env, request.body, transport.max_answer_bytes);
    if (!run) return run.error();
    if (run.value().exit_code != 0) return ProviderError::transport("curl: " + trim_space(lossy_utf8(run.value().err)));
    return parse_curl_output(run.value().out);
}

ProviderOr<Json> HttpChannel::exchange(const Json& message) {
    HttpRequest request;
    request.url = url_;
    request.method = HttpMethod::Post;
    request.body = message.dump();
    request = with_header(std::move(request), "Content-Type", "application/json");
    request = with_header(std::move(request), "Accept", "application/json");
    if (credential_) request = with_header(std::move(request), "Authorization", "Bearer " + *credential_);
    auto response = curl_request(transport_, request);
    if (!response) return redact_channel_error(response.error(), credential_);
    std::vector<std::string> secrets;
    if (credential_) secrets.push_back(*credential_);
    auto answer = read_json_answer(response.value(), secrets);
    if (!answer) return redact_channel_error(answer.error(), credential_);
    return answer;
}

ProviderOr<Json> json_exchange(const CurlTransport& transport, const HttpRequest& request,
                               std::span<const std::string> secrets) {
    auto response = curl_request(transport, request);
    if (!response) return redact_error(response.error(), secrets);
    auto answer = read_json_answer(response.value(), secrets);
    if (!answer) return redact_error(answer.error(), secrets);
    return answer;
}

}  // namespace vop::qpu
