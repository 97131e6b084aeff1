// Sampling chains on a member: call sizes, chain layout, the best state of each seed against
// the reference chains, every lie the checks and audits catch, meter merging, audit records,
// demotions, and the handle's cells.
#include <gtest/gtest.h>

#include "core/splitmix.hpp"
#include "landscape/host/audit.hpp"
#include "landscape/host/sample_run.hpp"
#include "landscape_support.hpp"

namespace vop::landscape {
namespace {

using testing::job_of;
using testing::Lie;
using testing::TestMember;

// Runs sampling jobs through run_sample_on_member and compares what comes back with chains worked
// out here by chain_start and sample_reference. Most tests wrap a TestMember in a Rig, choose a
// grade and perhaps a lie, a capacity or queued meter readings, then read the outcomes, the
// refusal text, the demotion store or the audit log. Chains are laid out seed by seed and then cut
// into calls, so the expected call sizes, audited chains and per-seed readings all follow from
// restarts, seeds and the chains allowed per call. The last test drives the demotion and audit
// helpers directly.
const char* const kProgram = "vars 4\nagree 0 1\noppose 1 2\nagree 2 3\nfield 0 1\ncost 1\nsolve\n";

// The store is declared before the handle wrapped with it, so it is built first and destroyed
// last. The raw member pointer is taken before ownership moves into the handle; tests use it to
// queue readings and to read what the member was asked to do. The one grade is passed in both
// grade positions of wrap.
struct Rig {
    DemotionStore store{std::nullopt, [](const std::string&) {}};
    TestMember* member = nullptr;
    MemberHandle handle;
    explicit Rig(KernelGrade grade, Lie lie = Lie::none) {
        auto owned = std::make_unique<TestMember>();
        member = owned.get();
        member->lie = lie;
        handle = MemberHandle::wrap(std::move(owned), store, grade, grade);
    }
    // Must come before the run, because the run reads the capacity to size its calls and to
    // decline jobs.
    void declare(const DeclaredCapacity& c) { handle.capacity = c; }
};

// The window is fixed at 10, so a merged window shows how many readings were added: three calls
// give 30.
MeterReading reading(std::uint64_t joules, std::optional<std::string> scope = std::nullopt,
                     nlohmann::ordered_json klass = {{"kind", "board"}}) {
    return MeterReading{std::move(scope), std::move(klass), joules, 10};
}

// The size is 2^20 cells divided by the cells of a chain, held between 1 and 4096. So 257 cells
// give 1048576 / 257 = 4080 after rounding down, and 2^20 + 1 cells would give 0 and are raised to
// 1. No cells at all give the ceiling, not a division by zero. A declared 5 lowers the result to
// 5, and a declared 0 still leaves one chain.
TEST(LandscapeSampleRun, CallSizes) {
    struct Case {
        std::uint64_t n;
        std::optional<std::uint64_t> declared;
        std::uint64_t chains;
    };
    for (const Case& c : std::vector<Case>{{0, {}, 4096},
                                           {256, {}, 4096},
                                           {257, {}, 4080},
                                           {1u << 20, {}, 1},
                                           {(1u << 20) + 1, {}, 1},
                                           {256, 0, 1},
                                           {256, 5, 5}})
        EXPECT_EQ(chains_per_call(c.n, c.declared), c.chains) << c.n;
}

// Rebuilds each seed's six chains with the reference sampler and picks the best by hand, so the
// run's choice among restarts is checked and not only its energy.
TEST(LandscapeSampleRun, BestOfTheReferenceChains) {
    const auto job = job_of(kProgram);
    const std::vector<double> schedule{1.5, 1.0, 0.5, 0.0};
    const std::vector<std::uint64_t> seeds{3, 4, 5};
    auto handle = MemberHandle::cpu_reference();
    const auto outcomes = run_sample_on_member(job, schedule, 6, seeds, handle, false);
    ASSERT_TRUE(outcomes.ok()) << outcomes.error();
    ASSERT_EQ(outcomes->size(), 3u);
    for (std::size_t s = 0; s < seeds.size(); ++s) {
        State best;
        std::int64_t lowest = 0;
        for (std::uint64_t k = 0; k < 6; ++k) {
            const auto start = chain_start(seeds[s], k, 4);
            const auto answer = sample_reference(job.problem, start.state, schedule, start.seed);
            const auto e = energy_of_state(job.program.model, answer.state);
            // The strict comparison keeps the earliest restart when energies tie, and the state
            // check below depends on that. The empty test takes the first chain whatever its
            // energy, since the starting 0 in lowest is no real energy.
            if (best.empty() || e < lowest) {
                best = answer.state;
                lowest = e;
            }
        }
        EXPECT_EQ((*outcomes)[s].state, best);
        EXPECT_EQ((*outcomes)[s].energy, lowest);
        // Counts are summed over the seed's restarts, not taken from the best chain: 6 chains of 4
        // sweeps are 24.
        EXPECT_EQ((*outcomes)[s].sweeps, 24u);
        // Only sweeps above temperature 0 draw, one draw a cell: 6 chains, 3 such sweeps and 4
        // cells give 72.
        EXPECT_EQ((*outcomes)[s].draws, 6u * 3 * 4);
        EXPECT_EQ((*outcomes)[s].ending, kNoEnding);
        EXPECT_FALSE((*outcomes)[s].meter);
    }
    EXPECT_TRUE(handle.audit_log.borrow()->empty());  // the reference is never audited
}

// Pins the start of a chain to exact bits, because a change in this layout would change every
// sampled answer for a given seed.
TEST(LandscapeSampleRun, ChainLayout) {
    const auto start = chain_start(42, 0, 5);
    std::uint64_t stream = 42;
    EXPECT_EQ(start.seed, splitmix64_next(stream));
    // The cells come from a second stream, started at the complement of the chain's seed, so it
    // does not begin at the same value that is handed to the sampler.
    std::uint64_t cells = ~start.seed;
    // Each output's remainder by 3 becomes a cell: 0, 1 and 2 give -1, 0 and +1. The remainder is
    // cast to int before 1 is taken away, as an unsigned 0 would wrap.
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(start.state[i], static_cast<std::int8_t>(static_cast<int>(splitmix64_next(cells) % 3) - 1));
}

// Two seeds of three restarts make six chains, which fit one call, hence the "for 6" in the texts.
// A chain has three couplings read from both ends, 6 accumulates a sweep, so two sweeps are 12;
// only the sweep at 1.0 draws, once for each of 4 cells.
TEST(LandscapeSampleRun, RefusalsOfEachLie) {
    const auto job = job_of(kProgram);
    const std::vector<double> schedule{1.0, 0.0};
    const std::string demoted =
        "The host's audit found that the member test:liar gave other bits than the reference's, and demoted it to "
        "uncertified: its vop.rodavar.landscape/sample kernel, graded bit-exact, ";
    struct Case {
        KernelGrade grade;
        Lie lie;
        std::string refusal;
    };
    const std::vector<Case> cases = {
        {KernelGrade::statistical, Lie::fail, "The member test:liar refused or failed: the board is unplugged."},
        {KernelGrade::bit_exact, Lie::wrong_count,
         "The member test:liar refused or failed: it returned 5 chains for 6."},
        {KernelGrade::statistical, Lie::bad_draws,
         "The member test:liar refused or failed: the member reported 12 accumulates and 5 draws, and that schedule "
         "is 12 and 4."},
        {KernelGrade::bit_exact, Lie::bad_draws,
         demoted + "gave a chain the host's checks refuse (the member reported 12 accumulates and 5 draws, and that "
                   "schedule is 12 and 4)."},
        {KernelGrade::statistical, Lie::bad_cell,
         "The member test:liar refused or failed: the member returned a cell that is not −1, 0 or +1."},
        {KernelGrade::bit_exact, Lie::other_seed, demoted + "gave chain 1 of a call of 6 other bits than the reference's."},
    };
    for (const Case& c : cases) {
        // A fresh rig for each case, because a demotion sticks to its handle and ends its audits.
        Rig rig(c.grade, c.lie);
        const auto run = run_sample_on_member(job, schedule, 3, {1, 2}, rig.handle, false);
        ASSERT_FALSE(run.ok());
        // The audit draws which chains it compares, so the chain number can differ between runs;
        // only the text around it is fixed, and the table's own wording for this case is not
        // compared.
        if (c.lie == Lie::other_seed) {
            EXPECT_TRUE(run.error().starts_with(demoted + "gave chain ")) << run.error();
            EXPECT_TRUE(run.error().ends_with(" of a call of 6 other bits than the reference's.")) << run.error();
        } else {
            EXPECT_EQ(run.error(), c.refusal);
        }
        // A wrong number of chains is refused plainly even from a bit-exact kernel. Bad draws and
        // other bits from such a kernel do cost it its grade.
        const bool demotes = c.grade == KernelGrade::bit_exact && c.lie != Lie::wrong_count;
        EXPECT_EQ(rig.handle.current_demotion().has_value(), demotes);
        EXPECT_EQ(rig.store.demotions().count("test:liar "), demotes ? 1u : 0u);
    }
    // a statistical kernel that lies in its bits passes: it is never audited
    Rig statistical(KernelGrade::statistical, Lie::other_seed);
    EXPECT_TRUE(run_sample_on_member(job, schedule, 3, {1, 2}, statistical.handle, false).ok());
    // a declared capacity is held before any call
    Rig small(KernelGrade::statistical);
    DeclaredCapacity cap;
    cap.cells = 3;
    small.declare(cap);
    EXPECT_EQ(run_sample_on_member(job, schedule, 3, {1}, small.handle, false).error(),
              "The host declined this job for test:liar: past its declared capacity: 4 cells, and it holds 3.");
    // The error text alone would not show when the host declined; the member's own counter shows
    // that no kernel call was made.
    EXPECT_EQ(small.member->sample_calls, 0);
}

// Six chains under a cap of 4 go out as calls of 4 and 2. The first holds seed 7's restarts 0 to 2
// and seed 8's restart 0, the second seed 8's restarts 1 and 2, so one seed's audit record gathers
// chains from two calls.
TEST(LandscapeSampleRun, AuditsAnHonestBitExactMember) {
    const auto job = job_of(kProgram);
    Rig rig(KernelGrade::bit_exact);
    DeclaredCapacity cap;
    cap.chains_per_call = 4;
    rig.declare(cap);
    const auto run = run_sample_on_member(job, {1.0, 0.0}, 3, {7, 8}, rig.handle, false);
    ASSERT_TRUE(run.ok()) << run.error();
    EXPECT_EQ(rig.member->call_sizes, (std::vector<std::size_t>{4, 2}));
    // The borrow lasts to the end of the test, and a second borrow of the log in that time would
    // throw.
    auto log = rig.handle.audit_log.borrow();
    ASSERT_EQ(log->size(), 2u);
    EXPECT_EQ((*log)[0]["seed"], "7");
    EXPECT_EQ((*log)[1]["seed"], "8");
    // the first call's last chain is seed 8's restart 0, the second call's is its restart 2
    const auto chains8 = (*log)[1]["chains"].get<std::vector<std::uint64_t>>();
    // Looks for the two certain restarts instead of comparing the whole list, so the test holds
    // whichever other chains the audit draws.
    EXPECT_TRUE(std::find(chains8.begin(), chains8.end(), 0u) != chains8.end());
    EXPECT_TRUE(std::find(chains8.begin(), chains8.end(), 2u) != chains8.end());
    EXPECT_TRUE(std::is_sorted(chains8.begin(), chains8.end()));
}

// A seed gets a meter reading only when the calls that ran its chains ran no other seed's. One
// reading is queued for each call the layout gives.
TEST(LandscapeSampleRun, MeterReadingsPerSeed) {
    const auto job = job_of(kProgram);
    const std::vector<double> schedule{1.0};
    DeclaredCapacity five;
    five.chains_per_call = 5;
    {
        // Twelve chains go out as 5, 5 and 2. The first call mixes seeds 1 and 2 and the second
        // mixes 2 and 3; the third holds only seed 3, but part of that seed's cost lies in the
        // mixed call.
        Rig rig(KernelGrade::statistical);  // R = 4: no call holds exactly one seed's chains
        rig.declare(five);
        for (int k = 0; k < 3; ++k) rig.member->readings.push_back(reading(100));
        const auto run = run_sample_on_member(job, schedule, 4, {1, 2, 3}, rig.handle, false);
        ASSERT_TRUE(run.ok());
        for (const auto& o : *run) EXPECT_FALSE(o.meter);
    }
    {
        Rig rig(KernelGrade::statistical);  // R = 5: each call holds one seed's chains
        rig.declare(five);
        // Different joules for each call, so a reading given to the wrong seed would show.
        for (int k = 0; k < 3; ++k) rig.member->readings.push_back(reading(100 + k));
        const auto run = run_sample_on_member(job, schedule, 5, {1, 2, 3}, rig.handle, false);
        ASSERT_TRUE(run.ok());
        for (int k = 0; k < 3; ++k) EXPECT_EQ((*run)[k].meter->joules_micro, 100u + k);
    }
    {
        Rig rig(KernelGrade::statistical);  // one seed over three calls: the readings add
        DeclaredCapacity two;
        two.chains_per_call = 2;
        rig.declare(two);
        for (int k = 0; k < 3; ++k) rig.member->readings.push_back(reading(100));
        const auto run = run_sample_on_member(job, schedule, 6, {9}, rig.handle, true);
        ASSERT_TRUE(run.ok());
        ASSERT_TRUE((*run)[0].meter);
        EXPECT_EQ((*run)[0].meter->joules_micro, 300u);
        EXPECT_EQ((*run)[0].meter->window_us, 30u);
    }
    {
        Rig rig(KernelGrade::statistical);  // a scope that changes in one call: none from then on
        DeclaredCapacity two;
        two.chains_per_call = 2;
        rig.declare(two);
        // The third reading has the first one's scope again, yet the total does not come back,
        // since merging into nothing gives nothing.
        rig.member->readings = {reading(1), reading(1, "the board"), reading(1)};
        const auto run = run_sample_on_member(job, schedule, 6, {9}, rig.handle, true);
        ASSERT_TRUE(run.ok());
        EXPECT_FALSE((*run)[0].meter);
    }
}

// Joules add, while the uncertainty takes the larger of each member on its own: 70 ppm comes from
// the later reading and the window of 5 from the earlier. Scope and class must otherwise agree, or
// there is no merged reading.
TEST(LandscapeSampleRun, MergingReadings) {
    const nlohmann::ordered_json u1 = {{"kind", "board"}, {"energy_uncertainty", {{"relative_ppm", 30}, {"window_us", 5}}}};
    const nlohmann::ordered_json u2 = {{"kind", "board"}, {"energy_uncertainty", {{"relative_ppm", 70}, {"window_us", -4}}}};
    const auto merged = merge_readings(reading(1, {}, u1), reading(2, {}, u2));
    ASSERT_TRUE(merged);
    EXPECT_EQ(merged->joules_micro, 3u);
    EXPECT_EQ(merged->reading_class.dump(),
              R"({"kind":"board","energy_uncertainty":{"relative_ppm":70,"window_us":5}})");
    EXPECT_EQ(merge_readings(reading(1, {}, u1), reading(1))->reading_class, u1);  // only the earlier carries one
    EXPECT_FALSE(merge_readings(reading(1), reading(1, "x")));
    EXPECT_FALSE(merge_readings(reading(1), reading(1, {}, {{"kind", "other"}})));
    EXPECT_FALSE(merge_readings(std::nullopt, reading(1)));
    // The sum stops at the largest 64-bit value; plain unsigned addition would wrap round to 4.
    const auto top = merge_readings(reading(~std::uint64_t{0}), reading(5));
    EXPECT_EQ(top->joules_micro, ~std::uint64_t{0});
}

// Fills the problem by hand, without parsing a program, to reach sizes at both ends: no cells, and
// one cell past the 2^20 that a call is sized by.
TEST(LandscapeSampleRun, ProblemsBuiltDirectly) {
    LandscapeJob job;
    job.program.source = "directly";
    for (std::uint64_t n : {std::uint64_t{0}, (std::uint64_t{1} << 20) + 1}) {
        job.problem = LandscapeProblem{};
        job.problem.variables = n;
        // One more row start than there are rows, all 0, makes every row empty, so the problem has
        // no couplings. With no cells there is still one entry.
        job.problem.row_starts.assign(n + 1, 0);
        job.problem.fields.assign(n, 0);
        if (n > 0) job.problem.fields[0] = 2;
        Rig rig(KernelGrade::statistical);
        const auto run = run_sample_on_member(job, {0.0}, 2, {1}, rig.handle, true);
        ASSERT_TRUE(run.ok()) << run.error();
        // Without cells both restarts share one call; past 2^20 cells each restart needs a call of
        // its own.
        const std::vector<std::size_t> sizes = n == 0 ? std::vector<std::size_t>{2} : std::vector<std::size_t>{1, 1};
        EXPECT_EQ(rig.member->call_sizes, sizes);
        EXPECT_EQ((*run)[0].state.size(), n);
        if (n > 0) { EXPECT_EQ((*run)[0].energy, -2); }  // a quench settles the one field's cell, the rest to 0
    }
}

// Calls the audit helpers without a run, to fix the wording of a demotion, its key in the store
// and the rule that the first reason stays.
TEST(LandscapeAudit, DrawsDemotionsAndCells) {
    const auto job = job_of(kProgram);
    // Same job, seed and kind, yet two different draws: the draw is not a function of its
    // arguments, so no test may count on which chains it picks.
    EXPECT_NE(audit_draw(job, 1, AuditKind::settle), audit_draw(job, 1, AuditKind::settle));
    Rig rig(KernelGrade::bit_exact);
    const std::string first = demote_member(rig.handle, kSettleKernel,
                                            "gave an answer the host's checks refuse (the member reported a fixed "
                                            "point that does not rest)");
    EXPECT_EQ(first,
              "The host's audit found that the member test:liar gave other bits than the reference's, and demoted it "
              "to uncertified: its vop.rodavar.landscape/settle kernel, graded bit-exact, gave an answer the host's "
              "checks refuse (the member reported a fixed point that does not rest).");
    EXPECT_EQ(demote_member(rig.handle, kSampleKernel, "another reason"), first);  // the earlier text stays
    EXPECT_EQ(rig.store.demotions().count("test:liar "), 1u);                     // key, one blank, empty notes
    // The settle kernel was the one named, but the demotion belongs to the whole member, so its
    // bit-exact grade no longer leads to audits.
    EXPECT_FALSE(rig.handle.audited(KernelGrade::bit_exact));


    // A path that cannot be written as a file makes keeping the demotion fail. The demotion must
    // still hold in this process, and the refusal must say that it will not outlast it.
    DemotionStore broken(std::string("/"), [](const std::string&) {});
    auto owned = std::make_unique<TestMember>();
    owned->notes_text = "board 7";
    auto handle = MemberHandle::wrap(std::move(owned), broken, KernelGrade::bit_exact, KernelGrade::bit_exact);
    const auto refusal = demote_member(handle, kSampleKernel, "gave chain 1 of a call of 1 other bits than the reference's");
    EXPECT_TRUE(refusal.ends_with("(the host could not keep this demotion past this process: / names no file to keep "
                                  "demotions in)."))
        << refusal;
    EXPECT_EQ(broken.demotions().count("test:liar board 7"), 1u);

    // The borrow needs a name to stay alive into the next statement; as a temporary it would end
    // here and the second borrow would succeed.
    auto cell = rig.handle.audit_log.borrow();
    EXPECT_THROW(rig.handle.audit_log.borrow(), std::logic_error);
}

}  // namespace
}  // namespace vop::landscape
