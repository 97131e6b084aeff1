// The pauli method's sum of terms on the fabric. A sum is never split: it runs on the processor or
// on one member, falling back from a member that fails to the next one.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "sim/fabric/member.hpp"
#include "sim/fabric/option.hpp"
#include "core/result.hpp"

namespace vop {

// The pauli method's threshold ladder run with the propagation of one place: the processor's own
// when `member` is null, else every propagation call forwarded to that member's device. Answers
// the method's result or the message of the call that failed.
using PauliLadder = std::function<Result<nlohmann::ordered_json>(const PauliMember* member)>;

struct PauliFabricRun {
    nlohmann::ordered_json result;
    // Absent when the job left the fabric at auto.
    std::optional<nlohmann::ordered_json> record;
};

// Reads the request's "fabric" option, chooses the place and runs the ladder there.
Result<PauliFabricRun> run_pauli_on_fabric(const nlohmann::ordered_json& request, const PauliLadder& ladder,
                                           MemberSource& source = process_members());

// The members an `accelerator` option or a member name may run on, in discovery order; J013
// refusals otherwise.
Result<std::vector<const PauliMember*>> place_pauli(const FabricOption& option,
                                                    MemberSource& source = process_members());

std::string pauli_members_report(const PauliMemberLists& lists);
nlohmann::ordered_json write_pauli_member(const PauliMember& member);
// Appends "kernel", "asked", "energy" and "why".
nlohmann::ordered_json write_run_fields(nlohmann::ordered_json record, const FabricOption& option,
                                        const std::string& why);

}  // namespace vop
