// Files the program makes and never overwrites: the bytes are written whole under a temporary
// name (the process id in it) and the file then gets its own name by a hard link, so no other
// program ever sees it half written and an existing file keeps its bytes.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>

namespace vop::shell {

// Makes the folder and every missing folder above it, new ones with `mode`; 0 or the errno of
// the folder that could not be made (its path left in `failed`).
int make_folders(const std::string& path, mode_t mode, std::string* failed = nullptr);

// Creates `path` holding exactly `bytes`, never following a link and never replacing anything
// there: 0, EEXIST when the name is taken (by a file, a folder or a link), or another errno. A
// failed attempt leaves nothing behind.
int publish_new_file(const std::string& path, std::string_view bytes, mode_t mode);

// As publish_new_file, under the first name of `name(0)`, `name(1)`, ... that is free: the bytes
// are written once, and each name is tried in turn by a hard link. An empty name ends the list
// (EEXIST). `tried` is the name created, or the one that failed (the first when the bytes could
// not be written).
int publish_under_first_free(const std::function<std::string(unsigned long)>& name, std::string_view bytes,
                             mode_t mode, std::string& tried);

// Writes every byte (interrupted writes retried, a write that takes nothing is EIO); 0 or the
// errno.
int write_fully(int fd, std::string_view bytes);

// The system's text of an errno value ("No such file or directory").
std::string errno_text(int code);

}  // namespace vop::shell
