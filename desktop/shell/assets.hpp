// The page's five assets, stored Brotli-compressed in the executable, served decompressed: one
// function answers every path of caldra://app/ for the window's scheme handler and for GET on
// the loopback bridge. HTML goes out under the page's content-security policy.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vop::shell {

struct ServedAsset {
    int status = 404;
    std::string content_type;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
};

// The asset at `path` ("/", "/index.html", "/caldra.js", ...), or a 404 with an empty body.
ServedAsset serve_asset(std::string_view path);

}  // namespace vop::shell
