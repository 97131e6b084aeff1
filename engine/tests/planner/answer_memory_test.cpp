// The answer's memory of a planned job, worked by hand from the figures of the request, the
// checked job and the plan.
#include "planner/answer_memory.hpp"

#include <gtest/gtest.h>

#include <string>

#include "catalog/catalog.hpp"
#include "planner/planner.hpp"
#include "pulse/plan.hpp"
#include "registry/registry.hpp"
#include "verdict/job_services.hpp"

namespace {

using namespace vop;

constexpr std::uint64_t answer_job_bytes = std::uint64_t{1} << 32;

const std::string measured_bell =
    "OPENQASM 3.0; include \"stdgates.inc\"; qubit[2] q; bit[2] c; h q[0]; cx q[0], q[1]; c = measure q;";
const std::string unmeasured_bell = "OPENQASM 3.0; include \"stdgates.inc\"; qubit[2] q; h q[0]; cx q[0], q[1];";

planner::PlannedJob planned_answer(const Json& request) {
    auto planned = planner::read_plan_request(registry::builtin_registry(), request, answer_job_bytes);
    EXPECT_TRUE(planned) << (planned ? "" : planned.error());
    return planned ? *planned : planner::PlannedJob{};
}

// The canonical length of a plain sentence as a JSON string: its bytes and two quotes.
std::uint64_t quoted_length(const std::string& why) {
    for (char c : why) EXPECT_TRUE(c >= 0x20 && c < 0x7f && c != '"' && c != '\\') << why;
    return why.size() + 2;
}

TEST(AnswerMemory, CountsJobWorkedByHand) {
    // Bell, 1000 shots, 2 bits. The state vector may give all 4 outcomes: M = 4, and
    // ceil(4 (1 + log10 250)) = 14, so 14 + 4 * (2 + 4) + 144. The stabilizer state has one
    // h, so at most 2 outcomes: M = 2, ceil(2 (1 + log10 500)) = 8, so 8 + 2 * 6 + 144.
    const struct {
        const char* method;
        std::uint64_t counts;
    } cases[] = {{"statevector", 182}, {"stabilizer", 164}};
    for (const auto& c : cases) {
        const Json request{{"qasm", measured_bell}, {"shots", 1000}, {"method", c.method}};
        const planner::PlannedJob planned = planned_answer(request);
        EXPECT_EQ(planned.kind, planner::PlannedKind::WithAnswerMemory);
        EXPECT_EQ(planned.plan.method, c.method);
        EXPECT_EQ(planned.answer.counts, c.counts) << c.method;
        EXPECT_EQ(planned.answer.verdict, 0u);
        EXPECT_EQ(planned.answer.diagnostics, 0u);
        EXPECT_EQ(planned.answer.reserved, 0u);
        // 16384, twice the why, and "1000".
        const std::uint64_t first = 16384 + 2 * quoted_length(planned.plan.why) + 4;
        EXPECT_EQ(planned.answer.document, first + first / 16) << c.method;
        EXPECT_EQ(planned.answer.total(), planned.answer.counts + planned.answer.document);
    }
}

TEST(AnswerMemory, ObservablesWorkedByHand) {
    const Json request{{"qasm", unmeasured_bell}, {"method", "statevector"}, {"seed", 7},
                       {"observables", {"Z0 Z1", "X0"}}};
    const planner::PlannedJob planned = planned_answer(request);
    EXPECT_EQ(planned.answer.counts, 0u);  // no shots
    EXPECT_EQ(planned.answer.verdict, 0u);
    // 16384, twice the why, "7", then 1026 and 6 a factor for each observable.
    const std::uint64_t first = 16384 + 2 * quoted_length(planned.plan.why) + 1 + (1026 + 12) + (1026 + 6);
    EXPECT_EQ(planned.answer.document, first + first / 16);
}

TEST(AnswerMemory, IntentsWorkedByHand) {
    verdict::install_job_services();  // the intents are read as the desktop reads them
    const char* first_intent = R"({"distribution":{"00":0.5,"11":0.5}})";
    const char* second_intent = R"({"distribution":{"00":1}})";
    Json request{{"qasm", measured_bell}, {"method", "statevector"}, {"shots", 100}};
    request["intent"] = Json::array({Json::parse(first_intent), Json::parse(second_intent)});
    const planner::PlannedJob planned = planned_answer(request);
    auto checked = run::check_job_once(request, run::builtin_job_services(), true);
    ASSERT_TRUE(checked) << checked.error();

    // M = min(4, 100) = 4: ceil(4 (1 + log10 25)) = 10, so 10 + 4 * 6 + 144.
    EXPECT_EQ(planned.answer.counts, 178u);
    // Each intent 256 * 2 bits + twice its canonical text + 24576.
    const std::uint64_t v1 = 512 + 2 * std::string(first_intent).size() + 24576;
    const std::uint64_t v2 = 512 + 2 * std::string(second_intent).size() + 24576;
    ASSERT_EQ(v1, 25160u);
    ASSERT_EQ(v2, 25138u);
    const std::uint64_t verdict = 2 * v1 + checked->job.verdict_memory + 16384 + v1 + v2;
    EXPECT_EQ(planned.answer.verdict, verdict);
    const std::uint64_t first = 16384 + 2 * quoted_length(planned.plan.why) + 3;  // "100"
    EXPECT_EQ(planned.answer.document, first + (first + verdict) / 16);

    // "verdict": true without an intent still prices the check, with no intent figures.
    Json asked{{"qasm", measured_bell}, {"method", "statevector"}, {"verdict", true}};
    const planner::PlannedJob bare = planned_answer(asked);
    auto bare_checked = run::check_job_once(asked, run::builtin_job_services(), true);
    ASSERT_TRUE(bare_checked) << bare_checked.error();
    EXPECT_EQ(bare.answer.verdict, bare_checked->job.verdict_memory + 16384);
}

// The built-in pulse method reads its own program and gives its five figures as they are.
TEST(AnswerMemory, PulseJobsCarryTheirOwnFigures) {
    const Json request{{"qasm",
                        "OPENQASM 3.0;\ncal { port d0; frame f0 = newframe(d0, 5.0e9, 0); }\n"
                        "defcal x $0 { play(f0, constant(1, 20dt)); }\nx $0;\n"},
                       {"method", "pulse"}};
    const planner::PlannedJob planned = planned_answer(request);
    auto own = pulse::plan_pulse_job(request, answer_job_bytes);
    ASSERT_TRUE(own) << own.error();
    EXPECT_EQ(planned.kind, planner::PlannedKind::WithAnswerMemory);
    EXPECT_EQ(planned.plan.method, "pulse");
    const planner::AnswerMemory expected{own->estimate[0], own->estimate[1], own->estimate[2], own->estimate[3],
                                         own->estimate[4]};
    EXPECT_EQ(planned.answer, expected);
    EXPECT_GT(planned.answer.total(), 0u);
}

TEST(AnswerMemory, SaturatesAndBoundsOutcomes) {
    // A 64-bit figure never wraps: the total of figures near the top stays at the top.
    planner::AnswerMemory huge{~std::uint64_t{0} - 1, 5, 0, 0, 7};
    EXPECT_EQ(huge.total(), ~std::uint64_t{0});
}

}  // namespace
