#include "lib/redaction.hpp"

#include <algorithm>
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

bool cut_short_applies(std::string_view form) { return form.size() >= 16; }

// The head a cut-short occurrence starts with: the first 16 bytes, cut back to the start of the
// character the 16th byte falls in, so an echo cut inside that character is found too. A form
// that is not UTF-8 there keeps its 16 bytes.
std::size_t head_size(std::string_view form) {
    if (form.size() <= 16) return form.size();
    for (std::size_t back = 0; back < 4; ++back)
        if (!continuation(form[16 - back])) return 16 - back;
    return 16;
}

// A run of `run` bytes agreeing with the form from its head of `head` bytes, ending inside one
// of its characters: when the text goes on with a character of its own there, the run ends
// before it, so the text's character stays whole; when the text's character is cut short, its
// piece goes with the run.
std::size_t whole_run(std::string_view form, std::size_t head, std::size_t run, bool text_goes_on) {
    if (!text_goes_on) return run;
    while (run > head && run < form.size() && continuation(form[run])) --run;
    return run;
}

// The secret as a quoting or escaping writer would show it: JSON (short escapes or \u for
// control bytes, hexadecimal in either case), the debug quoting of names (\0, \u{..}) and
// percent-encoding (either case, '+' for a space in a form body).
std::string json_form(std::string_view secret, bool short_escapes, const char* hex) {
    std::string out;
    for (char ch : secret) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 0x20) {
            const char* named = nullptr;
            switch (c) {
                case '\b': named = "\\b"; break;
                case '\f': named = "\\f"; break;
                case '\n': named = "\\n"; break;
                case '\r': named = "\\r"; break;
                case '\t': named = "\\t"; break;
                default: break;
            }
            if (short_escapes && named) {
                out += named;
            } else {
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 15];
            }
        } else {
            out += ch;
        }
    }
    return out;
}

std::string debug_form(std::string_view secret) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    for (char ch : secret) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == 0) {
            out += "\\0";
        } else if (c < 0x20 || c == 0x7f) {
            out += "\\u{";
            if (c >= 16) out += hex[c >> 4];
            out += hex[c & 15];
            out += '}';
        } else {
            out += ch;
        }
    }
    return out;
}

std::string percent_form(std::string_view secret, const char* hex, bool plus_for_space) {
    std::string out;
    for (char ch : secret) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out += ch;
        } else if (c == ' ' && plus_for_space) {
            out += '+';
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// The secret itself and each written form that differs from it, longest first so that no
// form is found inside a longer one's occurrence.
std::vector<std::string> written_forms(std::string_view secret) {
    static constexpr char lower[] = "0123456789abcdef";
    static constexpr char upper[] = "0123456789ABCDEF";
    std::vector<std::string> forms{std::string(secret),
                                   json_form(secret, true, lower),
                                   json_form(secret, true, upper),
                                   json_form(secret, false, lower),
                                   json_form(secret, false, upper),
                                   debug_form(secret),
                                   percent_form(secret, upper, false),
                                   percent_form(secret, lower, false),
                                   percent_form(secret, upper, true)};
    std::stable_sort(forms.begin(), forms.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
    std::vector<std::string> distinct;
    for (auto& f : forms)
        if (std::find(distinct.begin(), distinct.end(), f) == distinct.end()) distinct.push_back(std::move(f));
    return distinct;
}

// The two passes written one after the other over a whole text, for every written form of
// the secret: each whole occurrence of any form first, then each cut-short run, taken as the
// longest run of any form starting there (so a form cut short past a quote or an escape is
// not left with its tail in clear). Used for a secret holding a byte of the mark, which could
// match across the marks already set, and for a secret with more than one written form.
std::string two_passes(std::string_view text, const std::vector<std::string>& forms) {
    std::string first(text);
    for (const auto& form : forms) {
        std::string next;
        next.reserve(first.size());
        std::string_view s = first;
        for (std::size_t at = 0;;) {
            std::size_t hit = s.find(form, at);
            if (hit == std::string_view::npos) {
                next.append(s.substr(at));
                break;
            }
            next.append(s.substr(at, hit - at));
            next.append(kSecretMark);
            at = hit + form.size();
        }
        first.swap(next);
    }
    std::vector<const std::string*> cut;
    for (const auto& form : forms)
        if (cut_short_applies(form)) cut.push_back(&form);
    if (cut.empty()) return first;
    const std::string_view s = first;
    std::vector<std::size_t> next_hit(cut.size(), 0);
    std::vector<bool> looked(cut.size(), false);
    std::string out;
    out.reserve(s.size());
    for (std::size_t at = 0;;) {
        std::size_t hit = std::string_view::npos;
        for (std::size_t f = 0; f < cut.size(); ++f) {
            if (!looked[f] || (next_hit[f] != std::string_view::npos && next_hit[f] < at)) {
                next_hit[f] = s.find(std::string_view(*cut[f]).substr(0, head_size(*cut[f])), at);
                looked[f] = true;
            }
            hit = std::min(hit, next_hit[f]);
        }
        if (hit == std::string_view::npos) {
            out.append(s.substr(at));
            break;
        }
        std::size_t longest = 0;
        for (std::size_t f = 0; f < cut.size(); ++f) {
            if (next_hit[f] != hit) continue;
            const std::string& form = *cut[f];
            const std::size_t head = head_size(form);
            std::size_t run = head;
            while (run < form.size() && hit + run < s.size() && s[hit + run] == form[run]) ++run;
            run = whole_run(form, head, run, hit + run < s.size() && continuation(s[hit + run]));
            longest = std::max(longest, run);
        }
        out.append(s.substr(at, hit - at));
        out.append(kSecretMark);
        at = hit + longest;
    }
    return out;
}

bool holds_mark_byte(std::string_view secret) {
    for (char c : secret)
        if (kSecretMark.find(c) != std::string_view::npos) return true;
    return false;
}

// Both passes over one run of text in a single scan for the secret's head (see head_size), or
// for the whole secret when the cut-short pass does not apply. The secret holds no byte of the
// mark, so no occurrence crosses a mark and each run is done on its own.
void redact_run(std::string_view t, std::string_view secret, bool cut_short, Pieces& out) {
    const std::size_t n = secret.size();
    const std::string_view head = cut_short ? secret.substr(0, head_size(secret)) : secret;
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
        // A run cut by a whole occurrence meets the secret's first character there.
        const bool goes_on = end == p + r && end < t.size() && continuation(t[end]);
        const std::size_t run = whole_run(secret, hn, end - p, goes_on);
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
        if (secret.size() < kLeastSecretBytes) continue;
        const std::vector<std::string> forms = written_forms(secret);
        if (forms.size() > 1 || holds_mark_byte(secret)) {
            std::string whole;
            for (const auto& p : pieces) whole.append(p.text);
            held.push_back(two_passes(whole, forms));
            pieces.assign(1, Piece{held.back()});
            continue;
        }
        const bool cut_short = cut_short_applies(secret);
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
    for (const auto& secret : secrets) any = any || secret.size() >= kLeastSecretBytes;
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
                // Two keys that redact alike stay two members: the later ones are numbered.
                Json rebuilt = Json::object();
                for (auto& [key, item] : members) {
                    const std::string clean = redact_secrets(key, secrets);
                    std::string name = clean;
                    for (int n = 2; rebuilt.contains(name); ++n) name = clean + " (" + std::to_string(n) + ")";
                    rebuilt[name] = std::move(item);
                }
                *v = std::move(rebuilt);
            }
            for (auto& [key, item] : v->get_ref<Json::object_t&>()) pending.push_back(&item);
        }
    }
}

std::string redacted_quoted(const std::string& text, std::span<const std::string> secrets) {
    return json_quoted(redact_secrets(text, secrets));
}

std::string redacted_compact(Json value, std::span<const std::string> secrets) {
    redact_json_strings(value, secrets);
    return redact_secrets(value.dump(-1, ' ', false, Json::error_handler_t::replace), secrets);
}

std::string redact_then_cut(std::string_view text, std::span<const std::string> secrets) {
    return first_characters(redact_secrets(text, secrets), kShownCharacters);
}

}  // namespace vop::qpu
