// The intake of sealed records into condition groups (each record refused with the index and
// the sentence of the first check it fails), the readers of a group's measures, final designs
// and ownership answers, and the summary of one condition.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/stop.hpp"
#include "taste/converge/cohort.hpp"

namespace vop::study {

using Json = nlohmann::ordered_json;

struct GroupEntry {
    Json record;    // the bare record
    Json measures;  // its participant measures
};
using Group = std::vector<GroupEntry>;
using Groups = std::map<std::string, Group>;

struct Intake {
    Json refused = Json::array();  // {"record": index, "why"}
    Groups groups;
    std::uint64_t included = 0;
};

// Accepted records are moved into their groups.
// `stop_asked` is asked before each record; a stop ends the intake where it stands.
Intake take_in_records(const Json& protocol, const std::string& study_id, std::vector<Json> records,
                       const StopAsked& stop_asked = {});

// The measures a document holds as numbers, by name.
std::map<std::string, double> measure_values(const Json& measures);
std::vector<double> group_measure_values(const Group* group, std::string_view measure);
std::vector<taste::CohortProgram> group_final_designs(const Group* group);
std::vector<std::vector<double>> ownership_answer_items(const Groups& groups);

// {"condition", "participants", "means", "final_designs_vendi"}.
Json summarize_condition(const std::string& name, const Groups& groups, const StopAsked& stop_asked = {});

}  // namespace vop::study
