#include "planner/hooks.hpp"

#include "job/kind_checks.hpp"
#include "json/null_members.hpp"
#include "planner/kept.hpp"
#include "planner/reasoning.hpp"

namespace vop::planner {

namespace {

void keep_planner_record(const Json& request, Json& result, bool planner_only) {
    if (!planner_only || !result.is_object() || !result.contains("elapsed_ms")) {
        planner::planner_kept_record(request, result, false, 0);
        return;
    }
    // Only the earlier record's time counts: the result's own is left out of the reading.
    Json without_time = result;
    without_time.erase("elapsed_ms");
    planner::planner_kept_record(request, without_time, false, 0);
    if (without_time.contains("planner") && without_time["planner"].is_object() &&
        without_time["planner"].contains("kept")) {
        result["planner"]["kept"] = std::move(without_time["planner"]["kept"]);
    }
}

}  // namespace

void install_planner_hooks() {
    PlannerHooks hooks;
    // Both read the request as the planner does, its null members absent.
    hooks.kept_record = [](const Json& written, Json& result, bool planner_only) {
        with_null_members_absent(written, [&](const Json& request) { keep_planner_record(request, result, planner_only); });
    };
    hooks.check_record = [](const Json& request, const Json& result) {
        return with_null_members_absent(request, [&](const Json& read) { return planner_document_problems(read, result); });
    };
    vop::install_planner_hooks(std::move(hooks));
}

}  // namespace vop::planner
