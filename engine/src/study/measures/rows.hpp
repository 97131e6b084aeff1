// The clean rows of a participant's free-form arrays: predictions as (share, got, right) and
// ownership sheets as five answers from 1 to 7. Elements that do not fit are skipped silently.
#pragma once

#include <vector>

#include <nlohmann/json.hpp>

namespace vop::study {

using Json = nlohmann::ordered_json;

struct ShareRow {
    double share = 0.0;
    double got = 0.0;
    bool right = false;
};

// Each takes a JSON array (anything else gives no rows).
std::vector<ShareRow> read_share_rows(const Json& elements);
std::vector<std::vector<double>> read_item_rows(const Json& elements);
// The numbers among the values, as doubles, in order.
std::vector<double> collect_numbers(const Json& values);

}  // namespace vop::study
