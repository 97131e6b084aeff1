/*
 * Builds and words provider errors, reads service answers and turns measurements into counts. An
 * HTTP answer passes through read_json_answer, after which answer_member and answer_string look
 * into the document and answer_for_job compares its job id. Counts come either from probabilities
 * through apportion_shots or from outcome pairs through tally_outcomes. apportion_shots divides by
 * whatever the weights sum to, so input that must be a true distribution has to pass
 * probabilities_sum_to_one first.
 */
#include "lib/provider_error.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <numeric>

#include "core/double_text.hpp"
#include "lib/answer_json.hpp"
#include "lib/redaction.hpp"

namespace vop::qpu {

ProviderError ProviderError::http(std::uint16_t status, std::string body) {
    ProviderError e = of(Kind::Http, std::move(body));
    e.status = status;
    return e;
}

ProviderError ProviderError::of_compile(targets::NativeCheckError error) {
    ProviderError e = of(Kind::Compile, {});
    e.compile = std::move(error);
    return e;
}

// The id is kept in text, where display looks for it; state and reason have fields of their own.
ProviderError ProviderError::job(std::string id, std::string state, std::string reason) {
    ProviderError e = of(Kind::Job, std::move(id));
    e.state = std::move(state);
    e.reason = std::move(reason);
    return e;
}

ProviderError ProviderError::provider(std::string code, std::string message) {
    ProviderError e = of(Kind::Provider, std::move(code));
    e.reason = std::move(message);
    return e;
}

std::string ProviderError::display() const {
    switch (kind) {
        case Kind::Configuration: return "configuration: " + text;
        case Kind::Transport: return "transport: " + text;
        case Kind::Http: return "HTTP " + std::to_string(status) + ": " + text;
        case Kind::Answer: return "unexpected answer: " + text;
        case Kind::Compile: return "compiling for the device: " + compile.display();
        case Kind::Job: return "job " + text + " " + state + ": " + reason;
        case Kind::Timeout: return "job " + text + " did not finish in time";
        case Kind::Counts: return "counts: " + text;
        case Kind::Provider: return "the provider answered " + text + ": " + reason;
        case Kind::Unsupported: return "unsupported: " + text;
    }
    return text;
}

std::string lossy_utf8(std::string_view b) {
    std::string out;
    out.reserve(b.size());
    std::size_t i = 0;
    while (i < b.size()) {
        unsigned char c = static_cast<unsigned char>(b[i]);
        std::size_t len = 0;
        // These bounds hold for the second byte only. E0 and F0 raise the lower one to exclude
        // overlong forms, ED lowers the upper one to exclude surrogates, and F4 lowers it to stop
        // at U+10FFFF.
        std::uint32_t lo = 0x80, hi = 0xBF;
        if (c < 0x80) len = 1;
        else if (c >= 0xC2 && c <= 0xDF) len = 2;
        else if (c >= 0xE0 && c <= 0xEF) { len = 3; if (c == 0xE0) lo = 0xA0; if (c == 0xED) hi = 0x9F; }
        else if (c >= 0xF0 && c <= 0xF4) { len = 4; if (c == 0xF0) lo = 0x90; if (c == 0xF4) hi = 0x8F; }
        // A length of 0 means the byte cannot start a sequence: a stray continuation byte, C0, C1,
        // or F5 and above.
        if (len == 0) { out += "\xEF\xBF\xBD"; ++i; continue; }
        std::size_t j = 1;
        // Stops at the first byte that does not fit, which is then read afresh as a possible
        // start: E2 82 41 gives one mark followed by 'A'. A sequence cut off by the end of the
        // text also gives one mark.
        for (; j < len && i + j < b.size(); ++j) {
            unsigned char d = static_cast<unsigned char>(b[i + j]);
            if (j == 1 ? (d < lo || d > hi) : (d < 0x80 || d > 0xBF)) break;
        }
        if (j < len) { out += "\xEF\xBF\xBD"; i += j; continue; }  // a maximal bad prefix becomes one mark
        out.append(b.substr(i, len));
        i += len;
    }
    return out;
}

// The replace handler matters: by default dump throws on text that is not valid UTF-8.
std::string json_quoted(const std::string& text) { return Json(text).dump(-1, ' ', false, Json::error_handler_t::replace); }

std::string trim_space(std::string_view s) {
    auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return std::string(s);
}

// Counts code points, not bytes: each step takes one byte and the continuation bytes after it, so
// a cut never splits a character of valid text. Text shorter than count comes back whole.
std::string first_characters(std::string_view text, std::size_t count) {
    std::size_t i = 0, seen = 0;
    while (i < text.size() && seen < count) {
        ++i;
        while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
        ++seen;
    }
    return std::string(text.substr(0, i));
}

// The status is tested before parsing, so an error page that is not JSON is still reported as Http
// with its body. The parser's message goes through the same redaction and cut as that body.
ProviderOr<Json> read_json_answer(const HttpResponse& response, std::span<const std::string> secrets) {
    if (response.status < 200 || response.status > 299)
        return ProviderError::http(response.status, redact_then_cut(lossy_utf8(response.body), secrets));
    bool past_bound = false;
    auto value = parse_answer_json(response.body, nullptr, &past_bound);
    if (!value) {
        auto e = ProviderError::answer(redact_then_cut("not JSON: " + value.error(), secrets));
        // A document refused for passing the parser's bound is marked held open, which tells it
        // apart from text that is simply not JSON.
        return past_bound ? within_memory_budget(std::move(e)) : e;
    }
    return std::move(value).value();
}

// The pointer returned refers into value, so it is usable only while value lives and the member
// stays in place. A member that is null counts as found; a value that is not an object fails like
// a missing key.
ProviderOr<const Json*> answer_member(const Json& value, const std::string& key) {
    if (value.is_object()) {
        auto it = value.find(key);
        if (it != value.end()) return &*it;
    }
    return ProviderError::answer("no `" + key + "`");
}

ProviderOr<const std::string*> answer_string(const Json& value, const std::string& key) {
    auto member = answer_member(value, key);
    if (!member) return member.error();
    if (!member.value()->is_string()) return ProviderError::answer("`" + key + "` is not a string");
    return &member.value()->get_ref<const std::string&>();
}

ProviderError within_memory_budget(ProviderError e) {
    e.held_open = ProviderError::HeldOpen::MemoryBudget;
    return e;
}

// An answer that names no job passes, as does one that is not an object. The comparison is with a
// JSON string, so for job "42" the string "42" passes and the number 42 is refused. At most 80
// characters of the foreign value enter the message.
ProviderStatus answer_for_job(const Json& value, const std::string& key, const std::string& job) {
    if (!value.is_object()) return {};
    auto it = value.find(key);
    if (it == value.end() || it->is_null() || (it->is_string() && it->get_ref<const std::string&>() == job)) return {};
    ProviderError e = ProviderError::answer(
        "the answer's `" + key + "` is " + first_characters(it->dump(-1, ' ', false, Json::error_handler_t::replace), 80) +
        ", and the job asked after is " + json_quoted(job) + ": another job's result is not read as this one's");
    e.held_open = ProviderError::HeldOpen::OtherJob;
    return e;
}

namespace {

// IEEE total order for doubles.
std::int64_t total_order_key(double d) {
    // Bit patterns of negative doubles rise as the values fall, so their lower 63 bits are
    // flipped. This puts -0.0 (key -1) just below +0.0 (key 0) and gives even NaN a fixed place,
    // which a plain comparison in a sort would not.
    auto bits = std::bit_cast<std::int64_t>(d);
    return bits < 0 ? bits ^ std::numeric_limits<std::int64_t>::max() : bits;
}

std::uint64_t floor_count(double q) {
    double f = std::floor(q);
    // Written as a negation so that NaN gives 0 along with zero and negative numbers.
    if (!(f > 0)) return 0;
    // 2^64 and above is capped here, because converting such a double to a 64-bit integer is
    // undefined.
    if (f >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(f);
}

}  // namespace

ProviderStatus probabilities_sum_to_one(std::span<const double> weights, std::size_t members) {
    double sum = 0;
    for (double w : weights) sum += w;
    // Half a unit of the fourth decimal for each member, within the two limits: 2 members allow
    // 0.0001, 16 allow 0.0008, and from 200 on the slack stays at 0.01.
    const double slack = std::clamp(5e-5 * static_cast<double>(members), 1e-6, 1e-2);
    // A NaN sum fails this comparison and is therefore refused.
    if (std::fabs(sum - 1.0) <= slack) return {};
    return ProviderError::counts("the probabilities sum to " + double_plain_text(sum) + ", further from 1 than " +
                                 double_plain_text(slack) + " that rounding allows: they are not one job's distribution");
}

// Gives each weight the floor of its share, then hands the shots left over to the largest
// fractions. Weights 0.2, 0.5, 0.3 and a total of 7 give shares 1.4, 3.5, 2.1 and floors 1, 3, 2;
// the one shot left goes to the second, ending at 1, 4, 2.
std::vector<std::uint64_t> apportion_shots(std::span<const double> weights, std::uint64_t total) {
    std::vector<std::uint64_t> counts(weights.size(), 0);
    if (weights.empty()) return counts;
    double sum = -0.0;
    for (double w : weights) sum += w;
    // With a sum that is zero, negative or NaN no share can be formed, so all counts stay 0 and do
    // not add up to the total.
    if (!(sum > 0)) return counts;
    std::vector<double> remainder(weights.size());
    std::uint64_t first = 0;
    for (std::size_t i = 0; i < weights.size(); ++i) {
        double quota = weights[i] / sum * static_cast<double>(total);
        counts[i] = floor_count(quota);
        remainder[i] = quota - std::floor(quota);
        first += counts[i];
    }
    // Rounding in the double arithmetic can lift the floors above a very large total, where an
    // unsigned subtraction would wrap.
    std::uint64_t extra = first < total ? total - first : 0;
    std::vector<std::size_t> order(weights.size());
    std::iota(order.begin(), order.end(), 0);
    // Sorts indices, not counts, and must be stable: equal remainders keep index order, which is
    // what gives ties to the lower index.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return total_order_key(remainder[a]) > total_order_key(remainder[b]);
    });
    for (std::size_t i = 0; i < order.size() && extra > 0; ++i, --extra) ++counts[order[i]];
    return counts;
}

ProviderOr<std::vector<std::uint64_t>> tally_outcomes(
    unsigned bits, std::span<const std::pair<std::uint64_t, std::uint64_t>> pairs) {
    // Wraps the text in a circuit error first, so the message carries that type's own wording.
    auto fail = [](std::string text) {
        targets::CircuitError e;
        e.kind = targets::CircuitError::Kind::Outcome;
        e.text = std::move(text);
        return ProviderError::counts(e.display());
    };
    // Must come before the shift below, which sizes the table: 26 bits already mean 67108864
    // entries of 8 bytes, or 512 MiB.
    if (bits < 1 || bits > 26)
        return fail("a " + std::to_string(bits) + "-qubit register; counts are read for 1..=26");
    std::vector<std::uint64_t> table(std::size_t{1} << bits, 0);
    for (auto [outcome, count] : pairs) {
        if (outcome >= table.size())
            return fail(std::to_string(outcome) + " is outside a " + std::to_string(bits) + "-bit register");
        // Compares against the room left, since the sum itself could wrap. Pairs that repeat an
        // outcome are added together.
        if (table[outcome] > std::numeric_limits<std::uint64_t>::max() - count)
            return fail("the count of " + std::to_string(outcome) + " overflows");
        table[outcome] += count;
    }
    return table;
}

}  // namespace vop::qpu
