#include "shell/app_uri.hpp"

namespace vop::shell {

bool is_app_uri(std::string_view uri) { return uri.starts_with(app_root); }

}  // namespace vop::shell
