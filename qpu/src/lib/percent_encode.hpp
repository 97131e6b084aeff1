// Percent-encoding of url pieces: every byte but A-Z, a-z, 0-9, '-', '.', '_' and '~' becomes
// '%' and two upper-case hexadecimal digits. Also the check that keeps a service's job id
// inside the one path piece it is put in.
#pragma once

#include <string>
#include <string_view>

#include "lib/provider_error.hpp"

namespace vop::qpu {

// One piece: '/' and ':' are encoded too.
std::string percent_encode(std::string_view text);
// Split at every '/', each piece encoded, joined again; empty pieces stay empty.
std::string encode_path_segments(std::string_view text);
// A job id the service gave, ready for a url path: encoded as one piece; "", "." and ".."
// (which would name the folder above, or the folder itself) are refused as an Answer.
ProviderOr<std::string> job_id_in_url(const std::string& id);
// A path of several pieces, each encoded (encode_path_segments); a piece "." or ".." is refused
// as an Answer.
ProviderOr<std::string> path_in_url(std::string_view path);

}  // namespace vop::qpu
