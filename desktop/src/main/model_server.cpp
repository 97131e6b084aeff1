#include "main/model_server.hpp"

#include "core/unicode_props.hpp"
#include "core/utf8.hpp"
#include "main/dispatcher.hpp"

namespace vop::desktop {

namespace {

// The text less Unicode White_Space at both ends.
std::string_view trim_white_space(std::string_view text) {
    std::size_t begin = text.size(), end = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        char32_t code = 0;
        std::size_t n = utf8_decode(text, pos, code);
        const bool blank = n != 0 && unicode_white_space(code);
        if (n == 0) n = 1;
        if (!blank) {
            if (begin == text.size()) begin = pos;
            end = pos + n;
        }
        pos += n;
    }
    if (begin == text.size()) return {};
    return text.substr(begin, end - begin);
}

Result<std::string> exchange(shell::HttpRequest request) {
    auto answer = shell::http_exchange(request);
    if (!answer) return fail(request.url + ": " + answer.error());
    return std::move(answer.value().body);
}

shell::CommandReply form_c(const Result<std::string>& outcome) {
    if (!outcome) return {true, error_reply(outcome.error())};
    return {true, *outcome};
}

}  // namespace

Result<std::string> check_model_server(std::string_view address, std::string_view path) {
    std::string_view left = trim_white_space(address);
    while (!left.empty() && left.back() == '/') left.remove_suffix(1);
    const bool http = left.size() >= 7 && left.starts_with("http://");
    const bool https = left.size() >= 8 && left.starts_with("https://");
    if (!http && !https) return fail(std::string(left) + ": a model server's address starts with http:// or https://");
    std::string url = std::string(left) + std::string(path);
    if (http) {
        // Prompts must not cross the network in the clear.
        auto host = shell::url_host(url);
        if (host && !shell::loopback_host(*host)) {
            return fail(std::string(left) +
                        ": http:// reaches only a model server on this computer (127.0.0.1, [::1] or localhost); use https://");
        }
    }
    return url;
}

Result<std::string> llm_chat_completions(std::string_view address, const std::string& body,
                                         std::chrono::milliseconds limit) {
    auto url = check_model_server(address, "/chat/completions");
    if (!url) return fail(url.error());
    shell::HttpRequest request;
    request.method = "POST";
    request.url = *url;
    request.body = body;
    request.headers = {{"content-type", "application/json"}};
    request.limit = limit;
    return exchange(std::move(request));
}

Result<std::string> llm_list_models(std::string_view address, std::chrono::milliseconds limit) {
    auto url = check_model_server(address, "/models");
    if (!url) return fail(url.error());
    shell::HttpRequest request;
    request.url = *url;
    request.limit = limit;
    return exchange(std::move(request));
}

shell::CommandReply chat_command(Caldra&, const CallArgs& args) {
    return form_c(llm_chat_completions(args.text(0), args.text(1)));
}

shell::CommandReply models_command(Caldra&, const CallArgs& args) { return form_c(llm_list_models(args.text(0))); }

}  // namespace vop::desktop
