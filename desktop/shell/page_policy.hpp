// The policy a page goes out under: the configured policy with the scripts' hash sources and a
// fresh style nonce added, and the page's nonce placeholder replaced by that nonce.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace vop::shell {

// What the page file carries in its inline style's nonce attribute until it is served.
inline constexpr std::string_view style_nonce_placeholder = "__CALDRA_STYLE_NONCE__";

// `policy` with `hashes` appended to script-src and "'nonce-NONCE'" to style-src; a directive
// that lacks "'self'" gets it first. A directive that is absent is added at the end.
std::string extend_policy(std::string_view policy, std::span<const std::string_view> hashes, std::string_view nonce);

// Every occurrence of the placeholder in `page` replaced by `nonce`.
std::string put_nonce(std::string page, std::string_view nonce);

// 128 random bits as Base64 (24 characters); empty when the random source fails.
std::string fresh_style_nonce();

}  // namespace vop::shell
