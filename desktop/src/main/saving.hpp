// Saving a job or a program into the user's Documents/Caldra folder. A name that is taken
// (by a file, a folder or a link) gets "-2", "-3", ... before its extension; nothing is ever
// overwritten, and only the name's last component is used, so no folder of the name and no
// ".." reaches the file system. The bytes are written (and flushed to disk) once, whatever the
// number of names taken.
#pragma once

#include <string>
#include <string_view>

#include "core/result.hpp"

namespace vop::desktop {

// HOME (else USERPROFILE), then Documents/Caldra, made with its missing parents; or "no home
// folder to save in", or "{folder}: {system text}".
Result<std::string> save_folder();

// The file name a page's name stands for: its last component ("/" and "\" separate, a drive
// is dropped), or "untitled" when it has none.
std::string saved_file_name(std::string_view name);

// Writes the bytes to the first free name in the folder and answers its path, or
// "{path}: {system text}".
Result<std::string> save_file_name(const std::string& folder, std::string_view name, std::string_view bytes);

}  // namespace vop::desktop
