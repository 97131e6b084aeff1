// Test support: update keys and signatures made by Debian's minisign in a folder of the test,
// and the build settings of a copy with that key (the in-process form of another build).
#pragma once

#include <string>

#include "support/process.hpp"

namespace vop::testing {

bool have_minisign();

// A fresh key pair without a password in `folder`: the base64 of the public-key file.
std::string make_update_key(const TempFolder& folder, const std::string& name = "key");
// Signs `file` with the key `name`; answers the base64 of the signature file. `legacy` signs
// the file itself ("Ed") instead of its digest.
std::string sign_file(const TempFolder& folder, const std::string& file, const std::string& trusted_comment,
                      const std::string& name = "key", bool legacy = false);

std::string base64(const std::string& bytes);

// A configuration text with this version, feed and key, for replace_update_build.
std::string config_with(const std::string& version, const std::string& endpoint, const std::string& key);

}  // namespace vop::testing
