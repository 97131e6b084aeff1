// How results name their member: a listing (identity, kernels and the parity of each) and a
// label, a paragraph on what the member is, what it declares, how it is graded and whether
// the host demoted it.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "landscape/host/handle.hpp"

namespace vop::landscape {

// The parity text of a kernel: "reference", "bit-exact", "statistical" or "uncertified".
std::string kernel_parity(MemberHandle& handle, const std::string& kernel);
nlohmann::ordered_json kernel_entry_json(MemberHandle& handle, const std::string& kernel);
nlohmann::ordered_json member_entry_json(MemberHandle& handle, const std::vector<std::string>& kernels);
void add_capacity_and_demotion(MemberHandle& handle, nlohmann::ordered_json& object);
std::string describe_capacity(MemberHandle& handle);

}  // namespace vop::landscape
