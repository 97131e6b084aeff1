/*
 * Checks the JSON report that describes a debug session at its current position. A helper opens a
 * session, starts it and seeks to a position, in that order, and the report is then built from the
 * const session. The tests cover the member order, the listing of amplitudes, the digests, the
 * probe of chosen qubits and the comparison with a noiseless path. States are reported in a common
 * order with qubit 0 as the most significant index bit, while the printed bit strings put qubit 0
 * on the right.
 */
#include "debug/report.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "debug/stepping.hpp"
#include "receipt/receipt.hpp"

namespace vop::debug {
namespace {

// Each stage needs the one before it: starting prepares the state that seeking then evolves. A
// failed open returns an empty session, since the later calls would have nothing to work on.
DebugSession at(const std::string& qasm, std::uint64_t position, const char* method = "auto") {
    Json args = Json::object();
    args["qasm"] = qasm;
    args["method"] = method;
    auto session = open_debug_session(args);
    EXPECT_TRUE(session.ok()) << (session.ok() ? "" : session.error());
    if (!session.ok()) return DebugSession{};
    EXPECT_TRUE(start_debug_session(*session, {}).ok());
    EXPECT_TRUE(seek_position(*session, position).ok());
    return std::move(*session);
}

Json report_of(const DebugSession& session, const ReportOptions& options = {}) {
    auto report = debug_state_report(session, options);
    EXPECT_TRUE(report.ok()) << (report.ok() ? "" : report.error());
    return report.ok() ? *report : Json();
}

TEST(DebugReport, OneQubitAtTheStart) {
    const DebugSession s = at("OPENQASM 3.0;\nqubit q;\nh q;\n", 0, "statevector");
    const Json report = report_of(s);
    const std::vector<std::string> members = {"ok", "method", "accuracy", "qubits", "bits", "position", "at_end",
                                              "next", "last", "decisions", "outcomes", "weight", "classical", "bloch",
                                              "entanglement", "state"};
    std::vector<std::string> keys;
    for (const auto& item : report.items()) keys.push_back(item.key());
    // The comparison includes the order of the members, so adding or moving one in the report
    // changes this test.
    EXPECT_EQ(keys, members);
    // Nothing has run at position 0, so there is no last step, and a single qubit offers no cut
    // for entanglement.
    EXPECT_TRUE(report["last"].is_null());
    EXPECT_TRUE(report["entanglement"].is_null());
    const Json& state = report["state"];
    EXPECT_EQ(state["norm"], 1.0);
    EXPECT_EQ(state["purity"], 1);
    EXPECT_EQ(state["nonzero"], 1);
    EXPECT_EQ(state["of"], 2);
    EXPECT_EQ(state["amplitudes"].dump(), R"([{"bits":"0","re":1.0,"im":0.0,"p":1.0,"phase":0.0}])");
}

TEST(DebugReport, ListingOrderAndBitStrings) {
    // Index 4 is binary 100, which sets qubit 2; written with qubit 0 on the right and one
    // character per qubit, it reads 001 reversed from the index.
    EXPECT_EQ(bit_string(4, 3), "001");
    EXPECT_EQ(bit_string(0, 0), "");
    const double p[4] = {0.25, 0.5, 0.25, 1e-13};
    // The count covers the whole distribution, not the one entry asked for. It is 3 and not 4
    // because 1e-13 is treated as zero.
    const TopList list = top_probabilities(p, 2, 1);
    EXPECT_EQ(list.count, 3u);
    EXPECT_EQ(list.entries.dump(), R"([{"bits":"10","p":0.5}])");
    const TopList two = top_probabilities(p, 2, 3);
    // Indices 0 and 2 tie at 0.25 and keep index order: index 0 prints as 00 and index 2, with
    // qubit 0 set, as 01.
    EXPECT_EQ(two.entries[1]["bits"], "00");
    EXPECT_EQ(two.entries[2]["bits"], "01");
}

TEST(DebugReport, ExactDigestIsTheStatevectorDigest) {
    const DebugSession s = at("OPENQASM 3.0;\nqubit[2] q;\nh q[0];\ncx q[0], q[1];\n", 2);
    ASSERT_EQ(s.method, DebugMethod::Exact);
    const Json report = report_of(s);
    // The digest is taken from the integer amplitudes themselves, not from the doubles used for
    // the listing.
    EXPECT_EQ(report["state"]["digest"], hex_digest(statevector_digest(std::get<ExactState>(s.state))));
    EXPECT_EQ(report["accuracy"]["class"], "bit-exact");
    // Bell amplitudes at indices 0 and 3, reversed to the common order (both symmetric here).
    EXPECT_EQ(report["state"]["amplitudes"][0]["bits"], "00");
    EXPECT_EQ(report["state"]["amplitudes"][1]["bits"], "11");
}

TEST(DebugReport, StatevectorDigestSeesTheLastBit) {
    DebugSession s = at("OPENQASM 3.0;\nqubit q;\nh q;\n", 1, "statevector");
    const std::string before = report_of(s)["state"]["digest"];
    auto& vector = std::get<StateVector>(s.state);
    // This moves one amplitude by the smallest possible step, which no tolerance would notice, yet
    // the digest must change.
    vector.re[1] = std::nextafter(vector.re[1], 2.0);
    EXPECT_NE(report_of(s)["state"]["digest"], before);
    EXPECT_EQ(before.size(), 64u);
}

TEST(DebugReport, ExactStateAsDoublesReversesTheIndex) {
    ExactState exact;
    exact.n = 3;
    exact.amplitudes.assign(8, ExactAmplitude{});
    exact.amplitudes[1].re = exact_one;  // qubit 0 set
    const DoubleState doubles = state_as_doubles(DebugState(exact));
    // Reversing three bits takes index 001 to 100, so the amplitude at 1 moves to 4, and exact_one
    // is scaled to 1.0.
    EXPECT_EQ(doubles.re[4], 1.0);
}

TEST(DebugReport, ProbeChecks) {
    const DebugSession s = at("OPENQASM 3.0;\nqubit[7] q;\nh q[0];\n", 1);
    const std::string message = "probe.qubits: from 1 to 6 of the program's 7 qubits, each once";
    // Too many, none, a repeated qubit and one out of range are all refused with the same message.
    for (const std::vector<std::uint32_t>& probe : std::vector<std::vector<std::uint32_t>>{
             {0, 1, 2, 3, 4, 5, 6}, {}, {1, 1}, {7}}) {
        ReportOptions options;
        options.probe_qubits = probe;
        EXPECT_EQ(debug_state_report(s, options).error(), message);
    }
    ReportOptions good;
    good.probe_qubits = std::vector<std::uint32_t>{0};
    const Json reduced = report_of(s, good)["reduced"];
    EXPECT_EQ(reduced["qubits"], Json::array({0}));
    // The indices are row, column, then real or imaginary part. After h the off-diagonal entry of
    // qubit 0 is 0.5.
    EXPECT_NEAR(reduced["matrix"][0][1][0].get<double>(), 0.5, 1e-15);
}

TEST(DebugReport, LengthAndOutlineLeaveTheSessionWhereItIs) {
    const DebugSession s = at("OPENQASM 3.0;\nqubit q;\nbit c;\nh q;\nc = measure q;\nif (c == 1) x q;\n", 1);
    ReportOptions options;
    options.length = true;
    options.outline = true;
    const Json report = report_of(s, options);
    EXPECT_EQ(report["position"], 1);
    // The measurement is an even choice, taken as 0, so the path has two steps: h and the
    // measurement.
    EXPECT_EQ(report["length"], 2);  // the likelier 0 skips the x
    // The outline covers the program rather than the path, so the skipped x is listed, but the
    // jump made from the if is not.
    ASSERT_EQ(report["outline"].size(), 3u);
    EXPECT_EQ(report["outline"][2]["label"], "x q0");
    EXPECT_EQ(s.position, 1u);
}

TEST(DebugReport, DensityBranchWithTheNoiselessPath) {
    Json args = Json::object();
    args["qasm"] = "OPENQASM 3.0;\nqubit[2] q;\nh q[0];\ncx q[0], q[1];\n";
    args["noise"] = Json::parse(R"({"depolarizing_2q": 0.1})");
    auto session = open_debug_session(args);
    ASSERT_TRUE(session.ok()) << session.error();
    ASSERT_TRUE(start_debug_session(*session, {}).ok());
    ASSERT_TRUE(seek_position(*session, 2).ok());
    const Json report = report_of(*session);
    EXPECT_NEAR(report["state"]["trace"].get<double>(), 1.0, 1e-12);
    EXPECT_LT(report["state"]["purity"].get<double>(), 1.0);
    EXPECT_EQ(report["state"]["nonzero"], 4);
    const Json& ideal = report["ideal"];
    // The error of 0.1 is shared among fifteen Pauli pairs. XX, YY and ZZ leave the Bell state as
    // it is, so the other twelve cost 0.1 * 12 / 15 = 0.08 and the fidelity is 0.92.
    EXPECT_NEAR(ideal["fidelity"].get<double>(), 1.0 - 0.1 * 12.0 / 15.0, 1e-12);
    EXPECT_EQ(ideal["probabilities"].size(), 2u);
    EXPECT_EQ(ideal["note"], "the same path without noise: its probabilities, and ⟨ψ|ρ|ψ⟩, the noisy state's fidelity to it");
    // For this mixture the trace norm of the partial transpose is twice the fidelity, 2 * 0.92 =
    // 1.84, so the value is log2(1.84), about 0.88.
    EXPECT_NEAR(report["entanglement"]["log_negativity"].get<double>(), std::log2(1.0 + 2.0 * (0.9 + 0.1 / 15.0 * 3.0) - 1.0), 1e-9);
}

}  // namespace
}  // namespace vop::debug
