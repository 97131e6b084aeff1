// Where the page's website data (localStorage, IndexedDB, caches) lives: `vop/caldra` under
// XDG_DATA_HOME, else under HOME/.local/share. An empty or relative XDG_DATA_HOME counts as
// unset (the XDG rule). The folders it makes are the user's alone (0700).
#pragma once

#include <string>

#include "core/result.hpp"

namespace vop::shell {

// The folder's path from the environment, without touching the file system.
Result<std::string> website_data_folder();

// The folder, made (with any missing parents) when it does not exist yet.
Result<std::string> make_website_data_folder();

}  // namespace vop::shell
