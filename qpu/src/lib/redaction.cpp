#include "lib/redaction.hpp"

#include <cstring>
#include <vector>

namespace vop::qpu {

namespace {

bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The text being redacted, held as runs of some text with marks between them, so each
// secret is looked for in one scan and nothing is copied until the end.
struct Piece {
    std::string_view text;
    bool mark = false;
};
using Pieces = std::vector<Piece>;

// The two passes written one after the other over a whole text; used for a secret holding
// a byte of the mark, which could match across the marks already set.
std::string two_passes(std::string_view text, std::string_view secret) {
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
        while (run < secret.size() && continuation(secret[run])) --run;
        out.append(s.substr(at, hit - at));
        out.append(kSecretMark);
        at = hit + run;
    }
    return out;
}

bool holds_mark_byte(std::string_view secret) {
    for (char c : secret)
        if (kSecretMark.find(c) != std::string_view::npos) return true;
    return false;
}

// Both passes over one run of text in a single scan for the secret's head (its first 16
// bytes, or the whole secret when the cut-short pass does not apply). The secret holds no
// byte of the mark, so no occurrence crosses a mark and each run is done on its own.
void redact_run(std::string_view t, std::string_view secret, bool cut_short, Pieces& out) {
    const std::size_t n = secret.size();
    const std::string_view head = cut_short ? secret.substr(0, 16) : secret;
    const std::size_t hn = head.size();
    // Length of the secret's prefix starting at p, stopped at limit.
    auto measure = [&](std::size_t p, std::size_t limit) {
        std::size_t run = hn;
        while (run < n && p + run < limit && t[p + run] == secret[run]) ++run;
        return run;
    };
    std::size_t emitted = 0;  // t before it is already in out
    auto take = [&](std::size_t from, std::size_t to) {
        if (from > emitted) out.push_back({t.substr(emitted, from - emitted)});
        out.push_back({kSecretMark, true});
        emitted = to;
    };
    // Every hit is checked whole first: the whole secret is taken before any cut-short
    // one, so a cut-short run ends where the next whole occurrence begins.
    std::size_t taken = 0;  // end of the last cut-short run
    for (std::size_t x = 0;;) {
        const std::size_t p = t.find(head, x);
        if (p == std::string_view::npos) break;
        const std::size_t r = measure(p, t.size());
        if (r == n) {
            take(p, p + n);
            taken = x = p + n;
            continue;
        }
        x = p + 1;
        if (!cut_short || p < taken) continue;
        // The first whole occurrence that starts inside this run, if any, cuts it.
        std::size_t end = p + r;
        const std::string_view near = t.substr(0, p + r - 1 + hn);  // so the look stays short
        for (std::size_t y = p + 1;;) {
            const std::size_t q = near.find(head, y);
            if (q == std::string_view::npos || q >= p + r) break;
            if (measure(q, t.size()) == n) {
                end = q;
                break;
            }
            y = q + 1;
        }
        if (end < p + hn) {
            x = end;  // the head is cut by that occurrence: only it is taken
            continue;
        }
        std::size_t run = end - p;
        while (run < n && continuation(secret[run])) --run;
        take(p, p + run);
        taken = x = p + run;
    }
    if (emitted < t.size()) out.push_back({t.substr(emitted)});
}

}  // namespace

std::string redact_secret(std::string_view text, std::string_view secret) {
    const std::string one[] = {std::string(secret)};
    return redact_secrets(text, one);
}

std::string redact_secrets(std::string_view text, std::span<const std::string> secrets) {
    Pieces pieces{{text}};
    Pieces next;
    std::vector<std::string> held;  // texts of the slow path, which pieces point into
    held.reserve(secrets.size());
    for (const auto& secret : secrets) {
        if (secret.size() < 4) continue;
        if (holds_mark_byte(secret)) {
            std::string whole;
            for (const auto& p : pieces) whole.append(p.text);
            held.push_back(two_passes(whole, secret));
            pieces.assign(1, Piece{held.back()});
            continue;
        }
        const bool cut_short = secret.size() == 16 || (secret.size() > 16 && !continuation(secret[16]));
        next.clear();
        for (const auto& p : pieces) {
            if (p.mark)
                next.push_back(p);
            else
                redact_run(p.text, secret, cut_short, next);
        }
        pieces.swap(next);
    }
    std::size_t size = 0;
    for (const auto& p : pieces) size += p.text.size();
    std::string out;
    out.reserve(size);
    for (const auto& p : pieces) out.append(p.text);
    return out;
}

ProviderError redact_channel_error(ProviderError e, const std::optional<std::string>& secret) {
    if (!secret || e.kind == ProviderError::Kind::Compile) return e;
    e.text = redact_secret(e.text, *secret);
    e.state = redact_secret(e.state, *secret);
    e.reason = redact_secret(e.reason, *secret);
    return e;
}

ProviderError redact_error(ProviderError e, std::span<const std::string> secrets) {
    if (e.kind == ProviderError::Kind::Compile) return e;
    e.text = redact_secrets(e.text, secrets);
    e.state = redact_secrets(e.state, secrets);
    e.reason = redact_secrets(e.reason, secrets);
    return e;
}

void redact_json_strings(Json& value, std::span<const std::string> secrets) {
    bool any = false;
    for (const auto& secret : secrets) any = any || secret.size() >= 4;
    if (!any) return;
    // Depth-first by an explicit list, so a deep document cannot exhaust the stack.
    std::vector<Json*> pending{&value};
    while (!pending.empty()) {
        Json* v = pending.back();
        pending.pop_back();
        if (v->is_string()) {
            auto& text = v->get_ref<std::string&>();
            std::string clean = redact_secrets(text, secrets);
            if (clean != text) text = std::move(clean);
        } else if (v->is_array()) {
            for (auto& item : *v) pending.push_back(&item);
        } else if (v->is_object()) {
            auto& members = v->get_ref<Json::object_t&>();
            bool renamed = false;
            for (const auto& [key, item] : members) renamed = renamed || redact_secrets(key, secrets) != key;
            if (renamed) {
                Json rebuilt = Json::object();
                for (auto& [key, item] : members) rebuilt[redact_secrets(key, secrets)] = std::move(item);
                *v = std::move(rebuilt);
            }
            for (auto& [key, item] : v->get_ref<Json::object_t&>()) pending.push_back(&item);
        }
    }
}

std::string redact_then_cut(std::string_view text, std::span<const std::string> secrets) {
    return first_characters(redact_secrets(text, secrets), kShownCharacters);
}

}  // namespace vop::qpu
