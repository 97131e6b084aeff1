// The statevector method's run wherever the fabric placed it, and the record that says where the
// state ran, under which certificate and why.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include <nlohmann/json.hpp>

#include "sim/fabric/placement.hpp"
#include "core/result.hpp"
#include "sim/statevector/state.hpp"

namespace vop {

struct FabricRun {
    StateVector state;
    // Absent only for a plain processor run the job did not ask for.
    std::optional<nlohmann::ordered_json> record;
};

// Runs the operations on |0...0> of n qubits where the placement says. A failing member of a
// measured placement falls back to the processor; the members of a list are tried in turn.
Result<FabricRun> run_statevector_on_fabric(const FabricOption& option, const FabricPlacement& placement,
                                            std::uint32_t n, std::span<const SvOp> ops, std::uint32_t fusion);

// The plain processor run: a fresh state, then the whole list.
Result<StateVector> run_on_cpu(std::uint32_t n, std::span<const SvOp> ops, std::uint32_t fusion);

nlohmann::ordered_json cpu_member_record();
// The member's record under its run certificate; with "wide" when some launch is wider than 3.
nlohmann::ordered_json member_record(const FabricMember& member, bool wide);

// Why the state runs where it does; nothing for an `auto` run on the processor.
std::optional<std::string> placement_why(const FabricOption& option, const FabricPlacement& placement);
std::string measured_why(const FabricMember& member, const MeasuredSpan& span, std::uint32_t qubits);

// Appends "kernel", "asked", "energy" and, when there is one, "why".
nlohmann::ordered_json finish_fabric_record(nlohmann::ordered_json record, const FabricOption& option,
                                            const std::optional<std::string>& why);

}  // namespace vop
