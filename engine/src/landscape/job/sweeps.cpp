#include "landscape/job/sweeps.hpp"

namespace vop::landscape {

Result<nlohmann::ordered_json> run_sweep_or_compare(MemberHandle&, const LandscapeJob& job) {
    return fail("The operation " + job.operation + " is not available in this build yet.");
}

}  // namespace vop::landscape
