/*
 * Decides where a state vector may run before any of it is computed. Each option kind has its own
 * rule: the CPU is taken as it is, auto follows measurements, and accelerators, named members and
 * partition lists are checked for capacity and for the gate width their certificates cover. A
 * placement that passes holds borrowed member pointers, with null standing for the processor in a
 * partition list. Explicit choices that do not fit are refused rather than moved elsewhere.
 */
#include "sim/fabric/placement.hpp"

#include <algorithm>
#include <string>

#include "qasm/unroll/coded_message.hpp"

namespace vop {

namespace {

Error fabric_error(std::string message) { return fail(qasm::with_code("J013", std::move(message))); }

// A width of 3 passes for any member; 4 needs the wide certificate.
bool holds_width(const FabricMember& m, std::uint32_t width) {
    return width <= fabric_wide_boundary || has_wide_certificate(m);
}

// A member without a device counts as holding 0 qubits, so it fails the capacity checks for any
// state of one qubit or more.
std::uint32_t capacity_of(const FabricMember& m) { return m.device ? m.device->capacity() : 0; }

Result<FabricPlacement> place_accelerator(std::uint32_t qubits, std::uint32_t width, MemberSource& source) {
    const SvMemberLists& lists = source.sv_members();
    if (lists.members.empty()) {
        return fabric_error("fabric accelerator: no certified accelerator member here; " + members_report(lists));
    }
    FabricPlacement placement;
    placement.kind = FabricPlacement::Kind::Members;
    // Kept apart from the member list so the refusal can name the true cause: a member was large
    // enough but not certified for the width, or none was large enough.
    bool some_holds = false;
    std::uint32_t largest = 0;
    for (const FabricMember& m : lists.members) {
        const std::uint32_t capacity = capacity_of(m);
        largest = std::max(largest, capacity);
        if (capacity < qubits) continue;
        some_holds = true;
        // All that fit are kept, not just the first, because the run falls back along this list
        // when a member fails.
        if (holds_width(m, width)) placement.members.push_back(&m);
    }
    if (!placement.members.empty()) return placement;
    if (some_holds) return fabric_error("fabric accelerator: " + width_message(width));
    return fabric_error("fabric accelerator: a state of " + std::to_string(qubits) +
                        " qubits; the largest member here holds " + std::to_string(largest) +
                        " (give a list of members to split it)");
}

Result<FabricPlacement> place_member(const std::string& name, std::uint32_t qubits, std::uint32_t width,
                                     MemberSource& source) {
    Result<const FabricMember*> found = find_member(source.sv_members(), name);
    if (!found) return fabric_error(found.error());
    FabricPlacement placement;
    const FabricMember* m = *found;
    // A null pointer from a successful lookup means the processor, and the placement's default
    // kind is already Cpu. It needs no capacity or width check.
    if (m == nullptr) return placement;
    if (capacity_of(*m) < qubits) {
        return fabric_error("fabric " + name + ": a state of " + std::to_string(qubits) + " qubits; " + m->key +
                            " holds at most " + std::to_string(capacity_of(*m)) +
                            " (give a list of members to split it)");
    }
    if (!holds_width(*m, width)) return fabric_error("fabric " + name + ": " + width_message(width));
    placement.kind = FabricPlacement::Kind::Members;
    placement.members.push_back(m);
    return placement;
}

Result<FabricPlacement> place_list(const std::vector<std::string>& names, std::uint32_t qubits,
                                   std::uint32_t width, MemberSource& source) {
    // The loop below counts trailing zero bits, which equals the number of qubits split off only
    // when the count is a power of two, as read_fabric_option ensures: 8 names give p = 3. The
    // bound of 64 ends it for a count of 0.
    const std::uint64_t count = names.size();
    std::uint32_t p = 0;
    while (p < 64 && ((count >> p) & 1) == 0) ++p;
    // This must come before the subtraction below, which is unsigned and would wrap if p were
    // larger than qubits.
    if (qubits <= p) {
        return fabric_error("fabric: " + std::to_string(count) + " partitions of a " + std::to_string(qubits) +
                            "-qubit state leave no qubit in a partition");
    }
    const std::uint32_t local = qubits - p;
    // A launch has to fit inside one partition's local qubits. A 6-qubit state in 4 partitions
    // leaves 4 local qubits, so a width of 5 is refused.
    if (local < width) {
        return fabric_error("fabric: " + std::to_string(count) + " partitions leave " + std::to_string(local) +
                            " qubits in each, fewer than the " + std::to_string(width) +
                            " a gate of this job acts on at once; give fewer partitions or a smaller fusion");
    }
    FabricPlacement placement;
    placement.kind = FabricPlacement::Kind::Partitions;
    // A list of nothing but cpu is resolved against an empty list, so the source is not asked for
    // its members at all.
    const bool all_cpu = std::all_of(names.begin(), names.end(), [](const std::string& n) { return n == "cpu"; });
    static const SvMemberLists none;
    const SvMemberLists& lists = all_cpu ? none : source.sv_members();
    for (const std::string& name : names) {
        Result<const FabricMember*> found = find_member(lists, name);
        if (!found) return fabric_error(found.error());
        const FabricMember* m = *found;
        if (m != nullptr) {
            // Each member is measured against its partition, not the whole state: 10 qubits in 4
            // partitions need a capacity of 8.
            if (capacity_of(*m) < local) {
                return fabric_error("fabric: a partition of " + std::to_string(local) + " qubits; " + m->key +
                                    " holds at most " + std::to_string(capacity_of(*m)));
            }
            if (!holds_width(*m, width)) return fabric_error("fabric " + m->key + ": " + width_message(width));
        }
        // Entries are pushed in list order, null ones included, so that index i stays the place of
        // partition i.
        placement.members.push_back(m);
    }
    return placement;
}

}  // namespace

Result<FabricPlacement> place_from_measurements(const FabricOption& option, std::uint32_t qubits,
                                                std::uint32_t width, std::uint32_t fusion, const SvOpsProducer& ops,
                                                MemberSource& source) {
    switch (option.kind) {
        case FabricOption::Kind::Cpu: return FabricPlacement{};
        case FabricOption::Kind::Auto: {
            FabricPlacement placement;
            // With no choice from the measurements, the placement keeps its default kind and the
            // job runs on the CPU.
            if (auto choice = choose_from_measurements(qubits, width, fusion, ops, source)) {
                placement.kind = FabricPlacement::Kind::Measured;
                placement.qubits = qubits;
                placement.member = choice->member;
                placement.span = std::move(choice->span);
            }
            return placement;
        }
        case FabricOption::Kind::Accelerator: return place_accelerator(qubits, width, source);
        case FabricOption::Kind::Member: return place_member(option.member, qubits, width, source);
        case FabricOption::Kind::List: return place_list(option.list, qubits, width, source);
    }
    // Reached only if the kind holds a value outside the enumerators.
    return FabricPlacement{};
}

}  // namespace vop
