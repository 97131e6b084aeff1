#include "landscape/stored/hooks.hpp"

#include "job/kind_checks.hpp"
#include "landscape/stored/form.hpp"
#include "landscape/stored/replay.hpp"

namespace vop::landscape {

void install_landscape_checks() {
    LandscapeCheckHooks hooks;
    hooks.verify = [](const Json& request, const Json& result) { return verify_landscape_result(request, result); };
    hooks.replay = [](const Json& request, const Json& result, const std::vector<std::string>& problems) {
        return replay_landscape_job(request, result, problems);
    };
    install_landscape_check_hooks(std::move(hooks));
}

}  // namespace vop::landscape
