#include "main/job_request.hpp"

namespace vop::desktop {

Status resolve_job_target(Json& request) {
    if (!request.is_object()) return {};
    auto it = request.find("target");
    if (it == request.end() || !it->is_string()) return {};
    // Targets are read from the user's store, the built-in targets and target files; this
    // build has none of them, so a name cannot be resolved and the run must not go on as if
    // it had no target.
    return fail("no target " + it->get<std::string>() +
                ": device targets (the user's store, the built-in targets and target files) are not in this build "
                "yet; leave \"target\" out to run on the engine's own methods");
}

Result<Json> parse_job_request(std::string_view text) {
    auto value = read_json_text(text);
    if (!value) return fail("the job is not JSON: " + value.error());
    if (auto resolved = resolve_job_target(*value); !resolved) return std::move(resolved).take_error();
    return value;
}

}  // namespace vop::desktop
