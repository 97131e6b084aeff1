// The one error of every provider operation, with the display a person reads; the HTTP answer
// record; the readers every transport reads answers with; and the two counting routines that
// turn what a service measured into counts.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "targets/native/types.hpp"

namespace vop::qpu {

using Json = nlohmann::ordered_json;

struct ProviderError {
    enum class Kind : std::uint8_t {
        Configuration = 0, Transport = 1, Http = 2, Answer = 3, Compile = 4, Job = 5, Timeout = 6, Counts = 7,
        Provider = 8, Unsupported = 9
    };
    // A fault that says nothing of the job: it is left as it stands, to be asked again (by a
    // desktop with a larger memory budget, or once the provider answers for it).
    enum class HeldOpen : std::uint8_t { No = 0, OtherJob = 1, MemoryBudget = 2 };
    Kind kind = Kind::Configuration;
    HeldOpen held_open = HeldOpen::No;
    std::string text;            // Configuration, Transport, Answer, Counts, Unsupported; Http's body; Job's and Timeout's id; Provider's code
    std::string state;           // Job
    std::string reason;          // Job; Provider's message
    std::uint16_t status = 0;    // Http
    targets::NativeCheckError compile;  // Compile

    static ProviderError of(Kind kind, std::string text) {
        ProviderError e;
        e.kind = kind;
        e.text = std::move(text);
        return e;
    }
    static ProviderError configuration(std::string text) { return of(Kind::Configuration, std::move(text)); }
    static ProviderError transport(std::string text) { return of(Kind::Transport, std::move(text)); }
    static ProviderError http(std::uint16_t status, std::string body);
    static ProviderError answer(std::string text) { return of(Kind::Answer, std::move(text)); }
    static ProviderError of_compile(targets::NativeCheckError e);
    static ProviderError job(std::string id, std::string state, std::string reason);
    static ProviderError timeout(std::string id) { return of(Kind::Timeout, std::move(id)); }
    static ProviderError counts(std::string text) { return of(Kind::Counts, std::move(text)); }
    static ProviderError provider(std::string code, std::string message);
    static ProviderError unsupported(std::string text) { return of(Kind::Unsupported, std::move(text)); }

    // "configuration: ...", "HTTP 404: ...", "the provider answered code: message", ...
    std::string display() const;
};

template <class T>
using ProviderOr = ValueOr<T, ProviderError>;
using ProviderStatus = ValueOr<void, ProviderError>;

// What curl gave for one request: the body before its last line feed, and the status.
struct HttpResponse {
    std::string body;
    std::uint16_t status = 0;
    // The share of the answers' memory this answer holds while it is read (see run_program).
    std::shared_ptr<const void> held{};
};

// The most characters of a provider's text a message keeps.
inline constexpr std::size_t kShownCharacters = 400;

// Bytes as UTF-8, each invalid sequence replaced by U+FFFD.
std::string lossy_utf8(std::string_view bytes);
// A user's value as a quoted string, JSON escapes inside.
std::string json_quoted(const std::string& text);
// The text without ASCII white space at either end.
std::string trim_space(std::string_view text);
// The first `count` characters of valid UTF-8 text.
std::string first_characters(std::string_view text, std::size_t count);

// A status outside 200..299 fails as Http with the body, secrets taken out, cut to 400
// characters; otherwise the body must be one JSON document.
ProviderOr<Json> read_json_answer(const HttpResponse& response, std::span<const std::string> secrets = {});
ProviderOr<const Json*> answer_member(const Json& value, const std::string& key);
ProviderOr<const std::string*> answer_string(const Json& value, const std::string& key);
// The error marked as a refusal under this desktop's memory budget: a larger budget may read it.
ProviderError within_memory_budget(ProviderError e);
// An answer whose `key`, when present and not null, names another job than `job` is refused
// (Answer, held open): another job's counts are never read as this one's.
ProviderStatus answer_for_job(const Json& value, const std::string& key, const std::string& job);

// Probabilities that sum further from 1 than rounding allows (each of `members` written to four
// decimals, at least 1e-6 and at most 1e-2 in all) are no one job's distribution: refused as
// Counts, naming their sum.
ProviderStatus probabilities_sum_to_one(std::span<const double> weights, std::size_t members);
// Largest remainders: counts that sum to the total, ties to the lower index.
std::vector<std::uint64_t> apportion_shots(std::span<const double> weights, std::uint64_t total);
// The dense table of 2^bits counts, bits 1..26.
ProviderOr<std::vector<std::uint64_t>> tally_outcomes(
    unsigned bits, std::span<const std::pair<std::uint64_t, std::uint64_t>> pairs);

}  // namespace vop::qpu
