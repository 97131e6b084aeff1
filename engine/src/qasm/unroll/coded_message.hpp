// A message carries its code in square brackets at its end, once.
#pragma once

#include <string>
#include <string_view>

namespace vop::qasm {

// `message` followed by " [" code "]", unless it already ends with "[" code "]". The code is
// four characters (Q129, J013, QE08).
std::string with_code(std::string_view code, std::string_view message);
std::string with_code(std::string_view code, std::string&& message);
// A literal message would convert equally well to either form above.
inline std::string with_code(std::string_view code, const char* message) {
    return with_code(code, std::string_view(message));
}

}  // namespace vop::qasm
