// Taking secrets out of texts before they are shown, returned or stored: each occurrence, and
// each cut-short occurrence of at least its first 16 bytes, becomes the mark "…". When the 16th
// byte falls inside a character, the first 16 bytes are cut back to that character's start, and
// a character the text cuts short goes with the mark, so an echo cut anywhere from there is
// found. The secret is looked for as written and as JSON escapes, debug quoting and
// percent-encoding would write it, so a secret holding a quote, a backslash or a control byte is
// found once quoted too.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "lib/provider_error.hpp"

namespace vop::qpu {

inline constexpr std::string_view kSecretMark = "\xE2\x80\xA6";

// Secrets under this many bytes are never taken out: they would blot out ordinary words. A
// credential that short is refused where it is read, so none is ever used.
inline constexpr std::size_t kLeastSecretBytes = 4;

std::string redact_secret(std::string_view text, std::string_view secret);
std::string redact_secrets(std::string_view text, std::span<const std::string> secrets);
// Every text the error carries, the secret taken out; a Compile error is left as it is.
ProviderError redact_channel_error(ProviderError error, const std::optional<std::string>& secret);
// Every text the error carries, each of the secrets taken out; a Compile error is left as it is.
ProviderError redact_error(ProviderError error, std::span<const std::string> secrets);
// Every string of the value, object keys included, with each of the secrets taken out, in
// place: for a document built from a provider's texts (a device, a calibration, a note).
// Keys that redact to one text stay apart: the second becomes "… (2)", and so on.
void redact_json_strings(Json& value, std::span<const std::string> secrets);
// Provider's texts quoted into a message only once their secrets are out: the text as a JSON
// string, and a value as compact JSON with each of its strings redacted.
std::string redacted_quoted(const std::string& text, std::span<const std::string> secrets);
std::string redacted_compact(Json value, std::span<const std::string> secrets);
// The whole text redacted first, then cut to 400 characters, so no part of a secret
// straddling the cut stays in clear.
std::string redact_then_cut(std::string_view text, std::span<const std::string> secrets);

}  // namespace vop::qpu
