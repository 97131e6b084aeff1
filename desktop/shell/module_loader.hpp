// The executable's modules: parts built as shared objects beside it, loaded only by the modes
// that use them, so that the worker loads none of their libraries. A module is looked for in
// the folder of the running executable, loaded once and never unloaded (its threads and
// handlers may outlive any caller); each exports one entry whose name carries the version of
// the interface between the two.
#pragma once

#include <string>

#include "core/result.hpp"

namespace vop::shell {

// The address of `entry` in the module `file` (a file name, no folder), or a message naming
// the file: "the {what} module does not load ({reason}): build or install {file} beside the
// program", or "{path} is not the {what} module of this program: ...".
Result<void*> module_entry(const std::string& what, const char* file, const char* entry);

}  // namespace vop::shell
