// The yes-or-no test of a seal: the receipt is valid for the request and result exactly when
// the strict verification finds no problem.
#pragma once

#include "receipt/receipt.hpp"

namespace vop {

inline bool receipt_verifies(const Json& request, const Json& result, const Json& receipt) {
    return verify_receipt(request, result, receipt).empty();
}

}  // namespace vop
