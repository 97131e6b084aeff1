/*
 * Sends JSON requests to run_debug_op, and to debug_work for the form whose arguments arrive as
 * text, and checks the reports and the exact error messages. The step requests choose a point on
 * one path by position or line, optionally with outcomes, noise or a method; the branches requests
 * ask for the whole outcome tree. One test carries each leaf's outcomes back into step, so that
 * the two calls must agree on what a path is.
 */
#include "debug/command.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vop::debug {
namespace {

// Two gates and no measurement, so position 2 is the end of the path, with the pair fully
// entangled.
const std::string bell = "OPENQASM 3.0;\nqubit[2] q;\nh q[0];\ncx q[0], q[1];\n";

// Holds nothing but the program; tests add keys such as to, line or noise to the returned object.
Json step_args(const std::string& qasm) {
    Json args = Json::object();
    args["qasm"] = qasm;
    return args;
}

// One Clifford gate whatever the size, so a refusal can come only from the number of qubits.
std::string qubits_program(unsigned n) {
    return "OPENQASM 3.0;\nqubit[" + std::to_string(n) + "] q;\nh q[0];\n";
}

// A failed call is recorded and gives a null Json, and the test carries on with it.
Json run_ok(const char* name, const Json& args) {
    auto answer = run_debug_op(name, args);
    EXPECT_TRUE(answer.ok()) << (answer.ok() ? "" : answer.error());
    return answer.ok() ? *answer : Json();
}

// An unexpected success gives an empty string, so the caller's comparison with a message fails as
// well.
std::string run_error(const char* name, const Json& args) {
    auto answer = run_debug_op(name, args);
    EXPECT_FALSE(answer.ok());
    return answer.ok() ? "" : answer.error();
}

// Pins both sides of the limit: 17 qubits fail and 16 still step.
TEST(DebugCommand, SeventeenQubitsAreRefused) {
    EXPECT_EQ(run_error("step", step_args(qubits_program(17))),
              "17 qubits: the debugger steps at most 16 (2^16 amplitudes at every step); run it, or debug a smaller "
              "instance");
    Json sixteen = step_args(qubits_program(16));
    EXPECT_EQ(run_ok("step", sixteen)["method"], "exact");
}

// Positions count the steps already taken. The h, the x and the measurement make three, so 3 is
// the last position and nothing comes next there.
TEST(DebugCommand, PositionPastThePathFails) {
    Json args = step_args("OPENQASM 3.0;\nqubit q;\nbit c;\nh q;\nx q;\nc = measure q;\n");
    args["to"] = 5;
    EXPECT_EQ(run_error("step", args), "this path ends at position 3, before 5");
    args["to"] = "end";
    const Json end = run_ok("step", args);
    EXPECT_EQ(end["position"], 3);
    EXPECT_EQ(end["at_end"], true);
    EXPECT_TRUE(end["next"].is_null());
}

// Either half of a Bell pair is maximally mixed: its Bloch vector has length 0, so its purity is
// (1 + 0²) / 2 = 0.5 and it reads 1 half of the time.
TEST(DebugCommand, BellPairAfterItsGates) {
    for (const char* method : {"statevector", "exact", "density_matrix"}) {
        Json args = step_args(bell);
        args["to"] = 2;
        args["method"] = method;
        const Json report = run_ok("step", args);
        ASSERT_EQ(report["bloch"].size(), 2u) << method;
        for (const Json& entry : report["bloch"]) {
            EXPECT_NEAR(entry["x"].get<double>(), 0.0, 1e-9) << method;
            EXPECT_NEAR(entry["y"].get<double>(), 0.0, 1e-9) << method;
            EXPECT_NEAR(entry["z"].get<double>(), 0.0, 1e-9) << method;
            EXPECT_NEAR(entry["length"].get<double>(), 0.0, 1e-9) << method;
            EXPECT_NEAR(entry["purity"].get<double>(), 0.5, 1e-9) << method;
            EXPECT_NEAR(entry["p1"].get<double>(), 0.5, 1e-9) << method;
        }
        const Json& cut = report["entanglement"];
        EXPECT_EQ(cut["cut"], Json::array({0})) << method;
        // The density matrix reports log-negativity and the pure-state methods entropy and Schmidt
        // rank. For a Bell pair the two equal Schmidt coefficients give rank 2 and one bit of
        // entropy, and the log-negativity is also 1.
        if (std::string(method) == "density_matrix") {
            EXPECT_NEAR(cut["log_negativity"].get<double>(), 1.0, 1e-9);
        } else {
            EXPECT_NEAR(cut["entropy_bits"].get<double>(), 1.0, 1e-6) << method;
            EXPECT_EQ(cut["schmidt_rank"], 2) << method;
        }
    }
}

// The noise alters the reading, not the qubit. Reading 0 has probability 0.9 and is taken as the
// likelier one since no outcomes are given, while the state stays exactly 0, normalized and equal
// to the ideal one.
TEST(DebugCommand, ReadoutNoiseOnZero) {
    Json args = step_args("OPENQASM 3.0;\nqubit q;\nbit c;\nc = measure q;\n");
    args["noise"] = Json::parse(R"({"readout": 0.1})");
    args["to"] = "end";
    const Json report = run_ok("step", args);
    EXPECT_EQ(report["method"], "density_matrix");
    ASSERT_EQ(report["decisions"].size(), 1u);
    const Json& d = report["decisions"][0];
    EXPECT_EQ(d["outcome"], 0);
    EXPECT_EQ(d["by"], "likelier");
    EXPECT_NEAR(d["p"].get<double>(), 0.9, 1e-12);
    EXPECT_NEAR(report["state"]["trace"].get<double>(), 1.0, 1e-12);
    EXPECT_EQ(report["state"]["probabilities"], Json::parse(R"([{"bits":"0","p":1.0}])"));
    EXPECT_NEAR(report["ideal"]["fidelity"].get<double>(), 1.0, 1e-12);
}

// The x after the measurement makes it branch in the tree instead of showing up in a leaf's final
// list. Each entry's leaf is the index of its leaf in the leaves list, here the same as the
// outcome.
TEST(DebugCommand, CliffordBranchesAreExact) {
    Json args = step_args("OPENQASM 3.0;\nqubit q;\nbit c;\nh q;\nc = measure q;\nx q;\n");
    const Json tree = run_ok("branches", args);
    ASSERT_TRUE(tree["tree"].is_object());
    const Json& entries = tree["tree"]["branches"];
    ASSERT_EQ(entries.size(), 2u);
    for (int o = 0; o < 2; ++o) {
        EXPECT_EQ(entries[o]["outcome"], o);
        EXPECT_EQ(entries[o]["p"], 0.5);
        EXPECT_EQ(entries[o]["p_exact"], "1/2");
        EXPECT_EQ(entries[o]["weight_exact"], "1/2");
        EXPECT_EQ(entries[o]["leaf"], o);
    }
    EXPECT_EQ(tree["leaves"].size(), 2u);
    EXPECT_EQ(tree["total_weight"], 1.0);
}

// Each of the count qubits gives a fair outcome, and the closing x on all of them keeps the
// measurements in the middle, so the tree has 2^count leaves.
std::string middle_measurements(unsigned count) {
    std::string text = "OPENQASM 3.0;\nqubit[" + std::to_string(count) + "] q;\nbit[" + std::to_string(count) + "] c;\n";
    text += "h q;\nc = measure q;\nx q;\n";
    return text;
}

TEST(DebugCommand, BranchLimit) {
    // Ten qubits give 2^10 = 1024 leaves, exactly the limit, each of weight 1/1024; eleven would
    // give 2048 and are refused.
    const Json ten = run_ok("branches", step_args(middle_measurements(10)));
    EXPECT_EQ(ten["leaves"].size(), 1024u);
    EXPECT_DOUBLE_EQ(ten["total_weight"].get<double>(), 1.0);
    EXPECT_EQ(ten["leaves"][1023]["weight_exact"], "1/1024");
    EXPECT_EQ(run_error("branches", step_args(middle_measurements(11))),
              "this program's measurements branch more than 1024 ways; step one path with outcomes instead");
}

// A path holds branching decisions only: the final measurement of q0 decides by itself.
TEST(DebugCommand, PathEntriesGoToBranchingDecisions) {
    Json args = step_args(
        "OPENQASM 3.0; qubit[2] q; bit[2] c;\nx q[0]; c[0] = measure q[0];\nh q[1]; c[1] = measure q[1]; x q[1];\n");
    // One outcome for two measurements: it must go to q1, which has a gate after its measurement,
    // while q0's reading of 1 is certain and uses up no entry.
    args["outcomes"] = Json::array({1});
    args["to"] = "end";
    const Json report = run_ok("step", args);
    ASSERT_EQ(report["decisions"].size(), 2u);
    EXPECT_EQ(report["decisions"][0]["qubit"], 0);
    EXPECT_EQ(report["decisions"][0]["outcome"], 1);
    EXPECT_EQ(report["decisions"][0]["by"], "certain");
    EXPECT_EQ(report["decisions"][1]["qubit"], 1);
    EXPECT_EQ(report["decisions"][1]["outcome"], 1);
    EXPECT_EQ(report["decisions"][1]["by"], "recorded");
    EXPECT_EQ(report["outcomes"], Json::array({1}));
    EXPECT_EQ(report["classical"], "11");

    // The leaf's outcomes step the same path.
    const Json tree = run_ok("branches", args);
    // The request still carries outcomes and to, yet the tree has both leaves and not just the one
    // on that path.
    ASSERT_EQ(tree["leaves"].size(), 2u);
    for (const Json& leaf : tree["leaves"]) {
        // A fresh copy keeps the program and the end position and replaces the outcomes, so each
        // leaf is stepped on its own.
        Json again = args;
        again["outcomes"] = leaf["outcomes"];
        const Json stepped = run_ok("step", again);
        EXPECT_EQ(stepped["outcomes"], leaf["outcomes"]);
        EXPECT_EQ(stepped["weight"], leaf["weight"]);
    }
}

// Each row is a call name, its arguments as JSON text and the whole message expected. The messages
// are compared in full, so any change of wording has to be made here too.
TEST(DebugCommand, RequestErrors) {
    struct Case {
        const char* name;
        std::string args;
        const char* message;
    };
    // The program's key and value without the braces, so that a row can add its own keys after it.
    // The program has a single qubit, which is why probing [0, 0] is refused against 1 qubits.
    const std::string q = R"("qasm": "OPENQASM 3.0; qubit q; bit c; h q; c = measure q;")";
    const Case cases[] = {
        {"Step", "{}", "no debugger call Step; the calls are step and branches"},
        {"step", "[1]", "give \"qasm\": the program"},
        {"step", R"({"qasm": 3})", "give \"qasm\": the program"},
        {"step", ("{" + q + R"(, "inputs": [1]})"), "give \"inputs\" as an object of whole numbers, as {\"n\": 5}"},
        {"step", ("{" + q + R"(, "inputs": {"n": 2.5}})"), "inputs: n takes a whole number"},
        {"step", ("{" + q + R"(, "method": "stabilizer"})"),
         "stabilizer: the debugger steps exact, statevector or density_matrix (or auto)"},
        {"step", ("{" + q + R"(, "method": "statevector", "noise": {"readout": 0.1}})"),
         "statevector runs no noise: under noise the debugger steps the density matrix (method density_matrix, or "
         "auto)"},
        {"step", ("{" + q + R"(, "outcomes": [2]})"),
         "give \"outcomes\" as a list of 0 and 1, one for each measurement in the order the path meets them"},
        {"step", ("{" + q + R"(, "outcomes": "012"})"),
         "give \"outcomes\" as a list of 0 and 1, one for each measurement in the order the path meets them"},
        {"step", ("{" + q + R"(, "outcomes": 1})"),
         "give \"outcomes\" as a list of 0 and 1, one for each measurement in the order the path meets them"},
        {"step", ("{" + q + R"(, "probe": {"qubits": "0"}})"), "probe.qubits: a list of qubit numbers"},
        {"step", ("{" + q + R"(, "probe": {"cut": [0.5]}})"), "probe.cut: a list of qubit numbers"},
        {"step", ("{" + q + R"(, "probe": {"qubits": [0, 0]}})"),
         "probe.qubits: from 1 to 6 of the program's 1 qubits, each once"},
        {"step", ("{" + q + R"(, "to": 2, "line": 1})"), "give \"to\" (a position) or \"line\", not both"},
        {"step", ("{" + q + R"(, "to": null, "line": null})"), "give \"to\" (a position) or \"line\", not both"},
        {"step", ("{" + q + R"(, "to": "start"})"), "\"to\" is a position (a number of steps) or \"end\""},
        {"step", ("{" + q + R"(, "to": -1})"), "\"to\" is a position (a number of steps) or \"end\""},
        {"step", ("{" + q + R"(, "to": 1.5})"), "\"to\" is a position (a number of steps) or \"end\""},
        {"step", ("{" + q + R"(, "line": "1"})"), "\"line\" is a line number"},
        {"step", ("{" + q + R"(, "line": 99})"), "no step of the program is on line 99"},
    };
    for (const Case& c : cases) {
        // The text is parsed here, before the call, so each row must be valid JSON even where the
        // request is wrong; unparsable text is tried through debug_work below.
        EXPECT_EQ(run_error(c.name, Json::parse(c.args)), c.message) << c.args;
    }
}

// The density matrix has a lower limit than the state vector: 8 qubits step under noise and 9
// don't.
TEST(DebugCommand, NoisyMethodsAndLimits) {
    Json nine = step_args(qubits_program(9));
    nine["noise"] = Json::parse(R"({"depolarizing_1q": 0.01})");
    EXPECT_EQ(run_error("step", nine),
              "9 qubits: the debugger's density matrix holds at most 8 (4^8 entries at every step); debug it without "
              "noise, on the state vector");
    Json eight = step_args(qubits_program(8));
    eight["noise"] = nine["noise"];
    EXPECT_EQ(run_ok("step", eight)["method"], "density_matrix");
    // Without noise there is nothing to compare the state with, so a density matrix chosen by name
    // reports no ideal entry.
    Json noiseless = step_args(qubits_program(1));
    noiseless["method"] = "density_matrix";
    const Json report = run_ok("step", noiseless);
    EXPECT_EQ(report["method"], "density_matrix");
    EXPECT_FALSE(report.contains("ideal"));
    Json numbered = step_args(qubits_program(1));
    // A method that isn't a string is no error here: the Clifford program steps on the exact
    // method, as it does when no method is given.
    numbered["method"] = 3;
    EXPECT_EQ(run_ok("step", numbered)["method"], "exact");
}

// The angle 0.3 is no dyadic multiple of 2π. Auto falls back to the state vector, but naming exact
// gives an error instead of a silent change of method.
TEST(DebugCommand, ExactRefusesAnAngleThatAutoSteps) {
    Json args = step_args("OPENQASM 3.0;\nqubit q;\nrx(0.3) q;\n");
    EXPECT_EQ(run_ok("step", args)["method"], "statevector");
    args["method"] = "exact";
    const std::string message = run_error("step", args);
    // Finding the text at index 0 makes this a test of the prefix; the detail between the two
    // checked pieces is left free.
    EXPECT_EQ(message.rfind("the exact method takes this program's angles only as dyadic multiples of 2π: ", 0), 0u)
        << message;
    EXPECT_NE(message.find("; debug it on the statevector method"), std::string::npos) << message;
}

TEST(DebugCommand, LinePositions) {
    Json args = step_args("OPENQASM 3.0;\nqubit q;\nbit c;\nh q;\nx q;\nc = measure q;\n");
    args["line"] = 4;
    EXPECT_EQ(run_ok("step", args)["position"], 0);
    args["line"] = 6;
    const Json report = run_ok("step", args);
    EXPECT_EQ(report["position"], 2);
    EXPECT_EQ(report["next"]["kind"], "measure");
    EXPECT_EQ(report["next"]["line"], 6);

    Json skipped = step_args("OPENQASM 3.0;\nqubit q;\nbit c;\nc = measure q;\nif (c == 1) {\n  x q;\n}\n");
    skipped["line"] = 6;
    EXPECT_EQ(run_error("step", skipped), "this path ends before it reaches line 6");
    // Outcomes may also be a string of digits. Asking for 1 doesn't force the way into the body,
    // because a reading with probability 0 is refused.
    skipped["outcomes"] = "1";
    EXPECT_EQ(run_error("step", skipped),
              "outcome 1 for the measurement of q0 on line 4 (decision 1) has probability 0 on this path");
}

// Here args is a string holding JSON, not an object, so empty text is a parse error and not an
// empty request.
TEST(DebugWork, ReadsTheArgumentsText) {
    Json command = Json::object();
    command["name"] = "step";
    command["args"] = "";
    auto empty = debug_work(command);
    ASSERT_FALSE(empty.ok());
    EXPECT_EQ(empty.error().rfind("step: the arguments are not JSON: ", 0), 0u) << empty.error();

    // With neither to nor line in the request, the step report is for position 0.
    command["args"] = Json(step_args(bell)).dump();
    auto answer = debug_work(command);
    ASSERT_TRUE(answer.ok()) << answer.error();
    EXPECT_EQ((*answer)["position"], 0);

    command["name"] = "walk";
    EXPECT_EQ(debug_work(command).error(), "no debugger call walk; the calls are step and branches");
    // The name is still walk, yet the error is about args: a missing key is reported ahead of an
    // unknown call.
    command.erase("args");
    EXPECT_EQ(debug_work(command).error(),
              "invalid args `args` for command `debug`: command debug missing required key args");
}

}  // namespace
}  // namespace vop::debug
