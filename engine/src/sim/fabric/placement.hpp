// Where the fabric puts a job's state: on the processor, on a member chosen from measurements, on
// the first of a list of members that holds it, or split into partitions.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/fabric/measured.hpp"
#include "sim/fabric/member.hpp"
#include "sim/fabric/option.hpp"
#include "core/result.hpp"

namespace vop {

// Member pointers borrow from the member lists, which outlive every run.
struct FabricPlacement {
    enum class Kind : std::uint8_t { Cpu = 0, Measured = 1, Members = 2, Partitions = 3 };

    Kind kind = Kind::Cpu;
    // Measured: the job's qubits, the member chosen and the span that justified it.
    std::uint32_t qubits = 0;
    const FabricMember* member = nullptr;
    MeasuredSpan span;
    // Members: each holds the whole state, in discovery order. Partitions: one entry per
    // partition, null for the processor.
    std::vector<const FabricMember*> members;
};

// Places a state of `qubits` qubits whose launches act on up to `width` qubits at `fusion`.
// Refusals carry J013. The `auto` branch asks `ops` only when the measurements leave a member to
// consider, and never fails.
Result<FabricPlacement> place_from_measurements(const FabricOption& option, std::uint32_t qubits,
                                                std::uint32_t width, std::uint32_t fusion, const SvOpsProducer& ops,
                                                MemberSource& source = process_members());

}  // namespace vop
