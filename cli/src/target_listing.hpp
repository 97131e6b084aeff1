// The listing of every target the program knows: the built-in ones, then those of the user's
// store, each with its summary. The page asks for it on every opening.
#pragma once

#include <string>

namespace vop::store {

// {"targets": the built-in summaries, "yours": the stored ones (each with "kept_as", its store
// name; a file that does not read gives {"kept_as", "unreadable": its message}), "kept_in": the
// store folder or null} as compact JSON text; never fails.
std::string targets_answer();

}  // namespace vop::store
