#include "shell/assets.hpp"

namespace vop::shell {

// The packed assets come with the window; until then every path is missing.
ServedAsset serve_asset(std::string_view) { return ServedAsset{}; }

}  // namespace vop::shell
