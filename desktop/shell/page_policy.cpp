/*
 * Prepares a page's content security policy and its style nonce. extend_policy splits the policy
 * into directives, edits script-src and style-src, and joins them again. One nonce must go to both
 * extend_policy and put_nonce, or the page's inline style will not match its policy.
 */
#include "shell/page_policy.hpp"

#include <sodium.h>

#include <vector>

#include "shell/random.hpp"

namespace vop::shell {

namespace {

// Empty parts vanish: "a;; b ;" gives "a" and "b".
std::vector<std::string> split_directives(std::string_view policy) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= policy.size()) {
        size_t end = policy.find(';', start);
        if (end == std::string_view::npos) end = policy.size();
        std::string_view part = policy.substr(start, end - start);
        // Sources separated by single blanks, whatever white space the text had.
        std::string directive;
        for (char c : part) {
            const bool blank = c == ' ' || c == '\t';
            if (!blank) directive += c;
            else if (!directive.empty() && directive.back() != ' ') directive += ' ';
        }
        if (!directive.empty() && directive.back() == ' ') directive.pop_back();
        if (!directive.empty()) out.push_back(std::move(directive));
        start = end + 1;
    }
    return out;
}

// The name must end there or meet a blank, so script-src does not match script-src-elem.
bool names(const std::string& directive, std::string_view name) {
    return directive.starts_with(name) && (directive.size() == name.size() || directive[name.size()] == ' ');
}

void add_sources(std::vector<std::string>& directives, std::string_view name, const std::vector<std::string>& sources) {
    for (std::string& d : directives) {
        if (!names(d, name)) continue;
        // The added blanks make the search match whole sources, the last one included. "style-src
        // https:" becomes "style-src 'self' https:".
        if ((" " + d + " ").find(" 'self' ") == std::string::npos) d.insert(name.size(), " 'self'");
        for (const std::string& s : sources) d += " " + s;
        // Only the first directive of a name is changed, since browsers ignore later duplicates.
        return;
    }
    std::string d = std::string(name) + " 'self'";
    for (const std::string& s : sources) d += " " + s;
    directives.push_back(std::move(d));
}

}  // namespace

std::string extend_policy(std::string_view policy, std::span<const std::string_view> hashes, std::string_view nonce) {
    std::vector<std::string> directives = split_directives(policy);
    add_sources(directives, "script-src", std::vector<std::string>(hashes.begin(), hashes.end()));
    add_sources(directives, "style-src", {"'nonce-" + std::string(nonce) + "'"});
    std::string out;
    for (const std::string& d : directives) out += (out.empty() ? "" : "; ") + d;
    return out;
}

std::string put_nonce(std::string page, std::string_view nonce) {
    // Each search resumes after the nonce just put in, so inserted text is not scanned again.
    for (size_t at = page.find(style_nonce_placeholder); at != std::string::npos;
         at = page.find(style_nonce_placeholder, at + nonce.size()))
        page.replace(at, style_nonce_placeholder.size(), nonce);
    return page;
}

std::string fresh_style_nonce() {
    unsigned char bytes[16];
    if (random_bytes(bytes, sizeof bytes) != 0) return {};
    // The length macro counts the terminating zero: 24 characters and 1 more for 16 bytes.
    char text[sodium_base64_ENCODED_LEN(sizeof bytes, sodium_base64_VARIANT_ORIGINAL)];
    sodium_bin2base64(text, sizeof text, bytes, sizeof bytes, sodium_base64_VARIANT_ORIGINAL);
    return text;
}

}  // namespace vop::shell
