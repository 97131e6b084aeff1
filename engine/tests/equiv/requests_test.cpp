/*
 * Sends named JSON requests to rewrite_request and pins the replies, down to error wording and key
 * order, then checks the QASM writer on hand-built gate lists. Two helpers split the request
 * tests: one expects a refusal and hands back its text, the other expects success and hands back
 * the JSON. Because the JSON type keeps insertion order, comparing dump() strings also fixes the
 * order of the fields. Replies whose tail comes from the program reader are matched by prefix.
 */
#include "equiv/rewrite/requests.hpp"

#include <gtest/gtest.h>

#include "compile/circuit_qasm.hpp"
#include "dense_oracle.hpp"

namespace vop::equiv {
namespace {

using Json = nlohmann::ordered_json;

// An unexpected success is recorded as a failure and yields an empty string, which also fails the
// caller's comparison or prefix search.
std::string message(std::string_view name, const Json& args) {
    auto out = rewrite_request(name, args);
    EXPECT_FALSE(out.ok());
    return out.ok() ? std::string() : out.error();
}

// On an error the error text goes into the test log and a null comes back, so the caller's field
// checks fail too.
Json equiv_requests_answer(std::string_view name, const Json& args) {
    auto out = rewrite_request(name, args);
    EXPECT_TRUE(out.ok()) << (out.ok() ? "" : out.error());
    return out.ok() ? *out : Json(nullptr);
}

const std::string one = "OPENQASM 3.0;\nqubit[2] q;\nh q[0];\nh q[0];\nx q[1];\n";

// Names match case-sensitively, so "Apply" is unknown while "apply" is served.
TEST(RewriteRequest, Messages) {
    EXPECT_EQ(message("Apply", Json::object()), "Apply: no such call on the rewrites");
    EXPECT_EQ(message("rewrite", Json::object()), "rewrite: no such call on the rewrites");
    EXPECT_EQ(message("", Json::object()), ": no such call on the rewrites");
    EXPECT_EQ(message("simplify", Json::array()), "simplify: give \"qasm\"");
    EXPECT_EQ(message("apply", Json{{"qasm", one}}), "apply: give \"id\"");
    EXPECT_EQ(message("apply", Json{{"id", "x"}}), "apply: give \"qasm\"");
    // The id is well formed but the program cannot be read; the reply blames the id, not the text.
    EXPECT_EQ(message("apply", Json{{"id", "cancel:3,4"}, {"qasm", "not a program"}}),
              "cancel:3,4: no such rewrite of this program");
    // A value of the wrong type gets the same message as a missing one.
    EXPECT_EQ(message("options", Json{{"qasm", 3}}), "options: give \"qasm\"");
    EXPECT_EQ(message("prove", Json{{"b", one}}), "prove: give \"a\"");
    // Both programs are unreadable here, and the first one is reported.
    EXPECT_EQ(message("explain", Json{{"a", "bad"}, {"b", "worse"}}).find("a does not read: "), 0u);
    EXPECT_EQ(message("prove", Json{{"a", one}, {"b", one}, {"inputs", {{"n", 1.5}}}}).find("inputs: "), 0u);
    EXPECT_EQ(message("prove", Json{{"a", one}, {"b", one}, {"inputs", {{"n", "x"}}}}).find("inputs: "), 0u);
    // A null "inputs" is accepted, unlike the fractional and string values refused just above.
    EXPECT_TRUE(rewrite_request("prove", Json{{"a", one}, {"b", one}, {"inputs", nullptr}}).ok());
}

TEST(RewriteRequest, OptionsAndApply) {
    const Json options = equiv_requests_answer("options", Json{{"qasm", one}});
    EXPECT_EQ(options["options"][0]["id"], "cancel:3,4");
    EXPECT_EQ(equiv_requests_answer("apply", Json{{"id", "cancel:3,4"}, {"qasm", one}}).dump(),
              R"({"result":"OPENQASM 3.0;\nqubit[2] q;\nx q[1];\n","why":"h q[0] and h q[0] cancel"})");
}

TEST(RewriteRequest, Simplify) {
    // The gate counts leave measurements out: t, t and rz make 3, then s and rz make 2. The
    // register-wide measure comes back as one assignment per bit.
    const Json out = equiv_requests_answer("simplify", Json{{"qasm", "OPENQASM 3.0;\nqubit[2] q;\nbit[2] c;\nt q[0];\nt q[0];\nrz(0.5) q[1];\nc = measure q;\n"}});
    EXPECT_EQ(out.dump(),
              R"({"steps":[{"rule":"merge","why":"t q[0] and t q[0] merge into s q[0]"}],"gates":[3,2],"result":"OPENQASM 3.0;\nqubit[2] q;\nbit[2] c;\ns q[0];\nrz(0.5) q[1];\nc[0] = measure q[0];\nc[1] = measure q[1];\n"})");
    const Json empty = equiv_requests_answer("simplify", Json{{"qasm", "OPENQASM 3.0;\nqubit[1] q;\nbit[1] c;\nc[0] = measure q[0];\n"}});
    EXPECT_EQ(empty.dump(),
              R"({"steps":[],"gates":[0,0],"result":"OPENQASM 3.0;\nqubit[1] q;\nbit[1] c;\nc[0] = measure q[0];\n"})");
}

TEST(RewriteRequest, ProveAndExplain) {
    const std::string a = "OPENQASM 3.0;\nqubit[2] q;\nh q[0];\nt q[1];\n";
    const std::string b = "OPENQASM 3.0;\nqubit[2] q;\nt q[1];\nh q[0];\n";
    EXPECT_EQ(equiv_requests_answer("prove", Json{{"a", a}, {"b", b}})["how"], "rewrites");
    // Differing widths are an ordinary "unproved" answer, not an error, so the request still
    // succeeds.
    EXPECT_EQ(equiv_requests_answer("prove", Json{{"a", a}, {"b", "OPENQASM 3.0;\nqubit[3] q;\n"}}).dump(),
              R"({"verdict":"unproved","how":"rewrites","why":"the first followed by the second's inverse does not rewrite to nothing; that concludes nothing"})");
    const Json same = equiv_requests_answer("explain", Json{{"a", one}, {"b", one}});
    EXPECT_EQ(same["found"], true);
    EXPECT_EQ(same["reordered"], false);
    EXPECT_EQ(same["a_steps"], same["b_steps"]);
    EXPECT_EQ(same["gates"].dump(), "[3,3]");
    // The h pair cancels and leaves x q[1], a form of one gate, although "gates" reports the 3
    // each program started with.
    EXPECT_EQ(same["form"], 1);
    auto rz = [](const char* angle) { return "OPENQASM 3.0;\nqubit[1] q;\nrz(" + std::string(angle) + ") q[0];\n"; };
    // An angle gap of 1e-10 still counts as the same form, while the gap of 0.1 below does not.
    EXPECT_EQ(equiv_requests_answer("explain", Json{{"a", rz("0.5")}, {"b", rz("0.5 + 1e-10")}})["found"], true);
    const Json apart = equiv_requests_answer("explain", Json{{"a", rz("0.5")}, {"b", rz("0.6")}});
    EXPECT_EQ(apart["found"], false);
    EXPECT_EQ(apart["reordered"], false);
    const Json wider = equiv_requests_answer("explain", Json{{"a", one}, {"b", "OPENQASM 3.0;\nqubit[3] q;\nh q[0];\n"}});
    EXPECT_EQ(wider["found"], false);
    // The single step is the cancelled h pair; it is reported even though no match is found.
    EXPECT_EQ(wider["a_steps"].size(), 1u);
    EXPECT_EQ(wider["gates"].dump(), "[3,1]");
    // Forms that differ but whose difference rewrites to nothing.
    const Json through = equiv_requests_answer("explain", Json{{"a", "OPENQASM 3.0;\nqubit[2] q;\ncx q[0], q[1];\nz q[0];\n"},
                                                {"b", "OPENQASM 3.0;\nqubit[2] q;\nz q[0];\ncx q[0], q[1];\n"}});
    EXPECT_EQ(through["found"], true);
    // z commutes with the control of cx, so the programs agree; "reordered" tells this route from
    // the identical forms above, where it is false.
    EXPECT_EQ(through["reordered"], true);
}

TEST(CircuitQasm, WritesGatesAndMeasurements) {
    using qasm::GateKind;
    const std::vector<qasm::Op> ops = {{GateKind::Rz, {0}, {0.5}}, {GateKind::U, {1}, {1e-5, 2e16, 0.0}}, {GateKind::Cx, {0, 1}, {}}};
    // The pairs cross over, so a writer that joined equal-numbered qubits and bits would fail.
    const std::vector<qasm::MeasurementPair> m = {{1, 0}, {0, 1}};
    EXPECT_EQ(write_circuit_qasm(ops, 2, m, 2),
              "OPENQASM 3.0;\nqubit[2] q;\nbit[2] c;\nrz(0.5) q[0];\nu(1e-5, 2e16, 0.0) q[1];\ncx q[0], q[1];\n"
              "c[0] = measure q[1];\nc[1] = measure q[0];\n");
    // With zero bits no bit register is declared.
    EXPECT_EQ(write_circuit_qasm({}, 3, {}, 0), "OPENQASM 3.0;\nqubit[3] q;\n");
    // What it writes reads back to the same gates (angles of a turn or less, which the reader
    // keeps as written).
    const std::vector<qasm::Op> small = {{GateKind::Rz, {0}, {0.5}}, {GateKind::U, {1}, {1e-5, -2.75, 0.0}},
                                         {GateKind::Cx, {0, 1}, {}}};
    EXPECT_EQ(equiv_test::read(write_circuit_qasm(small, 2, m, 2)).ops, small);
}

}  // namespace
}  // namespace vop::equiv
