/*
 * Registers one callback that passes a request, its result and the leading problems to
 * check_landscape_job, then hands back the problem list and the record by move.
 */
#include "landscape/stored/hooks.hpp"

#include "job/kind_checks.hpp"
#include "landscape/stored/replay.hpp"

namespace vop::landscape {

void install_landscape_checks() {
    LandscapeCheckHooks hooks;
    hooks.check = [](const Json& request, const Json& result, std::vector<std::string> leading) {
        auto check = check_landscape_job(request, result, std::move(leading));
        return LandscapeCheck{std::move(check.problems), std::move(check.record)};
    };
    install_landscape_check_hooks(std::move(hooks));
}

}  // namespace vop::landscape
