// The host's record of one member during a job: its declared capacity, the grades of its
// kernels, a demotion and the audit log; and the outcome of one run the host's checks accepted.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "landscape/member/capacity.hpp"
#include "landscape/member/demotion_store.hpp"
#include "landscape/member/member.hpp"

namespace vop::landscape {

// A value borrowed for the moment of one read or change on one thread; a second borrow while
// the first is held is a bug and throws std::logic_error.
template <class T>
class SingleThreadCell {
public:
    class Borrow {
    public:
        explicit Borrow(SingleThreadCell& cell) : cell_(cell) {
            if (cell_.borrowed_) throw std::logic_error("a single-thread cell borrowed twice");
            cell_.borrowed_ = true;
        }
        ~Borrow() { cell_.borrowed_ = false; }
        Borrow(const Borrow&) = delete;
        Borrow& operator=(const Borrow&) = delete;
        T& operator*() { return cell_.value_; }
        T* operator->() { return &cell_.value_; }

    private:
        SingleThreadCell& cell_;
    };
    Borrow borrow() { return Borrow(*this); }

private:
    T value_{};
    bool borrowed_ = false;
};

enum class KernelGrade : std::uint8_t { reference = 0, bit_exact = 1, statistical = 2, uncertified = 3 };

const char* grade_name(KernelGrade grade);

struct MemberHandle {
    DeclaredCapacity capacity;
    std::unique_ptr<LandscapeMember> member;
    DemotionStore* store = nullptr;
    SingleThreadCell<std::optional<std::string>> demotion;
    SingleThreadCell<std::vector<nlohmann::ordered_json>> audit_log;
    bool certified = false;
    KernelGrade settle_grade = KernelGrade::reference;
    KernelGrade sample_grade = KernelGrade::reference;

    // A member's handle with the grades given, its capacity copied from the member.
    static MemberHandle wrap(std::unique_ptr<LandscapeMember> member, DemotionStore& store, KernelGrade settle,
                             KernelGrade sample, bool certified = false);
    // The CPU reference member's handle on the process's demotion store.
    static MemberHandle cpu_reference();
    static MemberHandle cpu_reference(DemotionStore& store);

    std::optional<std::string> current_demotion();
    bool audited(KernelGrade grade) { return grade == KernelGrade::bit_exact && !current_demotion(); }
};

// "The member {key} refused or failed: {message}."
std::string member_refusal(const MemberHandle& handle, const std::string& message);

constexpr std::uint8_t kNoEnding = 255;

struct RunOutcome {
    State state;
    std::optional<MeterReading> meter;
    std::int64_t energy = 0;
    std::uint64_t accumulates = 0;
    std::uint64_t draws = 0;
    std::uint64_t sweeps = 0;
    std::uint8_t ending = kNoEnding;
};

}  // namespace vop::landscape
