// The streamed road of a Clifford job answers what the usual road answers, and leaves to the
// usual road every job it does not take.
#include <string>

#include <gtest/gtest.h>

#include "dispatch/dispatch.hpp"
#include "planner/planner.hpp"
#include "qasm/elab.hpp"

namespace vop::registry {
namespace {

constexpr std::uint64_t gib = std::uint64_t{1} << 30;

// A Clifford program long enough for several stretches of the streamed reading.
std::string long_clifford(int lines, const std::string& head = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\n") {
    // Each turn of the loop appends exactly one gate, so lines is also the number of gates, which
    // the counts in the reading test rely on. No measurement is added; callers append their own.
    std::string text = head + "qubit[12] q;\nbit[12] c;\n";
    const char* one[] = {"h", "s", "sdg", "x", "y", "z", "sx"};
    for (int i = 0; i < lines; ++i) {
        // Fixed arithmetic keeps the text the same on each run: i = 0 gives cx q[3], q[1], i = 1
        // gives s q[10] and i = 3 gives cz q[0], q[4]. The test a != b keeps a two-qubit gate from
        // naming one qubit twice.
        const int a = (i * 7 + 3) % 12;
        const int b = (i * 5 + 1) % 12;
        if (i % 3 == 0 && a != b) {
            text += (i % 2 == 0 ? "cx q[" : "cz q[") + std::to_string(a) + "], q[" + std::to_string(b) + "];\n";
        } else {
            text += std::string(one[i % 7]) + " q[" + std::to_string(a) + "];\n";
        }
    }
    return text;
}

Json request_for(const std::string& text, Json more = Json::object()) {
    Json request{{"qasm", text}, {"method", "stabilizer"}, {"shots", 200}, {"seed", 7}};
    // Members of more replace the defaults, so a test can change the method or set shots to 0. A
    // null value is stored as null, not removed.
    for (const auto& [name, value] : more.items()) request[name] = value;
    return request;
}

// The usual road: planned, then run with the program read whole.
Json usual(const Json& request) {
    auto plan = planner::plan_job_request(request, gib);
    EXPECT_TRUE(plan) << plan.error();
    if (!plan) return {};
    auto result = run_job_request(request, *plan);
    EXPECT_TRUE(result) << result.error();
    if (!result) return {};
    // The elapsed time differs from run to run and would spoil the comparison.
    result->erase("elapsed_ms");
    // The plan's reason, memory, work and qubit count are compared along with the result, so the
    // streamed road has to plan a job just as the planner does, not merely reach the same counts.
    Json both{{"plan", {{"method", plan->method}, {"why", plan->why}, {"memory", plan->memory_bytes},
                        {"work", plan->work}, {"qubits", plan->qubits}}},
              {"result", *result}};
    return both;
}

// A null value stands for a job this road leaves alone. That is no test failure here, and the
// cause is not passed on, so each test decides which outcome it wants.
Json streamed(const Json& request) {
    auto run = run_streamed_clifford_job(request, gib);
    if (!run) return {};
    run->result.erase("elapsed_ms");
    return Json{{"plan", {{"method", run->plan.method}, {"why", run->plan.why}, {"memory", run->plan.memory_bytes},
                          {"work", run->plan.work}, {"qubits", run->plan.qubits}}},
                {"result", run->result}};
}

TEST(StreamedClifford, AnswersAsTheUsualRoad) {
    const std::string bell = "OPENQASM 3.0; include \"stdgates.inc\"; qubit[2] q; bit[2] c; h q[0]; cx q[0], q[1]; c = measure q;";
    const std::string many_registers =
        "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[3] a;\nqubit b;\nbit[2] c;\nbit d;\n"
        "h a[0];\ncx a[0], b;\nbarrier a, b;\ns a[1];\nswap a[1], a[2];\nc[0] = measure a[0];\nd = measure b;\n"
        "c[1] = measure a[2];\n";
    const std::string no_measure = long_clifford(5000);
    const std::string measured = long_clifford(7000) + "c = measure q;\n";
    const std::string older = long_clifford(3000, "OPENQASM 2.0;\ninclude \"qelib1.inc\";\n");
    const std::string set_bits = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[2] q;\nbit[2] c = \"00\";\n"
                                 "h q[0];\ncx q[0], q[1];\nc[1] = measure q[1];\nc[0] = measure q[0];\n";
    for (const std::string& text : {bell, many_registers, no_measure, measured, older, set_bits}) {
        for (const Json& more : {Json::object(), Json{{"observables", {"Z0", "X0 X1", "Z0 Z1"}}},
                                 Json{{"shots", 0}, {"observables", {"Y1"}}}}) {
            const Json request = request_for(text, more);
            const Json quick = streamed(request);
            // A null here means the streamed road declined a job it is meant to take, so comparing
            // its answer would say nothing more.
            ASSERT_FALSE(quick.is_null()) << text.substr(0, 200);
            EXPECT_EQ(quick, usual(request)) << text.substr(0, 200);
            // The planner takes the same road.
            auto planned = planner::run_planned_job(request, gib);
            ASSERT_TRUE(planned) << planned.error();
            planned->result.erase("elapsed_ms");
            EXPECT_EQ(planned->result, quick["result"]);
        }
    }
}

// A program saved with carriage returns alone runs as written: the statements after its line
// comment are not lost, on the streamed road and the usual one alike.
TEST(StreamedClifford, ACarriageReturnEndsALineComment) {
    for (const std::string end : {"\n", "\r", "\r\n"}) {
        // Only the line ending changes between the three texts. If a lone carriage return did not
        // end the comment, x and the measurement would be lost in it and the counts below could
        // not come out as 1.
        const std::string text = "OPENQASM 3.0;" + end + "include \"stdgates.inc\";" + end + "qubit[1] q;" + end +
                                 "bit[1] c;" + end + "// note" + end + "x q[0];" + end + "c[0] = measure q[0];" + end;
        const Json request{{"qasm", text}, {"shots", 100}};
        auto run = planner::run_planned_job(request, gib);
        ASSERT_TRUE(run) << run.error();
        // x takes the qubit from 0 to 1 with certainty, so all 100 shots agree and the request
        // needs no seed.
        EXPECT_EQ(run->result["counts"], Json({{"1", 100}})) << run->result.dump().substr(0, 300);
        const Json stabilizer = request_for(text, Json{{"shots", 100}});
        const Json quick = streamed(stabilizer);
        ASSERT_FALSE(quick.is_null());
        EXPECT_EQ(quick, usual(stabilizer));
        EXPECT_EQ(quick["result"]["counts"], Json({{"1", 100}}));
    }
}

// Plain calls between statements that bind names, under every name of their gates, on
// several registers, in a text read ahead on a thread of its own.
TEST(StreamedClifford, PlainCallsAnswerAsTheUsualRoad) {
    std::string text = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[3] a;\nqubit[4] b;\nqubit one;\nh a[0];\n";
    // Bit declarations stand between the calls, and cx, CX and cnot are spellings of one gate.
    // Further on, h a names a whole register instead of a single qubit.
    text += "bit[3] c;\ncx a[0], b[3];\nCX b[3], a[1];\ncnot a[1], one[0];\nbit[2] d;\niswap a[0], b[0];\n";
    text += "swap a[2], b[2];\nh a;\ncz a[0], b[1];\n";
    const char* gates[] = {"h a[1];\n", "s b[2];\n", "sdg one[0];\n", "sx a[2];\n", "sxdg b[0];\n",
                           "cy a[0], b[1];\n", "y b[3];\n", "id a[1];\n", "z one[0];\n", "x b[1];\n"};
    // The bound is 3 * 2^20 / 2 = 1572864 bytes. The ten calls take 98 bytes together, so the loop
    // adds about 160000 of them.
    for (int i = 0; text.size() < (std::size_t{3} << 20) / 2; ++i) text += gates[i % 10];
    text += "c = measure a;\nd[0] = measure b[0];\nd[1] = measure one;\n";
    // The registers hold 3 + 4 + 1 = 8 qubits, so Z7 names the last index.
    for (const Json& more : {Json::object(), Json{{"observables", {"Z0", "X1 X2", "Z3 Z7"}}}}) {
        const Json request = request_for(text, more);
        const Json quick = streamed(request);
        ASSERT_FALSE(quick.is_null());
        EXPECT_EQ(quick, usual(request));
    }
}

TEST(StreamedClifford, LeavesToTheUsualRoadWhatItDoesNotTake) {
    // The gate outside the Clifford set comes after 6000 that the road accepts, so it must give up
    // a job already begun and leave nothing of it in the answer.
    const std::string late_rotation = long_clifford(6000) + "rx(0.25) q[3];\nc = measure q;\n";
    const std::string late_t = long_clifford(6000) + "t q[3];\n";
    // The defined gate is made of Clifford gates only; the definition alone is enough for the road
    // to decline.
    const std::string defined = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\ngate bell a, b { h a; cx a, b; }\n"
                                "qubit[2] q;\nbit[2] c;\nbell q[0], q[1];\nc = measure q;\n";
    // Here the cx acts on q[0] after that qubit has been measured.
    const std::string gated_after = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[2] q;\nbit[2] c;\nh q[0];\n"
                                    "c[0] = measure q[0];\ncx q[0], q[1];\nc[1] = measure q[1];\n";
    const std::string declared_late = long_clifford(4000) + "qubit[2] r;\nh r[0];\n";
    const std::string branching = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[2] q;\nbit[2] c;\nh q[0];\n"
                                  "c[0] = measure q[0];\nif (c[0]) x q[1];\nc[1] = measure q[1];\n";
    const std::string physical = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nbit[2] c;\nh $0;\ncx $0, $1;\n"
                                 "c[0] = measure $0;\nc[1] = measure $1;\n";
    const std::string annotated = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[2] q;\n@nonsense\nh q[0];\n";
    for (const std::string& text : {late_rotation, late_t, defined, gated_after, declared_late, branching, physical,
                                    annotated}) {
        const Json request = request_for(text);
        // In the long texts the statement that matters stands at the end, so a failure shows the
        // last 300 characters.
        EXPECT_TRUE(streamed(request).is_null()) << text.substr(text.size() > 300 ? text.size() - 300 : 0);
        // The planner's answer is the usual road's, a result or its refusal.
        auto planned = planner::run_planned_job(request, gib);
        auto plan = planner::plan_job_request(request, gib);
        // The usual road may refuse while planning or while running, and run_planned_job must
        // match it at either point, in the same words.
        if (!plan) {
            ASSERT_FALSE(planned);
            EXPECT_EQ(planned.error(), plan.error());
            continue;
        }
        auto result = run_job_request(request, *plan);
        ASSERT_EQ(static_cast<bool>(planned), static_cast<bool>(result));
        if (!result) {
            EXPECT_EQ(planned.error(), result.error());
            continue;
        }
        planned->result.erase("elapsed_ms");
        result->erase("elapsed_ms");
        EXPECT_EQ(planned->result, *result);
    }
}

TEST(StreamedClifford, GivesEveryRefusalToTheUsualRoad) {
    const std::string unknown_gate = long_clifford(5000) + "frob q[1];\n";
    const std::string broken = long_clifford(5000) + "h q[1]\ncx q[0], q[1];\n";
    // The register has 12 qubits, 0 to 11, so 12 is the first index past its end.
    const std::string out_of_range = long_clifford(3000) + "h q[12];\n";
    const std::string no_qubits = "OPENQASM 3.0;\nbit[2] c;\n";
    const std::string bad_lexeme = long_clifford(5000) + "h q[1]; \"unclosed\n";
    // Plain calls that the reading refuses: a qubit named twice, a count of qubits the gate
    // does not take, bits or an unknown register for qubits.
    const std::string twice = long_clifford(5000) + "cx q[1], q[1];\n";
    const std::string one_short = long_clifford(5000) + "cx q[1];\n";
    const std::string bits = long_clifford(5000) + "h c[0];\n";
    const std::string unknown_register = long_clifford(5000) + "h r[0];\n";
    for (const std::string& text : {unknown_gate, broken, out_of_range, no_qubits, bad_lexeme, twice, one_short, bits,
                                    unknown_register}) {
        const Json request = request_for(text);
        // The streamed road gives no message of its own for an ill-formed program. The wording
        // then comes from the usual road alone, and the two cannot drift apart.
        EXPECT_TRUE(streamed(request).is_null());
        auto planned = planner::run_planned_job(request, gib);
        auto plan = planner::plan_job_request(request, gib);
        ASSERT_FALSE(planned);
        ASSERT_FALSE(plan);
        EXPECT_EQ(planned.error(), plan.error());
    }
}

TEST(StreamedClifford, TakesOnlyANoiselessStabilizerJob) {
    const std::string text = long_clifford(200) + "c = measure q;\n";
    // The plain request is taken, so each refusal below comes from the one member that was changed
    // or added.
    EXPECT_FALSE(streamed(request_for(text)).is_null());
    // The stabilizer method has to be named: auto is not taken, nor is a missing method further
    // down. The cases after the first two keep that method and add one member each.
    for (const Json& more : {Json{{"method", "statevector"}}, Json{{"method", "auto"}},
                             Json{{"noise", {{"depolarizing", 0.01}}}}, Json{{"compile", {{"basis", "clifford"}}}},
                             Json{{"amplitudes", {"000000000000"}}}, Json{{"memory_mb", 100}}}) {
        Json request = request_for(text, more);
        EXPECT_TRUE(streamed(request).is_null()) << more.dump();
    }
    Json without_method = request_for(text);
    without_method.erase("method");
    EXPECT_TRUE(streamed(without_method).is_null());
    // A null member counts as absent, so this is still a noiseless job.
    Json null_member = request_for(text, Json{{"noise", nullptr}});
    EXPECT_FALSE(streamed(null_member).is_null());
}

// The streamed reading hands each stretch's gates on and keeps none of them.
TEST(StreamedClifford, ReadingHandsEveryGateOn) {
    const std::string text = long_clifford(9000) + "c = measure q;\n";
    std::uint64_t handed = 0;
    std::size_t most = 0;
    int stretches = 0;
    // Receives one stretch of gates at a time with the number of qubits, and its return value says
    // whether to go on. The span is only measured here, not kept.
    auto read = qasm::qasm_stream_program(text, {}, [&](std::span<const qasm::Op> ops, std::uint32_t qubits) {
        EXPECT_EQ(qubits, 12u);
        handed += ops.size();
        most = std::max(most, ops.size());
        ++stretches;
        return true;
    });
    ASSERT_TRUE(read);
    // The measurement is not among the gates, so the count equals the 9000 generated lines. The
    // sum handed on must equal it too, so a gate lost or repeated where stretches meet would show.
    EXPECT_EQ(read->gates, 9000u);
    EXPECT_TRUE(read->program.ops.empty());
    EXPECT_EQ(read->program.num_qubits, 12u);
    EXPECT_EQ(handed, 9000u);
    // With fewer than 2000 gates in a stretch, 9000 gates need at least five, so this bound and
    // the next agree.
    EXPECT_GT(stretches, 4);
    EXPECT_LT(most, 2000u);
    // A reader that refuses a stretch ends the reading.
    int seen = 0;
    EXPECT_FALSE(qasm::qasm_stream_program(text, {}, [&](std::span<const qasm::Op> ops, std::uint32_t) {
        ++seen;
        // False for a stretch that holds gates. A single call in all shows that the reading stops
        // at once and does not offer the next stretch.
        return ops.empty();
    }));
    EXPECT_EQ(seen, 1);
}

}  // namespace
}  // namespace vop::registry
