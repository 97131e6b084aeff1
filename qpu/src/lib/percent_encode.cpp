/*
 * Encodes text for use in a url, either as one piece or as a path whose slashes stay separators.
 * percent_encode does the byte work for the other functions. The two that return ProviderOr first
 * refuse dot pieces, because encoding leaves dots as they are and so cannot neutralise them.
 */
#include "lib/percent_encode.hpp"

namespace vop::qpu {

namespace {

bool stands_for_itself(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

}  // namespace

std::string percent_encode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        // Made unsigned so that bytes above 0x7F shift to an index of 0 to 15 in the digit table.
        // '/' is 0x2F and becomes %2F.
        auto c = static_cast<unsigned char>(ch);
        if (stands_for_itself(c)) {
            out.push_back(ch);
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return out;
}

std::string encode_path_segments(std::string_view text) {
    std::string out;
    std::size_t at = 0;
    // Runs once more after the last slash, so "a//b/" keeps its empty pieces and its trailing
    // slash.
    while (true) {
        auto slash = text.find('/', at);
        out += percent_encode(text.substr(at, slash == std::string_view::npos ? std::string_view::npos : slash - at));
        if (slash == std::string_view::npos) break;
        out.push_back('/');
        at = slash + 1;
    }
    return out;
}

// Only the whole id is compared: "..." or "a..b" passes, and "../x" passes as the single piece
// "..%2Fx".
ProviderOr<std::string> job_id_in_url(const std::string& id) {
    if (id.empty() || id == "." || id == "..") return ProviderError::answer("the service's job id is not one a url can carry");
    return percent_encode(id);
}

// Checks the pieces before any encoding. A piece already written as "%2E" is not refused, but its
// '%' is encoded in turn, giving "%252E".
ProviderOr<std::string> path_in_url(std::string_view path) {
    std::size_t at = 0;
    while (true) {
        auto slash = path.find('/', at);
        const std::string_view piece = path.substr(at, slash == std::string_view::npos ? std::string_view::npos : slash - at);
        // curl would remove such a piece after the request was signed, and send another path.
        if (piece == "." || piece == "..")
            return ProviderError::answer("the path " + json_quoted(std::string(path)) +
                                         " holds a piece . or .., which would send the request to another path than the "
                                         "one signed");
        if (slash == std::string_view::npos) break;
        at = slash + 1;
    }
    return encode_path_segments(path);
}

}  // namespace vop::qpu
