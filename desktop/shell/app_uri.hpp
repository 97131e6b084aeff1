// The page's one origin, caldra://app/: the only place the window navigates to, the only pages
// the command bridge is injected into and answers.
#pragma once

#include <string_view>

namespace vop::shell {

inline constexpr std::string_view app_scheme = "caldra";
inline constexpr std::string_view app_root = "caldra://app/";

// True for caldra://app/ and every address under it; no other host, port or user part.
bool is_app_uri(std::string_view uri);

}  // namespace vop::shell
