// plan_with_method against a method a test shapes: the order of its checks and their codes.
#include "planner/method_routes.hpp"

#include <gtest/gtest.h>

#include "catalog/catalog.hpp"

namespace {

using namespace vop;
using vop::planner::plan_with_method;

// A method whose answers the test sets; it counts how often it is asked to plan.
class ShapedMethod final : public run::RunMethod {
public:
    bool noise = true;
    // The method name written into the plan. Setting it to something other than name() makes the
    // planner refuse the plan with J064.
    std::string planned_for = "shaped";
    // When set, plan fails with exactly these words; when empty, it succeeds.
    std::optional<std::string> refusal;
    std::vector<std::string> unmodelled;  // channel names it cannot model
    // Mutable because plan is const in the interface, yet the count has to change on each call.
    mutable int plans = 0;

    std::string name() const override { return "shaped"; }
    std::string version() const override { return "1"; }
    std::vector<std::string> accuracy_classes() const override { return {"estimate"}; }
    Json descriptor() const override { return Json::object(); }
    Json describe(std::uint64_t) const override { return Json::object(); }
    bool models_noise() const override { return noise; }
    bool reads_own_program() const override { return false; }
    std::optional<std::uint32_t> auto_rank(run::JobKind) const override { return std::nullopt; }
    // The first value says whether the channel can be modelled, the second gives the words. For a
    // false answer the planner reports those words with [J061] added.
    noise::ChannelModel channel_model(const noise::NoiseChannel& channel) const override {
        for (const std::string& name : unmodelled) {
            if (channel.name() == name) return {false, "shaped cannot take " + name};
        }
        return {true, "somehow"};
    }
    Result<run::Plan> plan(const run::RunInput&) const override {
        // Counted before the refusal is looked at, so a refused call counts too. That lets the
        // tests tell a refusal by the planner from one by the method.
        ++plans;
        if (refusal) return fail(*refusal);
        return run::new_plan(planned_for, "shaped", 10, 1, 2);
    }
    run::PlanSourceAnswer plan_source(const run::RunInput&) const override { return fail("no"); }
    Status run(const run::RunInput&, const run::Plan&, Json&) const override { return fail("no"); }
};

const char* bell = "OPENQASM 3.0; include \"stdgates.inc\"; qubit[2] q; bit[2] c; h q[0]; cx q[0], q[1]; c = measure q;";

// The job as the planner reads it, and the input that points at it.
struct ReadJob {
    run::CircuitJob job;
    // Holds a pointer to the job beside it, so a ReadJob has to stay in place while its input is
    // in use. The tests keep each one as a local and pass it by reference.
    run::RunInput input;

    explicit ReadJob(const Json& noise) {
        Json request{{"qasm", bell}, {"shots", 10}};
        // A null leaves the noise key out of the request altogether, which differs from a noise
        // model whose channels are all zero.
        if (!noise.is_null()) request["noise"] = noise;
        auto checked = run::check_job_request(request, run::builtin_job_services(), false);
        EXPECT_TRUE(checked) << (checked ? "" : checked.error());
        // A constructor cannot use ASSERT, so a failed check is recorded above and the job simply
        // stays default-constructed.
        if (checked) job = std::move(checked).value();
        input.noise_channel_uses = job.noise_channel_uses;
        input.registry = &registry::builtin_registry();
        input.memory = std::uint64_t{1} << 30;
        input.job = &job;
    }
};

// If the plan unexpectedly succeeds, the failure is recorded and an empty string returned, so
// error() is not read from a successful result.
std::string refusal(const ShapedMethod& method, const run::RunInput& input) {
    auto plan = plan_with_method(method, input);
    EXPECT_FALSE(plan);
    return plan ? std::string() : plan.error();
}

TEST(PlanWithMethod, ChecksInOrder) {
    const ReadJob noisy(Json{{"dephasing", 0.1}, {"readout", 0.2}});
    const ReadJob quiet(nullptr);

    ShapedMethod method;
    // No job is set here. That check comes first of all, and the plan count of 0 tested below
    // covers this call too.
    run::RunInput unread;
    EXPECT_EQ(refusal(method, unread), "internal: this method reads its own program, and the job was not read");

    // Noise a method does not model is refused before the method is asked.
    method.noise = false;
    // Both the noise check and the method would now refuse the noisy job; the J061 text and the
    // count of 0 show which one comes first.
    method.refusal = "the method's own refusal";
    EXPECT_EQ(refusal(method, noisy.input), "shaped does not model noise [J061]");
    EXPECT_EQ(method.plans, 0);
    // A quiet job passes even though the method models no noise. The method's own words come back
    // with no code added.
    EXPECT_EQ(refusal(method, quiet.input), "the method's own refusal");
    EXPECT_EQ(method.plans, 1);

    method.noise = true;
    // Words that already carry a code come back unchanged as well.
    method.refusal = "its own words [J003]";
    EXPECT_EQ(refusal(method, noisy.input), "its own words [J003]");
    method.refusal.reset();

    // Two faults at once: the wrong plan name is reported, so that check comes before the one on
    // the channels.
    method.planned_for = "other";
    method.unmodelled = {"dephasing"};
    EXPECT_EQ(refusal(method, noisy.input), "the method shaped planned the job for another method, other [J064]");

    // The channels in registry order: dephasing before readout.
    method.planned_for = "shaped";
    // The method lists readout first, yet dephasing is reported, so the order follows the channels
    // and not the method's list.
    method.unmodelled = {"readout", "dephasing"};
    EXPECT_EQ(refusal(method, noisy.input), "shaped cannot take dephasing [J061]");
    method.unmodelled = {"readout"};
    EXPECT_EQ(refusal(method, noisy.input), "shaped cannot take readout [J061]");

    method.unmodelled.clear();
    auto plan = plan_with_method(method, noisy.input);
    ASSERT_TRUE(plan) << plan.error();
    EXPECT_EQ(plan->method, "shaped");
    EXPECT_TRUE(plan_with_method(method, quiet.input));
}

TEST(PlanWithMethod, BuiltInMethodsAndNoise) {
    const ReadJob noisy(Json{{"depolarizing_1q", 0.3}});
    const ReadJob damped(Json{{"amplitude_damping", 0.1}});
    // A noise model whose every channel is off is still a noise model.
    const ReadJob off(Json{{"depolarizing_1q", 0}});
    struct Case {
        const char* method;
        // A reference, not a copy, because input.job points into the original ReadJob.
        const ReadJob& job;
        const char* message;  // empty: planned
    } cases[] = {
        {"statevector", noisy, "statevector does not model noise [J061]"},
        {"exact", noisy, "exact does not model noise [J061]"},
        {"mps", noisy, "mps does not model noise [J061]"},
        {"statevector", off, "statevector does not model noise [J061]"},
        {"density_matrix", noisy, ""},
        {"density_matrix", damped, ""},
        {"stabilizer", noisy, ""},
        {"stabilizer", damped,
         "stabilizer models Pauli noise (depolarizing, dephasing, readout), not amplitude damping [J061]"},
    };
    for (const Case& c : cases) {
        auto plan = plan_with_method(*run::find_circuit_method(c.method), c.job.input);
        if (*c.message == '\0') {
            EXPECT_TRUE(plan) << c.method << ": " << (plan ? "" : plan.error());
        } else {
            EXPECT_FALSE(plan) << c.method;
            // The error is read only when there is one, so a plan that should have been refused
            // fails the line above without touching error().
            if (!plan) {
                EXPECT_EQ(plan.error(), c.message);
            }
        }
    }
}

TEST(PlanMemory, TheMemoryRowsWords) {
    EXPECT_EQ(planner::memory_why(3355443200u, std::uint64_t{1} << 30),
              "it takes 3355443200 bytes, and a job here takes at most 1073741824");
    // 2^53 - 1 is the largest figure here still written digit for digit as an integer.
    EXPECT_EQ(planner::memory_why((std::uint64_t{1} << 53) - 1, 17179869184u),
              "it takes 9007199254740991 bytes, and a job here takes at most 17179869184");
    // From 2^53 the memory is the nearest double, as JSON writes it.
    EXPECT_EQ(planner::memory_why(std::uint64_t{1} << 53, 0),
              "it takes " + Json(9007199254740992.0).dump() + " bytes, and a job here takes at most 0");

    const run::Plan plan = run::new_plan("exact", "why", 1000, 1, 2);
    // The limit is inclusive: a plan of 1000 bytes fits in 1000 and is refused at 999. The refusal
    // puts the plan's method name before the words of memory_why.
    EXPECT_TRUE(planner::check_plan_memory(plan, 1000));
    EXPECT_EQ(planner::check_plan_memory(plan, 999).error(), "exact: it takes 1000 bytes, and a job here takes at most 999");
}

}  // namespace
