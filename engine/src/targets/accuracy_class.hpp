// Whether a result of one accuracy class meets a required class: the classes' partial order
// ("single" beside "bounded" and "estimate", not above them), the provenance words "measured"
// and "simulated" meeting only themselves, and "any" met by everything. Texts compare byte for
// byte.
#pragma once

#include <string_view>

namespace vop::targets {

bool class_satisfies(std::string_view required, std::string_view offered);

}  // namespace vop::targets
