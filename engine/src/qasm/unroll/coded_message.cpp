/*
 * Appends a code to a message unless the same code already closes it, so passing a message through
 * twice changes nothing.
 */
#include "qasm/unroll/coded_message.hpp"

#include <utility>

namespace vop::qasm {

namespace {

bool ends_with_code(std::string_view code, std::string_view message) {
    // The 2 counts the brackets: for Q114 the last six characters are compared. A shorter message
    // must return first, or the subtraction below would wrap around.
    const std::size_t suffix = code.size() + 2;
    if (message.size() < suffix) return false;
    const std::string_view tail = message.substr(message.size() - suffix);
    return tail.front() == '[' && tail.back() == ']' && tail.substr(1, code.size()) == code;
}

}  // namespace

std::string with_code(std::string_view code, std::string_view message) {
    return with_code(code, std::string(message));
}

std::string with_code(std::string_view code, std::string&& message) {
    if (ends_with_code(code, message)) return std::move(message);
    message.reserve(message.size() + code.size() + 3);
    message.append(" [").append(code).append("]");
    return std::move(message);
}

}  // namespace vop::qasm
