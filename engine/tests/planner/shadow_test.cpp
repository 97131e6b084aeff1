// Shadow route planning: the shadow request, the budget, and which method qualifies, on
// registries of methods whose plans a test sets.
#include "planner/shadow.hpp"

#include <memory>

#include <gtest/gtest.h>

#include "catalog/catalog.hpp"

namespace shadow_tests {

using namespace vop;
using planner::plan_shadow;
using planner::shadow_request;

// A method with a name of the catalogue's (so its rate applies) and a plan a test sets.
class FixedPlanMethod final : public run::RunMethod {
public:
    // Takes work before memory, both plain integers, so swapped arguments would compile unnoticed.
    // A refusal makes plan fail with that text, and leaving it out makes planning succeed.
    FixedPlanMethod(std::string name, std::string cls, std::uint64_t work, std::uint64_t memory,
                    std::optional<std::string> refusal = std::nullopt)
        : name_(std::move(name)), class_(std::move(cls)), work_(work), memory_(memory), refusal_(std::move(refusal)) {}
    std::string name() const override { return name_; }
    std::string version() const override { return "1"; }
    std::vector<std::string> accuracy_classes() const override { return {class_}; }
    Json descriptor() const override { return Json::object(); }
    Json describe(std::uint64_t) const override { return Json::object(); }
    bool models_noise() const override { return false; }
    // The name alone decides this, so a test gets a method that reads its own program by calling
    // it "pulse".
    bool reads_own_program() const override { return name_ == "pulse"; }
    // All these methods share one rank, so the choice between them must come from class, time and
    // memory.
    std::optional<std::uint32_t> auto_rank(run::JobKind) const override { return 1; }
    noise::ChannelModel channel_model(const noise::NoiseChannel&) const override { return {true, ""}; }
    Result<run::Plan> plan(const run::RunInput&) const override {
        // The refusal becomes the "why" of this method's entry in the answer's "tried" list, as
        // with "mps: no".
        if (refusal_) return fail(*refusal_);
        // new_plan takes memory before work, the reverse of this class's constructor.
        return run::new_plan(name_, "fixed", memory_, work_, 2);
    }
    // This and run both fail, so a shadow plan that succeeds has used neither of them.
    run::PlanSourceAnswer plan_source(const run::RunInput&) const override { return fail("no"); }
    Status run(const run::RunInput&, const run::Plan&, Json&) const override { return fail("no"); }

private:
    std::string name_, class_;
    std::uint64_t work_, memory_;
    std::optional<std::string> refusal_;
};

// Owns the methods and the registry that points at them. An entry holds a plain pointer, so this
// object must live as long as its registry is in use.
struct ShapedRegistry {
    registry::Registry registry;
    // Each method has its own heap allocation, so the pointers in the registry stay valid when
    // this vector grows.
    std::vector<std::unique_ptr<FixedPlanMethod>> held;
    // Returns itself so that calls can be chained. The order of the calls is also the order of the
    // entries in "tried", which the text comparisons depend on.
    ShapedRegistry& add(FixedPlanMethod method) {
        held.push_back(std::make_unique<FixedPlanMethod>(std::move(method)));
        registry::Component entry;
        entry.name = held.back()->name();
        entry.method = held.back().get();
        registry.methods.push_back(entry);
        return *this;
    }
};

const char* kBellProgram =
    "OPENQASM 3.0; include \"stdgates.inc\"; qubit[2] q; bit[2] c; h q[0]; cx q[0], q[1]; c = measure q;";

// A null seed leaves the key out of the request altogether, which is how the tests ask for a job
// without a seed.
Json bell_with_seed(Json seed) {
    Json request{{"qasm", kBellProgram}, {"shots", 100}};
    if (!seed.is_null()) request["seed"] = std::move(seed);
    return request;
}

// The shadow's seed is the job's seed plus 2 to the power 32: 5 gives 4294967301. A missing,
// negative or fractional seed counts as 1 and gives 4294967297. The sum wraps at 2 to the power
// 53, so 9007199254740991, one below that, gives 4294967295.
TEST(ShadowRequest, Seeds) {
    const struct {
        Json seed;
        std::uint64_t shadow;
    } cases[] = {{5, 4294967301ULL},
                 {nullptr, 4294967297ULL},
                 {-3, 4294967297ULL},
                 {2.5, 4294967297ULL},
                 {9007199254740991ULL, 4294967295ULL}};
    for (const auto& c : cases) {
        const Json request = bell_with_seed(c.seed);
        EXPECT_EQ(planner::shadow_seed(request), c.shadow) << c.seed;
        auto shadow = shadow_request(request);
        // A negative or fractional seed does not read as a provider job at all.
        const bool reads = c.seed.is_null() || c.seed.is_number_unsigned() ||
                           (c.seed.is_number_integer() && c.seed.get<std::int64_t>() >= 0);
        ASSERT_EQ(shadow.has_value(), reads) << c.seed;
        // For the unreadable seeds the missing result is the expected outcome, and there is no
        // request left to look into.
        if (!shadow) continue;
        EXPECT_EQ((*shadow)["seed"].get<std::uint64_t>(), c.shadow) << c.seed;
        EXPECT_EQ((*shadow)["shots"], 100);
    }
    // A job that asks for observables has no counts to compare, so it gets no shadow request.
    EXPECT_FALSE(shadow_request(Json{{"qasm", kBellProgram}, {"observables", Json::array({"ZZ"})}}));
}

// The work figures are chosen so that speed and class disagree. The statevector's 5000000000 units
// come to 5 s, far more than the 1000 units of trajectories, and it still wins by its class.
TEST(ShadowPlan, DefaultBudgetAndChoiceByClass) {
    ShapedRegistry shaped;
    shaped.add({"pulse", "bounded", 0, 1})  // reads its own program: never a shadow
        .add({"trajectories", "estimate", 1000, 64})
        .add({"statevector", "exact", 5000000000ULL, 64});
    // With both budget figures left out, the default of 300 s applies.
    const Json answer = plan_shadow(shaped.registry, bell_with_seed(5), 1024, std::nullopt, std::nullopt);
    EXPECT_EQ(answer["route"], "method:statevector");  // exact ranks before estimate, whatever the time
    EXPECT_EQ(answer["class"], "exact");
    // Comparing the value alone would also accept an integer 300, so the number's type is checked
    // separately.
    EXPECT_TRUE(answer["budget_seconds"].is_number_float());
    EXPECT_EQ(answer["budget_seconds"].get<double>(), 300.0);
    // The shadow's request keeps the program and shots, replaces the seed and adds the chosen
    // method at the end.
    EXPECT_EQ(answer["request"].dump(),
              std::string(R"({"qasm":)") + Json(kBellProgram).dump() +
                  R"(,"shots":100,"seed":4294967301,"method":"statevector"})");
    EXPECT_EQ(answer["price"]["time"]["seconds"], 5.0);
    std::vector<std::string> keys;
    for (auto it = answer.begin(); it != answer.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"route", "class", "request", "budget_seconds", "price"}));
}

TEST(ShadowPlan, SameClassTheFaster) {
    ShapedRegistry shaped;
    // Both are exact, so time decides. The statevector needs 2 s, and the faster method is added
    // second to show that the order of adding does not win.
    shaped.add({"statevector", "exact", 2000000000ULL, 64}).add({"density_matrix", "exact", 1000, 64});
    EXPECT_EQ(plan_shadow(shaped.registry, bell_with_seed(nullptr), 1024, std::nullopt, std::nullopt)["route"],
              "method:density_matrix");
}

TEST(ShadowPlan, BudgetLeftByTheProvider) {
    ShapedRegistry shaped;
    shaped.add({"statevector", "exact", 0, 64}).add({"exact", "bit-exact", 1, 64});
    // The provider's 90 s exceed the 60 s there are, and the budget stops at 0 instead of going
    // negative. The statevector with no work takes 0 s and still fits, since equality is allowed.
    const Json zero = plan_shadow(shaped.registry, bell_with_seed(nullptr), 1024, 60.0, 90.0);
    EXPECT_EQ(zero["route"], "method:statevector");
    EXPECT_EQ(zero["budget_seconds"].get<double>(), 0.0);
    // Without a figure for the provider the whole 60 s remain. With 20 s used, 40 s are left.
    EXPECT_EQ(planner::shadow_budget(60.0, std::nullopt), 60.0);
    EXPECT_EQ(planner::shadow_budget(60.0, 20.0), 40.0);

    ShapedRegistry slow;
    // One unit of work on this method is 0.000000005 s, tiny but more than 0, so it is over the
    // budget. The sentence must print it in plain decimals, without an exponent.
    slow.add({"exact", "bit-exact", 1, 64});
    const Json none = plan_shadow(slow.registry, bell_with_seed(nullptr), 1024, 60.0, 90.0);
    EXPECT_EQ(none.dump(),
              R"({"route":null,"code":"budget","why":"a classical method could reach these counts, but not in the 0 s )"
              R"(the contract leaves a shadow","tried":[{"route":"method:exact","code":"budget","why":"about 0.000000005 s, )"
              R"(and the contract leaves a shadow 0 s"}]})");
}

TEST(ShadowPlan, NoTimeMemoryAndRefusals) {
    ShapedRegistry network;
    // This method has a plan but no known time, whatever its work. It cannot be held to a budget,
    // so it is counted under "budget" and not under "none".
    network.add({"tensor_network", "exact", 10, 64});
    const Json timeless = plan_shadow(network.registry, bell_with_seed(nullptr), 1024, std::nullopt, std::nullopt);
    EXPECT_EQ(timeless["code"], "budget");
    EXPECT_EQ(timeless["why"], "a classical method could reach these counts, but not in the 300 s the contract leaves a shadow");
    EXPECT_EQ(timeless["tried"][0]["why"], "its time is not known");

    ShapedRegistry large;
    // 1025 bytes is one more than the 1024 a job may take, so the limit is tested right at its
    // edge. The registry with exactly 1024 bytes then shows that equality fits.
    large.add({"statevector", "exact", 10, 2048}).add({"mps", "heuristic", 10, 1025});
    const Json memory = plan_shadow(large.registry, bell_with_seed(nullptr), 1024, std::nullopt, std::nullopt);
    EXPECT_EQ(memory.dump(),
              R"({"route":null,"code":"memory","why":"a classical method could reach these counts, but not in a job's memory here",)"
              R"("tried":[{"route":"method:statevector","code":"memory","why":"it takes 2048 bytes, and a job here takes at most 1024"},)"
              R"({"route":"method:mps","code":"memory","why":"it takes 1025 bytes, and a job here takes at most 1024"}]})");
    ShapedRegistry fits;
    fits.add({"statevector", "exact", 10, 1024});
    EXPECT_EQ(plan_shadow(fits.registry, bell_with_seed(nullptr), 1024, std::nullopt, std::nullopt)["route"],
              "method:statevector");

    ShapedRegistry mixed;
    // Three methods fail for three reasons: memory, time and a refusal. The answer as a whole says
    // "budget", although the memory failure comes first, and "tried" still gives each method its
    // own code.
    mixed.add({"statevector", "exact", 10, 4096}).add({"exact", "bit-exact", 2000000000000ULL, 64})
        .add({"mps", "heuristic", 1, 1, std::string("mps: no")});
    const Json budget_wins = plan_shadow(mixed.registry, bell_with_seed(nullptr), 1024, std::nullopt, std::nullopt);
    EXPECT_EQ(budget_wins["code"], "budget");
    EXPECT_EQ(budget_wins["tried"][2].dump(), R"({"route":"method:mps","code":"none","why":"mps: no"})");

    ShapedRegistry refusing;
    refusing.add({"statevector", "exact", 1, 1, std::string("no")});
    EXPECT_EQ(plan_shadow(refusing.registry, bell_with_seed(nullptr), 1024, std::nullopt, std::nullopt)["why"],
              "no classical method here takes this program");
    // An empty registry has the same code, "none", as one whose methods all refuse.
    ShapedRegistry empty;
    EXPECT_EQ(plan_shadow(empty.registry, bell_with_seed(nullptr), 1024, std::nullopt, std::nullopt)["code"], "none");
}

TEST(ShadowPlan, RequestsThatAreNoProviderJob) {
    ShapedRegistry shaped;
    // This method would fit easily, so the answer can only come from the request. Nothing was
    // tried, and the answer has no "tried" key.
    shaped.add({"statevector", "exact", 1, 1});
    Json observables = bell_with_seed(nullptr);
    observables["observables"] = Json::array({"ZZ"});
    EXPECT_EQ(plan_shadow(shaped.registry, observables, 1024, std::nullopt, std::nullopt).dump(),
              R"({"route":null,"code":"none","why":"the job does not read as a provider job"})");
}

}  // namespace shadow_tests
