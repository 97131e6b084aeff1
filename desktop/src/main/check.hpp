// The self-check: a Bell pair travels the whole road of a run (a worker child of this program,
// the stabilizer tableau, a receipt signed with a fresh key made for this check alone, the
// receipt verified again) and its physics is judged. One line out, on success or failure.
#pragma once

#include <iosfwd>

namespace vop::desktop {

// Answers the exit status: 0 with the success line on `out`, 1 with "check failed: {}" on `err`.
int run_check(std::ostream& out, std::ostream& err);

}  // namespace vop::desktop
