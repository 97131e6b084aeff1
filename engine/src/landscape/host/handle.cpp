/*
 * Builds a member's handle from the member, its grades and the demotion store, and words grades
 * and refusals; the store is held by plain pointer and must outlive the handle.
 */
#include "landscape/host/handle.hpp"

namespace vop::landscape {

const char* grade_name(KernelGrade grade) {
    switch (grade) {
    case KernelGrade::reference: return "reference";
    case KernelGrade::bit_exact: return "bit-exact";
    case KernelGrade::statistical: return "statistical";
    default: return "uncertified";
    }
}

MemberHandle MemberHandle::wrap(std::unique_ptr<LandscapeMember> member, DemotionStore& store, KernelGrade settle,
                                KernelGrade sample, bool certified) {
    MemberHandle handle;
    // Read before the move below, which leaves member null.
    handle.capacity = member->capacity();
    handle.member = std::move(member);
    handle.store = &store;
    handle.certified = certified;
    handle.settle_grade = settle;
    handle.sample_grade = sample;
    return handle;
}

MemberHandle MemberHandle::cpu_reference(DemotionStore& store) {
    return wrap(std::make_unique<CpuReferenceMember>(), store, KernelGrade::reference, KernelGrade::reference, true);
}

MemberHandle MemberHandle::cpu_reference() { return cpu_reference(demotion_store()); }

std::optional<std::string> MemberHandle::current_demotion() {
    // The copy is made while the borrow is held, and the borrow ends on return; a caller already
    // holding one gets std::logic_error.
    auto cell = demotion.borrow();
    return *cell;
}

std::string member_refusal(const MemberHandle& handle, const std::string& message) {
    return "The member " + handle.member->key() + " refused or failed: " + message + ".";
}

}  // namespace vop::landscape
