/*
 * Words the result of a route choice: chosen_why puts counts such as those from route_counts into
 * the sentence for the route taken, and no_route_why joins the refusal lines of the routes into
 * one coded message.
 */
#include "planner/document.hpp"

#include "planner/method_routes.hpp"
#include "qasm/unroll/coded_message.hpp"

namespace vop::planner {

std::pair<std::size_t, std::size_t> route_counts(const Json& routes) {
    if (!routes.is_array()) return {0, 0};
    std::size_t met = 0;
    for (const Json& record : routes) {
        // Only the exact text "rejected" takes a route out, so a record that is no object, or has
        // no "outcome", counts as met.
        const bool rejected = record.is_object() && record.contains("outcome") && record["outcome"] == "rejected";
        if (!rejected) ++met;
    }
    return {met, routes.size()};
}

std::string chosen_why(const Json& wanted_from, const Json& choice, const Json& auto_pick, std::size_t met,
                       std::size_t total) {
    const std::string m = std::to_string(met);
    const std::string n = std::to_string(total);
    if (wanted_from == "named") return "the route the job names, which meets its contract (" + m + " of " + n + " routes)";
    if (wanted_from == "auto") {
        if (choice == auto_pick) {
            return "what auto picks, which meets the contract: the contract names no class, so it keeps auto's (" + m +
                   " of " + n + " routes meet it)";
        }
        return "auto's pick does not meet the contract, so the cheapest route at least as exact (" + m + " of " + n +
               " routes meet it)";
    }
    return "the cheapest of the " + m + " of " + n + " routes that meet the contract";
}

std::string no_route_why(const Json& routes) {
    std::string lines;
    // Routes rejected as not named give no line, so this list can be shorter than the routes, or
    // empty.
    for (const std::string& line : refusal_lines(&routes)) lines += (lines.empty() ? "" : "; ") + line;
    return qasm::with_code("J071", "no route meets this contract \u2014 " + lines);
}

}  // namespace vop::planner
