#include "transport/curl.hpp"

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "lib/redaction.hpp"

namespace vop::qpu {

namespace {

namespace fs = std::filesystem;

const char* method_name(HttpMethod m) {
    switch (m) {
        case HttpMethod::Get: return "GET";
        case HttpMethod::Post: return "POST";
        case HttpMethod::Put: return "PUT";
    }
    return "GET";
}

// A folder itself (not a link to one), the user's own, that no one else may enter: the
// system's error text, or this sentence, when it is not.
std::optional<std::string> curl_folder_fault(const fs::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return std::string(std::strerror(errno));
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0)
        return std::string("a folder for curl's files is the user's own, mode 0700");
    return std::nullopt;
}

// A folder of the user's own, mode 0700, made once if missing; refused if anyone else owns it
// or may enter it.
ProviderOr<fs::path> private_folder(const fs::path& path) {
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return ProviderError::transport(path.string() + ": " + std::strerror(errno));
    if (auto fault = curl_folder_fault(path)) return ProviderError::transport(path.string() + ": " + *fault);
    return path;
}

// Only inside a folder the request path would use: a link or a folder others may write to is
// never swept, so nothing behind it is removed.
void remove_leftover_configs(const fs::path& own) {
    // The folder is held open from its check on, and files are removed relative to it, so it
    // cannot be swapped for a link between the two.
    const int dir = ::open(own.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) return;
    struct stat st {};
    if (::fstat(dir, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0 ||
        curl_folder_fault(own)) {
        ::close(dir);
        return;
    }
    DIR* listing = ::fdopendir(dir);
    if (!listing) {
        ::close(dir);
        return;
    }
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name.rfind("vop-qpu-", 0) != 0 || name.size() < 4 || name.compare(name.size() - 4, 4, ".cfg") != 0) continue;
        const auto dash = name.find('-', 8);
        const std::string digits = name.substr(8, dash == std::string::npos ? 0 : dash - 8);
        if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) continue;
        const pid_t writer = static_cast<pid_t>(std::stol(digits));
        if (writer == ::getpid() || (::kill(writer, 0) != 0 && errno == ESRCH)) ::unlinkat(::dirfd(listing), name.c_str(), 0);
    }
    ::closedir(listing);  // closes `dir` too
}

// The per-user folder, and the empty home curl is given inside it.
ProviderOr<std::pair<fs::path, fs::path>> curl_folders() {
    auto own = private_folder(curl_private_folder());
    if (!own) return own.error();
    static std::once_flag swept;
    std::call_once(swept, [&] { remove_leftover_configs(own.value()); });
    auto home = private_folder(own.value() / "home");
    if (!home) return home.error();
    return std::make_pair(own.value(), home.value());
}

struct MemoryFile {
    int fd = -1;
    MemoryFile() = default;
    MemoryFile(MemoryFile&& other) noexcept : fd(std::exchange(other.fd, -1)) {}
    MemoryFile& operator=(MemoryFile&&) = delete;
    ~MemoryFile() {
        if (fd >= 0) ::close(fd);
    }
};

// An anonymous file holding `text`, read from its start, numbered past the standard streams
// and descriptor 3 so that handing it to a child as 3 never clobbers another.
ProviderOr<MemoryFile> config_in_memory(const std::string& text) {
    MemoryFile made;
    made.fd = ::memfd_create("vop-qpu-curl", MFD_CLOEXEC);
    if (made.fd < 0) return ProviderError::transport(std::string("a file in memory for curl: ") + std::strerror(errno));
    if (made.fd < 10) {
        int high = ::fcntl(made.fd, F_DUPFD_CLOEXEC, 10);
        if (high < 0) return ProviderError::transport(std::string("a file in memory for curl: ") + std::strerror(errno));
        ::close(made.fd);
        made.fd = high;
    }
    for (std::size_t done = 0; done < text.size();) {
        ssize_t n = ::write(made.fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return ProviderError::transport(std::string("a file in memory for curl: ") + std::strerror(errno));
        }
        done += static_cast<std::size_t>(n);
    }
    if (::lseek(made.fd, 0, SEEK_SET) != 0)
        return ProviderError::transport(std::string("a file in memory for curl: ") + std::strerror(errno));
    return made;
}

// curl names itself at the start of its own messages ("curl: (7) Failed to connect"); the
// error says "curl: " once.
std::string curl_failure_text(const std::string& err) {
    std::string text = trim_space(lossy_utf8(err));
    if (text.rfind("curl: ", 0) == 0) text.erase(0, 6);
    return "curl: " + text;
}

bool is_plain_http(const std::string& url) {
    if (url.size() < 7) return false;
    std::string scheme = url.substr(0, 7);
    for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return scheme == "http://";
}

}  // namespace

fs::path curl_private_folder() {
    std::error_code ec;
    fs::path temp = fs::temp_directory_path(ec);
    return (ec ? fs::path("/tmp") : temp) / ("vop-qpu-" + std::to_string(::geteuid()));
}

void remove_leftover_curl_configs() { remove_leftover_configs(curl_private_folder()); }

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
    // A credential in clear goes only to the host the url names, never to a proxy the
    // environment names.
    if (request.credentialed && is_plain_http(request.url)) text += "noproxy = \"*\"\n";
    if (request.body) text += "data-binary = \"@-\"\n";
    return text;
}

ProviderOr<HttpResponse> parse_curl_output(std::string output) {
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
    // The body is the output itself, cut: an answer is not held twice while it is read.
    output.resize(lf);
    return HttpResponse{std::move(output), static_cast<std::uint16_t>(status)};
}

ProviderOr<HttpResponse> curl_request(const CurlTransport& given, const HttpRequest& request) {
    CurlTransport transport = given;
    const auto wait = seconds_before_deadline(transport.max_time_seconds, transport.deadline);
    if (!wait) return deadline_passed_error();
    transport.max_time_seconds = std::max<std::uint32_t>(1, *wait);
    auto text = curl_config_text(transport, request);
    if (!text) return text.error();
    auto folders = curl_folders();
    if (!folders) return folders.error();
    const fs::path& home = folders.value().second;
    // The configuration holds the credential in clear: it lives in memory only and reaches curl
    // as its descriptor 3, so a desktop killed mid-request leaves nothing on disk.
    auto config = config_in_memory(text.value());
    if (!config) return config.error();
    auto env = environment_with({{"HOME", home.string()},
                                 {"CURL_HOME", home.string()},
                                 {"XDG_CONFIG_HOME", home.string()},
                                 // No certificate store but the system's: none named by whoever started the desktop.
                                 {"CURL_CA_BUNDLE", std::nullopt},
                                 {"SSL_CERT_FILE", std::nullopt},
                                 {"SSL_CERT_DIR", std::nullopt}});
    auto run = run_program(transport.program, {"--config", "/dev/fd/3"}, env, request.body, transport.max_answer_bytes,
                           config.value().fd);
    if (!run) return run.error();
    if (run.value().exit_code != 0) return ProviderError::transport(curl_failure_text(run.value().err));
    auto response = parse_curl_output(std::move(run.value().out));
    if (response) response.value().held = std::move(run.value().held);
    return response;
}

ProviderOr<Json> HttpChannel::exchange(const Json& message) {
    HttpRequest request;
    request.url = url_;
    request.method = HttpMethod::Post;
    request.body = message.dump();
    request = with_header(std::move(request), "Content-Type", "application/json");
    request = with_header(std::move(request), "Accept", "application/json");
    if (credential_) request = with_header(std::move(request), "Authorization", "Bearer " + *credential_);
    request.credentialed = credential_.has_value();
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
    HttpRequest sent = request;
    sent.credentialed = sent.credentialed || !secrets.empty();
    auto response = curl_request(transport, sent);
    if (!response) return redact_error(response.error(), secrets);
    auto answer = read_json_answer(response.value(), secrets);
    if (!answer) return redact_error(answer.error(), secrets);
    return answer;
}

}  // namespace vop::qpu
