// The assistance features a study condition switches on or off: eleven flags, each with one
// line saying what it is. The engine only checks, carries and lists them.
#pragma once

#include <string_view>
#include <vector>

namespace vop::study {

struct AssistanceFeature {
    std::string_view flag;
    std::string_view what;
};

const std::vector<AssistanceFeature>& feature_table();
// The flag names in table order.
std::vector<std::string_view> feature_names();
bool is_flag_name(std::string_view name);

}  // namespace vop::study
