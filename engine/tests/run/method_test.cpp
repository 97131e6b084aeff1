// The circuit method records behind the run-method interface, and the run dispatch.
#include <algorithm>

#include "catalog/run_method.hpp"
#include "run/run_test_support.hpp"

namespace {

using namespace vop::run;

// Methods whose auto_rank gives no value for the kind are left out, so the list holds just the
// automatic candidates, lowest rank first. A method missing from it can still be asked for by
// name.
std::vector<std::string> auto_order(JobKind kind) {
    std::vector<std::pair<std::uint32_t, std::string>> ranked;
    for (const CircuitMethod& m : circuit_methods()) {
        if (auto rank = m.auto_rank(kind)) ranked.emplace_back(*rank, m.name());
    }
    // The comparison looks at the rank alone. A stable sort keeps methods of equal rank in
    // registry order, so the expected lists below do not depend on the sort's own choices.
    std::stable_sort(ranked.begin(), ranked.end(), [](auto& a, auto& b) { return a.first < b.first; });
    std::vector<std::string> names;
    for (auto& [rank, name] : ranked) names.push_back(name);
    return names;
}

// The lists are compared whole: adding, renaming or reranking a method has to be matched here, in
// the registry order and in each job kind it takes part in.
TEST(CircuitMethods, RegistryOrderAndAutomaticChoice) {
    std::vector<std::string> names;
    for (const CircuitMethod& m : circuit_methods()) names.push_back(m.name());
    EXPECT_EQ(names, (std::vector<std::string>{"exact", "statevector", "statevector_single", "stabilizer", "pauli", "mps",
                                               "stabilizer_rank", "tensor_network", "cutrank", "cutrank_single",
                                               "density_matrix", "trajectories"}));
    EXPECT_EQ(auto_order(JobKind::Noisy), (std::vector<std::string>{"density_matrix", "stabilizer", "trajectories"}));
    EXPECT_EQ(auto_order(JobKind::Counts), (std::vector<std::string>{"stabilizer", "exact", "statevector",
                                                                     "statevector_single", "cutrank", "mps"}));
    EXPECT_EQ(auto_order(JobKind::Expectations),
              (std::vector<std::string>{"stabilizer", "exact", "statevector", "statevector_single", "stabilizer_rank",
                                        "pauli", "mps"}));
    EXPECT_EQ(auto_order(JobKind::Amplitudes),
              (std::vector<std::string>{"exact", "statevector", "statevector_single", "cutrank", "stabilizer_rank",
                                        "tensor_network", "mps"}));
    // A method can be registered and still have no rank. This one is found by name, yet gives no
    // rank for any of the four job kind values 0 to 3, so it runs just when a job names it.
    const CircuitMethod* single = find_circuit_method("cutrank_single");
    ASSERT_NE(single, nullptr);
    for (int k = 0; k < 4; ++k) EXPECT_FALSE(single->auto_rank(static_cast<JobKind>(k)));
    // Lookup is by exact spelling, case included, and a miss is a null pointer, not an error. The
    // other tests dereference the result at once and so rely on their names being registered.
    EXPECT_EQ(find_circuit_method("Exact"), nullptr);
}

TEST(CircuitMethods, AnswersFromTheRecord) {
    std::vector<std::string> noisy;
    for (const CircuitMethod& m : circuit_methods()) {
        EXPECT_EQ(m.version(), "0.9.0");
        EXPECT_FALSE(m.reads_own_program());
        if (m.models_noise()) noisy.push_back(m.name());
    }
    // The same three methods as in the Noisy ranking above, but here in registry order: stabilizer
    // stands before density_matrix, while by rank density_matrix comes first.
    EXPECT_EQ(noisy, (std::vector<std::string>{"stabilizer", "density_matrix", "trajectories"}));
    const CircuitMethod& mps = *find_circuit_method("mps");
    auto classes = mps.accuracy_classes();
    EXPECT_EQ(classes, (std::vector<std::string>{"exact", "heuristic"}));
    // Changing the caller's list must not reach the record: after the push the local list has
    // three entries, and a second call still gives two.
    classes.push_back("changed");
    EXPECT_EQ(mps.accuracy_classes().size(), 2u);
}

TEST(CircuitMethods, ChannelModelAsksTheChannel) {
    const vop::noise::NoiseChannel& channel = *vop::noise::builtin_channels().front();
    for (const CircuitMethod& m : circuit_methods()) {
        // The method keeps no answer of its own about a channel: both the flag and the sentence
        // have to be what the channel says when asked with the method's name.
        const auto answer = m.channel_model(channel);
        const auto expected = channel.modelled_by(m.name());
        EXPECT_EQ(answer.modelled, expected.modelled) << m.name();
        EXPECT_EQ(answer.sentence, expected.sentence) << m.name();
    }
}

TEST(CircuitRun, WithoutAJobEveryMethodFailsAndWritesNothing) {
    // Neither job nor prepared is set, so there is nothing to run. Each method has to fail before
    // it writes a member, which leaves the caller's result an empty object.
    RunInput input;
    for (const CircuitMethod& m : circuit_methods()) {
        vop::Json result = vop::Json::object();
        const auto done = m.run(input, Plan{}, result);
        ASSERT_FALSE(done.ok());
        EXPECT_EQ(done.error(), "internal: this method reads its own program, and the job was not read");
        EXPECT_TRUE(result.empty());
    }
}

TEST(CircuitRun, DispatchRefusalsAndAPreparedJob) {
    auto job = run_test::job_of("OPENQASM 3.0; qubit[1] q; x q[0];", 10);
    RunInput input;
    input.job = &job;
    // The job itself is sound, so each refusal comes from what is around it: the first two from a
    // build without the GPU arms, the last two from a job that carries no noise model.
    struct Case {
        const char* method;
        const char* message;
    } cases[] = {
        {"statevector_single", "this build has no GPU state vector"},
        {"cutrank_single", "this build has no GPU cut-rank table"},
        {"trajectories", "no noise model"},
        {"density_matrix", "no noise model"},
    };
    for (const Case& c : cases) {
        vop::Json result = vop::Json::object();
        const auto done = find_circuit_method(c.method)->run(input, Plan{}, result);
        ASSERT_FALSE(done.ok()) << c.method;
        EXPECT_EQ(done.error(), c.message);
    }
    static constexpr std::string_view classes[] = {"exact"};
    // A record can be built by hand, outside the registry. The run is chosen by the record's name,
    // so a name with no arm behind it ends in an error that repeats the name.
    const MethodRecord odd{{}, "odd", classes, false};
    vop::Json result = vop::Json::object();
    EXPECT_EQ(CircuitMethod(odd).run(input, Plan{}, result).error(), "unknown method odd");

    int made = 0;
    // input.job is still set from the cases above, yet the error expected is the maker's, so the
    // prepared job is the one that is read. The failure is kept like a value: two runs give the
    // same error and the maker is called once.
    input.prepared = std::make_shared<PreparedJob>([&]() -> vop::Result<CircuitJob> {
        ++made;
        return vop::fail("compile: no such pass [J060]");
    });
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(find_circuit_method("statevector")->run(input, Plan{}, result).error(), "compile: no such pass [J060]");
    }
    EXPECT_EQ(made, 1);
}

TEST(CircuitRun, MidCircuitMeasurementTakesTheBranchingPath) {
    // The x after the measurement acts on the measured qubit, so the measurement cannot be moved
    // to the end. Such a program carries steps, and the exact method refuses it.
    auto job = run_test::job_of("OPENQASM 3.0; qubit[1] q; bit c; c = measure q[0]; x q[0];", 10);
    ASSERT_TRUE(job.program.steps.has_value());
    RunInput input;
    input.job = &job;
    vop::Json result = vop::Json::object();
    Plan plan;
    plan.method = "exact";
    EXPECT_EQ(find_circuit_method("exact")->run(input, plan, result).error(),
              "exact does not run programs that measure in the middle");
}

// A plan's analyses reach its run through a copy: the value is made once, by the first asker.
TEST(CircuitRun, ACopiedOnceValueSharesItsValue) {
    OnceValue first;
    int made = 0;
    const auto make = [&]() -> std::any { return ++made; };
    // Copied while still empty, so the two must share the place the value goes into, not a value
    // already made. The copy asks first and makes 1, and the original then reads that 1 without
    // calling make.
    OnceValue copy = first;
    EXPECT_EQ(std::any_cast<int>(copy.get(make)), 1);
    EXPECT_EQ(std::any_cast<int>(first.get(make)), 1);
    // Built on its own and not copied, it shares nothing: its first get calls make again and gives
    // 2.
    OnceValue apart;
    EXPECT_EQ(std::any_cast<int>(apart.get(make)), 2);
    EXPECT_EQ(made, 2);
}

TEST(ResultMembers, OptionsReadOnlyAsTheirKind) {
    const auto options = vop::Json::parse(R"({"a": 3, "b": -1, "c": 2.5, "d": "3", "e": 100.0, "f": 0.25})");
    EXPECT_EQ(integer_option(options, "a"), 3u);
    // Only a whole number that is not negative counts as an integer option. -1, 2.5, the text "3",
    // the floating 100.0 and an absent key all read as no value, with no rounding or conversion.
    for (const char* key : {"b", "c", "d", "e", "missing"}) EXPECT_FALSE(integer_option(options, key)) << key;
    EXPECT_EQ(number_option(options, "f"), 0.25);
    // The number reader is wider: the integer 3 is taken as 3.0, but the text "3" still is not.
    EXPECT_EQ(number_option(options, "a"), 3.0);
    EXPECT_FALSE(number_option(options, "d"));
    EXPECT_FALSE(integer_option(vop::Json::array(), "a"));
    vop::Json result = vop::Json::parse(R"({"x": 1, "y": 2})");
    // Setting a present member replaces its value where it stands, and a new one goes to the end.
    // The dump compares text, so the order x, y, z is checked along with the values.
    set_member(result, "x", 5);
    set_member(result, "z", 6);
    EXPECT_EQ(result.dump(), R"({"x":5,"y":2,"z":6})");
}

}  // namespace
