// The reference energy price with its sentences, count phrases, and the member listings and
// label of each kind of handle.
#include <gtest/gtest.h>

#include "json/json_write.hpp"
#include "landscape/member/listing.hpp"
#include "landscape/report/price.hpp"
#include "landscape_support.hpp"

namespace vop::landscape {
namespace {

TEST(LandscapePrice, SamplingRun) {
    const auto j = priced_joules(1000, true, 10);
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"kind", "class", "describes", "line", "rate_pj_per_accumulate",
                                              "rate_source", "pj", "published_add", "left_out"}));
    EXPECT_DOUBLE_EQ(j["pj"].get<double>(), 410);
    EXPECT_DOUBLE_EQ(j["published_add"]["pj"].get<double>(), 30);
    EXPECT_DOUBLE_EQ(j["left_out"]["pj"].get<double>(), 310000);
    EXPECT_EQ(j["left_out"]["clocks_at_least"], 10);
    EXPECT_EQ(j["rate_pj_per_accumulate"], 0.41);
    EXPECT_EQ(j["rate_source"].get<std::string>().size(), 232u);
    EXPECT_TRUE(j["published_add"]["line"].get<std::string>().ends_with("and it has no term for sampling."));
    EXPECT_EQ(j["line"], "Priced, not read from a meter: 1,000 accumulates × about 0.41 pJ = about 410 pJ.");
    EXPECT_EQ(j["left_out"]["line"],
              "Small jobs price low. These rates count only the work: that board also draws about 3.1 W at every "
              "clock. This run's 10 sweeps need at least 10 clocks, which is about 310 nJ of board power that the "
              "line above leaves out.");
    EXPECT_EQ(j["left_out"]["board_hz"].dump(), "100000000.0");
}

TEST(LandscapePrice, DeterministicRuns) {
    const auto one = priced_joules(1, false, 1);
    EXPECT_EQ(one["line"], "Priced, not read from a meter: 1 accumulate × about 0.16 pJ = about 0.16 pJ.");
    EXPECT_EQ(one["rate_source"].get<std::string>().size(), 207u);
    EXPECT_TRUE(one["published_add"]["line"].get<std::string>().ends_with("not a model of any processor."));
    const auto none = priced_joules(0, false, 0);
    EXPECT_EQ(none["pj"], 0.0);
    EXPECT_TRUE(none["line"].get<std::string>().starts_with("Priced, not read from a meter: 0 accumulates ×"));
    EXPECT_EQ(count_phrase(0, "sweep"), "0 sweeps");
    EXPECT_EQ(count_phrase(3, "random start"), "3 random starts");
    EXPECT_EQ(count_phrase(1234567, "accumulate"), "1,234,567 accumulates");
}

// 15,360 accumulates at 0.41 pJ is the double 6297.599999999999: a report hashed over its text
// must write those shortest digits, not the 6297.5999999999995 of the reference conversion.
TEST(LandscapePrice, WrittenInShortestDigits) {
    const auto j = priced_joules(15360, true, 80);
    EXPECT_EQ(j["pj"].get<double>(), 15360 * 0.41);
    EXPECT_NE(compact_json_text(j).find(R"("pj":6297.599999999999,)"), std::string::npos);
}

TEST(LandscapeListing, CpuReference) {
    auto handle = MemberHandle::cpu_reference();
    EXPECT_EQ(describe_capacity(handle), handle.member->description());
    EXPECT_EQ(kernel_entry_json(handle, kSettleKernel).dump(),
              R"({"id":"cpu:reference","class":"cpu","kernel":"vop.rodavar.landscape/settle","parity":"reference"})");
    EXPECT_EQ(member_entry_json(handle, {kSampleKernel, kSettleKernel, kSampleKernel}).dump(),
              R"({"id":"cpu:reference","class":"cpu","kernels":[{"kernel":"vop.rodavar.landscape/sample","parity":"reference"},{"kernel":"vop.rodavar.landscape/settle","parity":"reference"}]})");
}

TEST(LandscapeListing, LabelsOfOtherMembers) {
    DemotionStore store(std::nullopt, [](const std::string&) {});
    const auto handle_of = [&](KernelGrade settle, KernelGrade sample, const DeclaredCapacity& c) {
        auto member = std::make_unique<testing::TestMember>();
        member->declared = c;
        return MemberHandle::wrap(std::move(member), store, settle, sample);
    };
    const std::string d = "A member that lies for the tests.";
    DeclaredCapacity small;
    small.cells = 1024;
    small.at_zero.field = 64;
    auto declared = handle_of(KernelGrade::bit_exact, KernelGrade::bit_exact, small);
    EXPECT_EQ(describe_capacity(declared),
              d + " It declares a capacity, and the host runs it on no job past it: at most 1,024 cells; at "
                  "temperature 0, fields to ±64.");
    EXPECT_EQ(kernel_entry_json(declared, kSampleKernel)["capacity"].dump(), R"({"cells":1024,"at_zero":{"field":64}})");
    DeclaredCapacity chains;
    chains.chains_per_call = 2048;
    auto chained = handle_of(KernelGrade::bit_exact, KernelGrade::bit_exact, chains);
    EXPECT_EQ(describe_capacity(chained),
              d + " It takes at most 2,048 chains a call, and the host splits a job into calls of that many.");
    chained.certified = true;
    EXPECT_EQ(describe_capacity(chained), d + " It takes at most 2,048 chains a call: the host splits a job, as "
                                              "certification split every vector, into calls of that many.");
    DeclaredCapacity all;
    all.couplings = 5;
    all.above_zero.cost = 3;
    all.table_entries = 100;
    all.uncertain_span = 9;
    all.sweeps = 1000000;
    auto full = handle_of(KernelGrade::bit_exact, KernelGrade::bit_exact, all);
    full.certified = true;
    EXPECT_EQ(describe_capacity(full),
              d + " Its parity holds within the capacity it declares, and the host runs it on no job past it: at most "
                  "5 couplings; above temperature 0, a cost to 3, 100 entries of cut points a sweep, uncertain fields "
                  "within a span of 9 at a temperature; at most 1,000,000 sweeps a run.");
    auto statistical = handle_of(KernelGrade::bit_exact, KernelGrade::statistical, {});
    EXPECT_TRUE(describe_capacity(statistical).starts_with(d + " Its sampling kernel is graded statistical: "));
    EXPECT_EQ(kernel_parity(statistical, "another/kernel"), "statistical");  // other names read the sample grade
    *statistical.demotion.borrow() = std::string("its x kernel, graded bit-exact, lied");
    EXPECT_EQ(describe_capacity(statistical), d + " The host demoted it to uncertified: its x kernel, graded bit-exact, lied.");
    EXPECT_EQ(member_entry_json(statistical, {kSettleKernel, kSampleKernel}).dump(),
              R"({"id":"test:liar","class":"test","kernels":[{"kernel":"vop.rodavar.landscape/settle","parity":"uncertified"},{"kernel":"vop.rodavar.landscape/sample","parity":"uncertified"}],"demoted":"its x kernel, graded bit-exact, lied"})");
}

}  // namespace
}  // namespace vop::landscape
