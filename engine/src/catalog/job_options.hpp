// The kinds a job's "options" take: an object, each member a method reads holding its kind.
// A member that is null counts as absent and a name no method reads is left alone, so a request
// written for another build still runs; "controls" is read by the job check itself. Values of
// the right kind out of a method's range are clamped where the method reads them.
#pragma once

#include "catalog/run_method.hpp"

namespace vop::run {

// Nothing when `options` (the request's member, or null when absent) is of the kinds above;
// else the refusal naming the first member of the wrong kind and what it takes, with J003.
Status check_option_kinds(const Json* options);

}  // namespace vop::run
