// Program sections of a job result.
#include "run/sections.hpp"
#include "run/run_test_support.hpp"

namespace {

using namespace vop::run;

// Calls write_program_sections on parsed or hand-built programs and checks what it adds to a
// result: a section appears only when the program holds something for it, and members already in
// the result stay as they were.
TEST(ProgramSections, NothingToWrite) {
    auto job = run_test::job_of("OPENQASM 3.0; qubit q; h q;");
    vop::Json result = vop::Json::parse(R"({"method": "x"})");
    write_program_sections(job.program, "statevector", result);
    EXPECT_EQ(result.dump(), R"({"method":"x"})");
}

TEST(ProgramSections, OutputsTimingAndDiagnostics) {
    vop::qasm::Program program;
    program.outputs.push_back({"c", "bit[2]", std::vector<std::uint32_t>{2, 3}});
    program.outputs.push_back({"f", "float[64]", vop::Json(0.5)});
    // Two delays and the box start below share one timing object, not one each. Its text names
    // stretches too, although this program has none.
    for (int i = 0; i < 2; ++i) {
        program.timing.push_back({vop::qasm::TimingKind::Delay, {0}, vop::qasm::TimingDuration{}, 0});
    }
    program.timing.push_back({vop::qasm::TimingKind::BoxStart, {0}, std::nullopt, 0});
    // The warning carries the same code as the timing note; the size of 1 below shows that the
    // note is not repeated under diagnostics.
    program.warnings.push_back({"a warning", std::nullopt, "Q400"});
    vop::Json result = vop::Json::object();
    write_program_sections(program, "statevector", result);
    EXPECT_EQ(result["outputs"].dump(),
              R"([{"name":"c","type":"bit[2]","bits":[2,3]},{"name":"f","type":"float[64]","value":0.5}])");
    EXPECT_EQ(result["timing"]["why"], "statevector applies the gates in order and no durations: the program's "
                                       "delays, boxes and stretches change nothing it computes");
    EXPECT_EQ(result["timing"]["code"], "Q400");
    EXPECT_EQ(result["diagnostics"].size(), 1u);
    std::vector<std::string> keys;
    for (auto it = result.begin(); it != result.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"outputs", "timing", "diagnostics"}));
}

TEST(ProgramSections, BarriersAloneWriteNoTiming) {
    vop::qasm::Program program;
    // The timing list is not empty here, so the section has to depend on the kinds in it and not
    // on its size.
    program.timing.push_back({vop::qasm::TimingKind::Barrier, {0}, std::nullopt, 0});
    vop::Json result = vop::Json::object();
    write_program_sections(program, "exact", result);
    EXPECT_TRUE(result.empty());
}

}  // namespace
