// Settle runs on a member: the host's checks of each lie with their messages, demotion of an
// audited kernel, audit scopes and records, capacity, and the sampling modes' single seed.
#include <gtest/gtest.h>

#include "landscape/host/settle_run.hpp"
#include "landscape_support.hpp"

namespace vop::landscape {
namespace {

using testing::job_of;
using testing::Lie;
using testing::TestMember;

// Runs settles through run_settle_on_member and checks the answer, the exact refusal text, the
// demotion and the audit record. SettleRig owns one lying or honest member behind a handle, with
// the store declared first so that it outlives the handle, and a raw pointer kept from before the
// move. Unlike a sampling audit, a settle's audit covers the whole answer, so its texts hold no
// drawn chain number and can be compared in full. One test calls settle_reference directly for the
// endings, and the last one passes sampling modes through the same entry point.
struct SettleRig {
    DemotionStore store{std::nullopt, [](const std::string&) {}};
    TestMember* member = nullptr;
    MemberHandle handle;
    SettleRig(KernelGrade grade, Lie lie) {
        auto owned = std::make_unique<TestMember>();
        member = owned.get();
        member->lie = lie;
        handle = MemberHandle::wrap(std::move(owned), store, grade, grade);
    }
};

// The pin and the three couplings leave one arrangement that satisfies all: + + - -. The couplings
// count from both ends, so a sweep costs 6 accumulates.
const char* const kChain = "vars 4\npin 0 +\nagree 0 1\noppose 1 2\nagree 2 3\nminimize steps=10\n";

TEST(LandscapeSettleRun, ReferenceAnswer) {
    const auto job = job_of(kChain);
    auto handle = MemberHandle::cpu_reference();
    const auto outcome = run_settle_on_member(job, SettleMode{10}, 1, handle);
    ASSERT_TRUE(outcome.ok()) << outcome.error();
    EXPECT_EQ(outcome->state, testing::state_of("++--"));
    // Ending 0 is a state at rest; the endings for a cycle and for a spent sweep limit are met
    // further down.
    EXPECT_EQ(outcome->ending, 0);
    EXPECT_EQ(outcome->energy, energy_of_state(job.program.model, outcome->state));
    // A settle has no draws, so its whole cost follows from the sweeps and the problem's entries.
    EXPECT_EQ(outcome->accumulates, outcome->sweeps * job.problem.entries());
    EXPECT_FALSE(outcome->meter);
}

// The host can tell these lies from the answer itself, without a second run: it sweeps the claimed
// fixed point and recomputes the counts. In the last case 30 accumulates are 5 sweeps of 6, while
// the member claims 6 sweeps, which are 36.
TEST(LandscapeSettleRun, ChecksOfEachLie) {
    const auto job = job_of(kChain);
    const std::string refused = "The member test:liar refused or failed: ";
    const std::string demoted =
        "The host's audit found that the member test:liar gave other bits than the reference's, and demoted it to "
        "uncertified: its vop.rodavar.landscape/settle kernel, graded bit-exact, ";
    struct Case {
        KernelGrade grade;
        Lie lie;
        std::string refusal;
    };
    const std::vector<Case> cases = {
        {KernelGrade::statistical, Lie::fail, refused + "the board is unplugged."},
        {KernelGrade::statistical, Lie::no_rest_fixed_point, refused + "the member reported a fixed point that does not rest."},
        {KernelGrade::bit_exact, Lie::no_rest_fixed_point,
         demoted + "gave an answer the host's checks refuse (the member reported a fixed point that does not rest)."},
        {KernelGrade::statistical, Lie::extra_sweep,
         refused + "the member reported 30 accumulates and 0 draws, and 6 deterministic sweeps are 36 and none."},
    };
    for (const Case& c : cases) {
        SettleRig rig(c.grade, c.lie);
        const auto run = run_settle_on_member(job, SettleMode{10}, 1, rig.handle);
        ASSERT_FALSE(run.ok());
        EXPECT_EQ(run.error(), c.refusal);
        // The grade alone decides here, because the one bit-exact case fails a check of its
        // answer. The same lie from a statistical kernel is refused but leaves the member as it
        // was.
        EXPECT_EQ(rig.handle.current_demotion().has_value(), c.grade == KernelGrade::bit_exact);
    }
    // a bit-exact kernel already demoted is not audited: its failed checks give the plain refusal
    SettleRig again(KernelGrade::bit_exact, Lie::no_rest_fixed_point);
    *again.handle.demotion.borrow() = std::string("earlier");
    EXPECT_EQ(run_settle_on_member(job, SettleMode{10}, 1, again.handle).error(),
              refused + "the member reported a fixed point that does not rest.");
}

TEST(LandscapeSettleRun, SweepCountsAndEndings) {
    // the two-cycle pair: coupled by -1, started at (+1, +1), as a member might answer it
    auto m = LandscapeModel::make(2);
    m.set_coupling(0, 1, -1);
    const auto problem = LandscapeProblem::from_model(m);
    // All cells of a sweep change together: from (+1, +1) each sees the other and both turn to -1.
    // With one sweep allowed the limit is spent before the cycle can show, which is ending 2.
    const auto flip = settle_reference(problem, State{1, 1}, 1);
    EXPECT_EQ(flip.ending, 2);
    // The second sweep turns both back to the start, so the cycle is found after 2 of the 4 sweeps
    // allowed, which is ending 1.
    const auto cycle = settle_reference(problem, State{1, 1}, 4);
    EXPECT_EQ(cycle.ending, 1);
    EXPECT_EQ(cycle.sweeps, 2u);
}

TEST(LandscapeSettleRun, AuditRecordsAndCapacity) {
    const auto job = job_of(kChain);
    SettleRig honest(KernelGrade::bit_exact, Lie::none);
    ASSERT_TRUE(run_settle_on_member(job, SettleMode{10}, 77, honest.handle).ok());
    auto log = honest.handle.audit_log.borrow();
    ASSERT_EQ(log->size(), 1u);
    // The seed is written as a string, and the word "whole" stands where a sampling record lists
    // its audited chains.
    EXPECT_EQ((*log)[0].dump(), R"({"seed":"77","settle":"whole"})");

    SettleRig limited(KernelGrade::statistical, Lie::none);
    // The mode's ceiling of 10 is held against the capacity, not the number of sweeps the settle
    // would really take.
    limited.handle.capacity.sweeps = 5;
    EXPECT_EQ(run_settle_on_member(job, SettleMode{10}, 1, limited.handle).error(),
              "The host declined this job for test:liar: past its declared capacity: a settle of up to 10 sweeps, and "
              "it holds 5.");
    SettleRig narrow(KernelGrade::statistical, Lie::none);
    // Limits at temperature 0 are kept apart from the others, and a settle is held to them.
    narrow.handle.capacity.at_zero.field = 1;
    EXPECT_EQ(run_settle_on_member(job, SettleMode{10}, 1, narrow.handle).error(),
              "The host declined this job for test:liar: past its declared capacity: a field of 3 at temperature 0, "
              "and it holds fields to ±1.");
    // The values fit 2^24 divided by the first argument and never below 1: one past 2^24 would
    // round down to 0, and an argument of 0 still gives a finite budget of 2^24.
    EXPECT_EQ(settle_audit_budget((1u << 24) + 1, 0), 1u);
    EXPECT_EQ(settle_audit_budget(1u << 24, 0), 1u);
    EXPECT_EQ(settle_audit_budget(0, 0), 1u << 24);
}

// Sampling modes may come through the settle entry with a single seed. Their answer then has no
// ending, and its sweeps are the sum over restarts: 3 times 5 is 15.
TEST(LandscapeSettleRun, SamplingModesRunOneSeed) {
    const auto job = job_of("vars 3\nagree 0 1\nagree 1 2\nfield 0 1\nsolve restarts=3 steps=5\n");
    auto handle = MemberHandle::cpu_reference();
    const auto outcome = run_settle_on_member(job, SampleMode{3, 5, 1.0, "request"}, 9, handle);
    ASSERT_TRUE(outcome.ok());
    EXPECT_EQ(outcome->ending, kNoEnding);
    EXPECT_EQ(outcome->sweeps, 15u);
    EXPECT_TRUE(run_settle_on_member(job, QuenchMode{3, 5, "request"}, 9, handle).ok());
}

}  // namespace
}  // namespace vop::landscape
