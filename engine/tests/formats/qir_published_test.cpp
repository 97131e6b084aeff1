// Modules written by hand in QIR's published names, the way other QIR tools write them: a
// base-profile Bell pair and an adaptive-profile program that branches on a measurement and
// reuses a measured qubit. Each is valid LLVM (llvm-as-14 is the oracle), reads, and runs to
// the distribution worked out by hand here.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "dispatch/dispatch.hpp"
#include "formats/convert/request.hpp"
#include "formats/qir/read/read.hpp"
#include "llvm_tools.hpp"
#include "planner/planner.hpp"
#include "qasm/elab.hpp"

namespace vop::formats {
namespace {

// Takes two hand-written modules through assembly, reading and execution, so that a mistake in the
// text, in the reader or in the run shows at its own stage. The LLVM test checks the module text
// itself when the tools are present. The other two tests each read a module, check parts of its
// record, and pass the same text to counts_of_run, which reads it again, plans the resulting
// OpenQASM as a job and runs it. Both compare the set of outcomes before the frequencies, with the
// same shot count, seed and tolerance.
const std::string bell_base =
    "%Result = type opaque\n%Qubit = type opaque\n\n"
    "@0 = internal constant [3 x i8] c\"r0\\00\"\n@1 = internal constant [3 x i8] c\"r1\\00\"\n\n"
    "define void @Bell() #0 {\n"
    "entry:\n"
    "  call void @__quantum__rt__initialize(ptr null)\n"
    "  call void @__quantum__qis__h__body(ptr null)\n"
    "  call void @__quantum__qis__cnot__body(ptr null, ptr inttoptr (i64 1 to ptr))\n"
    "  call void @__quantum__qis__mz__body(ptr null, ptr writeonly null)\n"
    "  call void @__quantum__qis__mz__body(ptr inttoptr (i64 1 to ptr), ptr writeonly inttoptr (i64 1 to ptr))\n"
    "  call void @__quantum__rt__tuple_record_output(i64 2, ptr null)\n"
    "  call void @__quantum__rt__result_record_output(ptr null, ptr @0)\n"
    "  call void @__quantum__rt__result_record_output(ptr inttoptr (i64 1 to ptr), ptr @1)\n"
    "  ret void\n"
    "}\n\n"
    "declare void @__quantum__rt__initialize(ptr)\n"
    "declare void @__quantum__qis__h__body(ptr)\n"
    "declare void @__quantum__qis__cnot__body(ptr, ptr)\n"
    "declare void @__quantum__qis__mz__body(ptr, ptr writeonly) #1\n"
    "declare void @__quantum__rt__tuple_record_output(i64, ptr)\n"
    "declare void @__quantum__rt__result_record_output(ptr, ptr)\n\n"
    "attributes #0 = { \"entry_point\" \"qir_profiles\"=\"base_profile\" \"output_labeling_schema\"=\"schema_id\" "
    "\"required_num_qubits\"=\"2\" \"required_num_results\"=\"2\" }\n"
    "attributes #1 = { \"irreversible\" }\n\n"
    "!llvm.module.flags = !{!0, !1, !2, !3}\n\n"
    "!0 = !{i32 1, !\"qir_major_version\", i32 1}\n"
    "!1 = !{i32 7, !\"qir_minor_version\", i32 0}\n"
    "!2 = !{i32 1, !\"dynamic_qubit_management\", i1 false}\n"
    "!3 = !{i32 1, !\"dynamic_result_management\", i1 false}\n";

// h q0; r0 = mresetz q0; if r0 { x q1 }; r1 = mz q1; if !r0 { x q0 }; r2 = mz q0.
// So r1 = r0 and r2 = not r0, each way with probability one half.
const std::string branch_adaptive =
    "@0 = internal constant [3 x i8] c\"r0\\00\"\n@1 = internal constant [3 x i8] c\"r1\\00\"\n"
    "@2 = internal constant [3 x i8] c\"r2\\00\"\n\n"
    "define i64 @Adaptive() #0 {\n"
    "entry:\n"
    "  call void @__quantum__rt__initialize(ptr null)\n"
    "  tail call void @__quantum__qis__h__body(ptr null)\n"
    "  tail call void @__quantum__qis__mresetz__body(ptr null, ptr writeonly null)\n"
    "  %0 = tail call i1 @__quantum__rt__read_result(ptr readonly null)\n"
    "  br i1 %0, label %flip, label %measure\n"
    "flip:\n"
    "  tail call void @__quantum__qis__x__body(ptr inttoptr (i64 1 to ptr))\n"
    "  br label %measure\n"
    "measure:\n"
    "  tail call void @__quantum__qis__mz__body(ptr inttoptr (i64 1 to ptr), ptr writeonly inttoptr (i64 1 to ptr))\n"
    "  br i1 %0, label %last, label %again\n"
    "again:\n"
    "  tail call void @__quantum__qis__x__body(ptr null)\n"
    "  br label %last\n"
    "last:\n"
    "  tail call void @__quantum__qis__mz__body(ptr null, ptr writeonly inttoptr (i64 2 to ptr))\n"
    "  call void @__quantum__rt__array_record_output(i64 3, ptr null)\n"
    "  call void @__quantum__rt__result_record_output(ptr null, ptr @0)\n"
    "  call void @__quantum__rt__result_record_output(ptr inttoptr (i64 1 to ptr), ptr @1)\n"
    "  call void @__quantum__rt__result_record_output(ptr inttoptr (i64 2 to ptr), ptr @2)\n"
    "  ret i64 0\n"
    "}\n\n"
    "declare void @__quantum__rt__initialize(ptr)\n"
    "declare void @__quantum__qis__h__body(ptr)\n"
    "declare void @__quantum__qis__x__body(ptr)\n"
    "declare void @__quantum__qis__mresetz__body(ptr, ptr writeonly) #1\n"
    "declare void @__quantum__qis__mz__body(ptr, ptr writeonly) #1\n"
    "declare i1 @__quantum__rt__read_result(ptr readonly)\n"
    "declare void @__quantum__rt__array_record_output(i64, ptr)\n"
    "declare void @__quantum__rt__result_record_output(ptr, ptr)\n\n"
    "attributes #0 = { \"entry_point\" \"qir_profiles\"=\"adaptive_profile\" \"output_labeling_schema\"=\"schema_id\" "
    "\"required_num_qubits\"=\"2\" \"required_num_results\"=\"3\" }\n"
    "attributes #1 = { \"irreversible\" }\n\n"
    "!llvm.module.flags = !{!0, !1, !2, !3, !4, !5, !6, !7}\n\n"
    "!0 = !{i32 1, !\"qir_major_version\", i32 2}\n"
    "!1 = !{i32 7, !\"qir_minor_version\", i32 0}\n"
    "!2 = !{i32 1, !\"dynamic_qubit_management\", i1 false}\n"
    "!3 = !{i32 1, !\"dynamic_result_management\", i1 false}\n"
    "!4 = !{i32 1, !\"ir_functions\", i1 false}\n"
    "!5 = !{i32 1, !\"backwards_branching\", i2 0}\n"
    "!6 = !{i32 1, !\"multiple_target_branching\", i1 false}\n"
    "!7 = !{i32 1, !\"multiple_return_points\", i1 false}\n";

// The counts of a run of the program a module reads as, by outcome.
std::map<std::string, std::uint64_t> counts_of_run(const std::string& module, std::uint64_t shots) {
    // Stays empty when a stage fails. The stages use EXPECT with an explicit return because
    // GoogleTest's ASSERT macros return without a value, which a function returning a map does not
    // allow.
    std::map<std::string, std::uint64_t> out;
    auto read = read_qir(module);
    EXPECT_TRUE(read) << (read ? "" : qasm::diagnostic_text(read.diagnostic()));
    if (!read) return out;
    // The same request goes to the planner and to the run, so the plan is executed with the
    // program and shot count it was made for. The seed is fixed so that the sampling is not chosen
    // afresh on each test run.
    const Json request{{"qasm", read.value().text}, {"shots", shots}, {"seed", 7}};
    auto plan = planner::plan_job_request(request, std::uint64_t{1} << 30);
    // The generated OpenQASM is printed beside the error, since from here on a failure may come
    // from the text the reader wrote and not from the module.
    EXPECT_TRUE(plan) << plan.error() << "\n" << read.value().text;
    if (!plan) return out;
    auto result = registry::run_job_request(request, *plan);
    EXPECT_TRUE(result) << result.error() << "\n" << read.value().text;
    if (!result) return out;
    for (const auto& [key, value] : (*result)["counts"].items()) out[key] = value.get<std::uint64_t>();
    return out;
}

// Drops the counts and keeps the keys, so that a test can state exactly which bit strings may
// occur; one unexpected string makes the sets differ, however rare it is.
std::set<std::string> outcomes(const std::map<std::string, std::uint64_t>& counts) {
    std::set<std::string> out;
    for (const auto& [key, _] : counts) out.insert(key);
    return out;
}

TEST(QirPublishedNames, HandWrittenModulesAreValidLlvm) {
    // GTEST_SKIP returns from the test, so without the tools the loop below is not reached and the
    // test reports as skipped, not passed.
    if (!vop_llvm::llvm_present()) GTEST_SKIP() << vop_llvm::llvm_absent;
    for (const std::string* module : {&bell_base, &branch_adaptive}) {
        // Holds a value only when there is a problem, so the empty optional is the success case.
        const auto problem = vop_llvm::assemble_and_verify(*module);
        EXPECT_FALSE(problem) << problem.value_or("") << "\n" << *module;
    }
}

TEST(QirPublishedNames, ABaseProfileBellPairReadsAndRuns) {
    // The format is recognised from the module text alone; no file name or declared format is
    // given.
    EXPECT_EQ(sniff_format(bell_base), Format::Qir);
    auto read = read_qir(bell_base);
    ASSERT_TRUE(read) << qasm::diagnostic_text(read.diagnostic());
    EXPECT_EQ(read.value().record["profile"], "base");
    EXPECT_EQ(read.value().record["entry_point"], "Bell");
    // Result indices in the order of the module's result_record_output calls: result 0 first, then
    // result 1.
    EXPECT_EQ(read.value().record["recorded"], Json::parse("[0, 1]"));
    // Searching for the four statements as one string fixes their order and that nothing stands
    // between them, while leaving the header and register lines free. A null pointer is index 0
    // and inttoptr (i64 1 to ptr) is index 1, so the cnot becomes cx q[0], q[1].
    EXPECT_NE(read.value().text.find("h q[0];\ncx q[0], q[1];\nc[0] = measure q[0];\nc[1] = measure q[1];\n"),
              std::string::npos)
        << read.value().text;

    const auto counts = counts_of_run(bell_base, 4000);
    // This comparison also catches a failed run: counts_of_run then returns an empty map, over
    // which the loop below would check nothing.
    EXPECT_EQ(outcomes(counts), (std::set<std::string>{"00", "11"}));
    // Each half within five standard deviations (√(4000 / 4) ≈ 32).
    for (const auto& [key, n] : counts) EXPECT_NEAR(static_cast<double>(n), 2000.0, 160.0) << key;
}

TEST(QirPublishedNames, AnAdaptiveProfileBranchReadsAndRuns) {
    auto read = read_qir(branch_adaptive);
    ASSERT_TRUE(read) << qasm::diagnostic_text(read.diagnostic());
    EXPECT_EQ(read.value().record["profile"], "adaptive");
    // Three results on two qubits: qubit 0 is measured into result 0 and, after its reset, into
    // result 2. Result 0 is not overwritten, so the second branch on %0 can still be written as a
    // test of that bit.
    EXPECT_EQ(read.value().record["results"], 3);

    // c[2] c[1] c[0], the last bit first: (r0, r1, r2) is (0, 0, 1) or (1, 1, 0).
    const auto counts = counts_of_run(branch_adaptive, 4000);
    // With r0 = 0 the path is entry, measure, again, last: qubit 1 stays 0, and qubit 0, reset to
    // 0, is flipped to 1, giving 100. With r0 = 1 the path is entry, flip, measure, last: qubit 1
    // is flipped to 1 and qubit 0 stays 0, giving 011.
    EXPECT_EQ(outcomes(counts), (std::set<std::string>{"100", "011"})) << read.value().text;
    // The same bound as for the Bell pair, since the one random event here is again a fair first
    // measurement.
    for (const auto& [key, n] : counts) EXPECT_NEAR(static_cast<double>(n), 2000.0, 160.0) << key;
}

}  // namespace
}  // namespace vop::formats
