// Base64 of the bytes a conversion reads and writes: the standard alphabet with "=" padding, and
// a strict decoding that names the offset of what it refuses.
#pragma once

#include <string>
#include <string_view>

#include "core/result.hpp"

namespace vop::formats {

// RFC 4648 with "+", "/" and "=" padding, no line breaks; empty for no bytes.
std::string base64_encode(std::string_view bytes);

// Tab, line feed, form feed, carriage return and space skipped; padding optional and of any
// length; trailing bits of the last group dropped. Fails with "base64 with data after its
// padding, at {offset}", "'{c}' at {offset} is not base64" or "base64 that ends partway
// through a byte".
Result<std::string> decode_program_base64(std::string_view text);

}  // namespace vop::formats
