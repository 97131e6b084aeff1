// Local route records: the class each method states, the price a plan gives, the money text
// and the refusal lines.
#include <stdexcept>

#include <gtest/gtest.h>

#include "catalog/catalog.hpp"
#include "planner/method_routes.hpp"

namespace method_route_tests {

using namespace vop;
using planner::method_class;
using planner::method_route;

// A registered method whose class list a test sets.
class ClassListMethod final : public run::RunMethod {
public:
    // Public, so GeneralRuleOverAList can reuse one object and swap the list between cases;
    // accuracy_classes hands back a copy of whatever it holds at that moment.
    std::vector<std::string> classes;
    std::string name() const override { return "listed"; }
    std::string version() const override { return "1"; }
    std::vector<std::string> accuracy_classes() const override { return classes; }
    Json descriptor() const override { return Json::object(); }
    Json describe(std::uint64_t) const override { return Json::object(); }
    bool models_noise() const override { return false; }
    bool reads_own_program() const override { return false; }
    std::optional<std::uint32_t> auto_rank(run::JobKind) const override { return std::nullopt; }
    noise::ChannelModel channel_model(const noise::NoiseChannel&) const override { return {true, ""}; }
    Result<run::Plan> plan(const run::RunInput&) const override { return fail("no"); }
    run::PlanSourceAnswer plan_source(const run::RunInput&) const override { return fail("no"); }
    Status run(const run::RunInput&, const run::Plan&, Json&) const override { return fail("no"); }
};

// Throws on an unknown name instead of returning null, so a misspelt or removed built-in ends the
// test with its name in the message. The reference is to the registry's own entry, not a copy.
const registry::Component& builtin(const char* name) {
    const registry::Component* entry =
        registry::find_component(registry::builtin_registry(), registry::ComponentKind::Method, name);
    if (entry == nullptr) throw std::logic_error(std::string("no built-in ") + name);
    return *entry;
}

// Looks the method up by name and passes the rest straight to method_class. A null checked stands
// for a job that was not read, a null plan for a job not yet planned.
std::string class_of(const char* name, const run::CircuitJob* checked, const run::Plan* plan = nullptr,
                     bool on_target = false) {
    return method_class(*builtin(name).method, checked, plan, on_target);
}

TEST(MethodClass, BuiltInMethods) {
    const run::CircuitJob quiet;
    // The job is passed in each case because some classes depend on it: stabilizer and
    // stabilizer_rank are exact here for a quiet job, but the next test gets estimate from both
    // when the job is null.
    const struct {
        const char* method;
        const char* stated;
    } cases[] = {{"exact", "bit-exact"},          {"statevector", "exact"},      {"tensor_network", "exact"},
                 {"density_matrix", "exact"},     {"statevector_single", "single"}, {"cutrank_single", "single"},
                 {"pauli", "bounded"},            {"trajectories", "estimate"}, {"mps", "heuristic"},
                 {"stabilizer", "exact"},         {"stabilizer_rank", "exact"}, {"cutrank", "exact"}};
    for (const auto& c : cases) EXPECT_EQ(class_of(c.method, &quiet), c.stated) << c.method;
}

TEST(MethodClass, RulesOfTheirOwn) {
    run::CircuitJob job;
    // With no job to look at, exactness cannot be claimed, so the weaker class is stated. Running
    // on a target gives the same answer even for a quiet job.
    EXPECT_EQ(class_of("stabilizer", nullptr), "estimate");
    EXPECT_EQ(class_of("stabilizer", &job, nullptr, true), "estimate");
    // The model is default-constructed and no channel is set on it here; its presence alone moves
    // stabilizer from exact to estimate.
    job.noise.emplace();
    EXPECT_EQ(class_of("stabilizer", &job), "estimate");

    run::CircuitJob options;
    EXPECT_EQ(class_of("stabilizer_rank", nullptr), "estimate");
    options.options = Json{{"terms", 64}};
    EXPECT_EQ(class_of("stabilizer_rank", &options), "estimate");
    options.options = Json{{"epsilon", 0.1}};
    EXPECT_EQ(class_of("stabilizer_rank", &options), "estimate");
    // A null value counts as an option not given, so only a real terms or epsilon value lowers the
    // class to estimate.
    options.options = Json{{"terms", nullptr}};
    EXPECT_EQ(class_of("stabilizer_rank", &options), "exact");
    // Options that are not an object hold no terms or epsilon either, and must be taken without an
    // error.
    options.options = Json::array();
    EXPECT_EQ(class_of("stabilizer_rank", &options), "exact");

    // The two plans differ only in their reason text, with the same figures 1, 1 and 2. The class
    // of cutrank therefore follows the wording of the plan, and rewording that text in the planner
    // can change the class stated.
    run::Plan single = run::new_plan("cutrank", "cut-rank run in single precision", 1, 1, 2);
    run::Plan full = run::new_plan("cutrank", "cut-rank run", 1, 1, 2);
    EXPECT_EQ(class_of("cutrank", nullptr, &single), "single");
    EXPECT_EQ(class_of("cutrank", nullptr, &full), "exact");
    EXPECT_EQ(class_of("cutrank", nullptr), "exact");
}

// One class, even repeated, is stated as it is, and an empty list is unknown. In the mixed cases
// the looser class mostly wins, as exact with single gives single. Two pairs give a class that is
// in neither list: single with estimate is heuristic, and measured with exact is unknown.
TEST(MethodClass, GeneralRuleOverAList) {
    const struct {
        std::vector<std::string> classes;
        const char* stated;
    } cases[] = {{{}, "unknown"},
                 {{"measured"}, "measured"},
                 {{"bit-exact", "bit-exact"}, "bit-exact"},
                 {{"exact", "bit-exact"}, "exact"},
                 {{"exact", "single"}, "single"},
                 {{"bounded", "exact"}, "bounded"},
                 {{"estimate", "bounded"}, "estimate"},
                 {{"single", "estimate"}, "heuristic"},
                 {{"measured", "exact"}, "unknown"}};
    ClassListMethod method;
    for (const auto& c : cases) {
        method.classes = c.classes;
        EXPECT_EQ(method_class(method, nullptr, nullptr, false), c.stated) << c.stated;
    }
}

TEST(MethodRoute, RecordAndPrice) {
    const run::CircuitJob quiet;
    const registry::Component& statevector = builtin("statevector");
    // Without a plan there are no figures to price, so price is null. The 30 is the caller's rank
    // and goes into the record unchanged.
    Json bare = method_route(*statevector.method, &statevector, &quiet, nullptr, false, 30);
    // Comparing the dumped text fixes the order of the keys as well as their values.
    EXPECT_EQ(bare.dump(), R"({"route":"method:statevector","kind":"local","method":"statevector","class":"exact",)"
                           R"("host_dependent":false,"auto_rank":30,"price":null})");

    // At the statevector rate of 1e9 per second, work of 3000000000 gives the 3.0 seconds expected
    // below.
    const run::Plan plan = run::new_plan("statevector", "why", 1024, 3000000000ULL, 2);
    Json priced = method_route(*statevector.method, &statevector, &quiet, &plan, false, std::nullopt);
    EXPECT_TRUE(priced["auto_rank"].is_null());
    // The price is the last key of the record, which is why back() reaches it; a key added after
    // it would break this check.
    EXPECT_EQ(priced.back().dump(),
              R"({"money":{"free":true},"time":{"seconds":3.0,"basis":"nominal"},"memory_bytes":1024,)"
              R"("work":3000000000,"energy":{"joules":null,"why":"this host estimates no job's energy before it runs",)"
              R"("unwatched":"this host reads no run while it runs"},"leaves_out":[]})");
    // A whole number of seconds must stay a floating-point number in the record, not turn into the
    // integer 3.
    EXPECT_TRUE(priced["price"]["time"]["seconds"].is_number_float());

    const registry::Component& network = builtin("tensor_network");
    // The same work as above, but method_rate has no rate for tensor_network, so seconds is null
    // and a reason stands in place of the basis.
    const run::Plan network_plan = run::new_plan("tensor_network", "why", 1, 3000000000ULL, 2);
    Json timeless = method_route(*network.method, &network, &quiet, &network_plan, false, 60);
    EXPECT_EQ(timeless["price"]["time"].dump(),
              R"({"seconds":null,"why":"the work the planner counts for tensor_network does not predict its time"})");
}

TEST(MethodRoute, FiguresPastTwoToThe53AreDoubles) {
    const registry::Component& statevector = builtin("statevector");
    const std::uint64_t limit = std::uint64_t{1} << 53;
    // One plan tests both sides of the limit: memory of exactly 2^53 is written as a double, while
    // work of 2^53 - 1 is still an unsigned integer.
    run::Plan plan = run::new_plan("statevector", "why", limit, limit - 1, 2);
    Json route = method_route(*statevector.method, &statevector, nullptr, &plan, false, std::nullopt);
    EXPECT_TRUE(route["price"]["memory_bytes"].is_number_float());
    EXPECT_TRUE(route["price"]["work"].is_number_unsigned());
    // One byte less brings the memory back under the limit, and the integer must then come through
    // exactly.
    plan.memory_bytes = limit - 1;
    route = method_route(*statevector.method, &statevector, nullptr, &plan, false, std::nullopt);
    EXPECT_EQ(route["price"]["memory_bytes"].get<std::uint64_t>(), limit - 1);
}

TEST(MethodRoute, HostDependence) {
    for (const char* name : {"statevector_single", "cutrank_single"}) {
        const registry::Component& entry = builtin(name);
        // Neither job nor plan is given, so the flag and the single class come from the method and
        // its entry alone.
        Json route = method_route(*entry.method, &entry, nullptr, nullptr, false, std::nullopt);
        EXPECT_TRUE(route["host_dependent"].get<bool>()) << name;
        EXPECT_EQ(route["class"], "single");
    }
    ClassListMethod method;
    method.classes = {"exact"};
    // The class is exact, so precision is not what makes this route host dependent. The same
    // method gives true with an entry of Registered origin and false with no entry, so the origin
    // decides.
    registry::Component registered;
    registered.origin = registry::ComponentOrigin::Registered;
    EXPECT_TRUE(method_route(method, &registered, nullptr, nullptr, false, std::nullopt)["host_dependent"].get<bool>());
    EXPECT_FALSE(method_route(method, nullptr, nullptr, nullptr, false, std::nullopt)["host_dependent"].get<bool>());
}

TEST(MethodRoute, RatesAsDivisionsGiveThem) {
    const struct {
        const char* method;
        std::optional<double> rate;
    } cases[] = {{"exact", 2e8},           {"mps", 2e9 / 3},          {"statevector", 1e9},
                 {"trajectories", 1e9},    {"pulse", 1e9},            {"density_matrix", 5e10 / 9},
                 {"cutrank", 2e10 / 3},    {"cutrank_single", 2e10 / 3}, {"stabilizer", 2.5e10 / 3},
                 {"statevector_single", 1e10}, {"stabilizer_rank", 1e11 / 3}, {"tensor_network", std::nullopt},
                 {"pauli", std::nullopt},  {"listed", std::nullopt}};
    // EXPECT_EQ compares the doubles exactly, so each rate must be the very result of the
    // division, such as 2e9 / 3; a rounded decimal constant would fail. Names without a rate,
    // including the unregistered "listed", give an empty optional.
    for (const auto& c : cases) EXPECT_EQ(planner::method_rate(c.method), c.rate) << c.method;
}

TEST(CostText, Forms) {
    const struct {
        const char* money;
        // A true free flag wins over any amount, while a false one is ignored. The amount has to
        // be a string: the number 2.5 counts as unknown. A provider's own unknown text is passed
        // on as it is.
        const char* text;
    } cases[] = {{R"({"free": true, "amount": "1", "currency": "USD"})", "free"},
                 {R"({"amount": "2.5", "currency": "USD", "at_least": true})", "at least 2.5 USD"},
                 {R"({"free": false, "amount": "2.5", "currency": "USD"})", "2.5 USD"},
                 {R"({"amount": 2.5, "currency": "USD"})", "its cost is unknown"},
                 {R"({"unknown": "the provider states no cost"})", "the provider states no cost"},
                 {"null", "its cost is unknown"}};
    for (const auto& c : cases) EXPECT_EQ(planner::cost_text(Json::parse(c.money)), c.text) << c.money;
}

TEST(RefusalLines, SkipsRoutesNotNamed) {
    // The last record has neither a route nor a why, and both read as empty text, which leaves
    // just ": " as its line. It is still listed, because only the code not_named is skipped.
    const Json routes = Json::parse(R"([
        {"route": "method:a", "rejected": {"code": "not_named", "why": "x"}},
        {"route": "method:b", "rejected": {"code": "memory", "why": "too big"}},
        {"route": "method:c", "rejected": {"code": "class", "why": "too rough"}},
        {"rejected": {"code": "class"}}])");
    EXPECT_EQ(planner::refusal_lines(&routes),
              (std::vector<std::string>{"method:b: too big", "method:c: too rough", ": "}));
    // A null pointer means there are no routes to report and gives an empty list.
    EXPECT_TRUE(planner::refusal_lines(nullptr).empty());
}

}  // namespace method_route_tests
