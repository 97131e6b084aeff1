#include "lib/redaction.hpp"

namespace vop::qpu {

namespace {

bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::string redact_secret(std::string_view text, std::string_view secret) {
    if (secret.size() < 4) return std::string(text);
    std::string first;
    first.reserve(text.size());
    for (std::size_t at = 0;;) {
        std::size_t hit = text.find(secret, at);
        if (hit == std::string_view::npos) {
            first.append(text.substr(at));
            break;
        }
        first.append(text.substr(at, hit - at));
        first.append(kSecretMark);
        at = hit + secret.size();
    }
    // A secret shown cut short: its first 16 bytes, when they are whole characters.
    if (secret.size() < 16 || (secret.size() > 16 && continuation(secret[16]))) return first;
    std::string_view head = secret.substr(0, 16);
    std::string_view s = first;
    std::string out;
    out.reserve(s.size());
    for (std::size_t at = 0;;) {
        std::size_t hit = s.find(head, at);
        if (hit == std::string_view::npos) {
            out.append(s.substr(at));
            break;
        }
        std::size_t run = 16;
        while (run < secret.size() && hit + run < s.size() && s[hit + run] == secret[run]) ++run;
        // Whole characters only: back off to where the secret's next character begins.
        while (run < secret.size() && continuation(secret[run])) --run;
        out.append(s.substr(at, hit - at));
        out.append(kSecretMark);
        at = hit + run;
    }
    return out;
}

std::string redact_secrets(std::string_view text, std::span<const std::string> secrets) {
    std::string out(text);
    for (const auto& secret : secrets) out = redact_secret(out, secret);
    return out;
}

ProviderError redact_channel_error(ProviderError e, const std::optional<std::string>& secret) {
    if (!secret || e.kind == ProviderError::Kind::Compile) return e;
    e.text = redact_secret(e.text, *secret);
    e.state = redact_secret(e.state, *secret);
    e.reason = redact_secret(e.reason, *secret);
    return e;
}

std::string redact_then_cut(std::string_view text, std::span<const std::string> secrets) {
    return first_characters(redact_secrets(text, secrets), kShownCharacters);
}

}  // namespace vop::qpu
