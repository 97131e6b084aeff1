// Integers a seal binds: canonical JSON writes every number as a double, so past 2^53 - 1
// neighbouring integers share one digest; documents meant to be sealed refuse them by name.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "receipt/receipt.hpp"

namespace vop {

// "{path}: ..." naming the first integer a seal over the value could not tell from its
// neighbours, or nothing; `top` names the value itself when it is that integer.
std::optional<std::string> unsealable_number_message(const Json& value, std::string_view top);
// The same sentence for one integer named `what`.
std::string unsealable_number_text(std::string_view what);

}  // namespace vop
