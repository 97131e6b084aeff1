// The cutrank arm through the planner: counts, amplitudes with the global phase, both precisions.
#include <gtest/gtest.h>

#include <cmath>

#include "planner/planner.hpp"
#include "run/planned_test_support.hpp"
#include "catalog/plan.hpp"
#include "sim/cutrank/cutrank_test_support.hpp"
#include "sim/cutrank/search.hpp"

namespace vop::run {
namespace {

// Job memory for the refusal tests, ample for their small circuits, so memory is not what stops
// them.
constexpr std::uint64_t gib = std::uint64_t{1} << 30;

TEST(CutrankRun, BellCounts) {
    const Json a = run_test::run_planned_ok({{"qasm", "OPENQASM 3.0; qubit[2] q; bit[2] c; h q[0]; cx q[0], q[1]; c = measure q;"},
                           {"method", "cutrank"},
                           {"shots", 1000}});
    EXPECT_EQ(a["plan"]["why"],
              "Clifford circuit then one layer of one-qubit gates on 2 qubits: summed exactly by cut-rank, the widest cut "
              "1 bits, the table in double precision");
    const Json& r = a["result"];
    EXPECT_EQ(r["accuracy"]["class"], "exact");
    EXPECT_EQ(r["accuracy"]["max_cut"], 1);
    // A single cut of width 1 makes the work 3; the two-qubit job further down, with its cuts of
    // width 0, has 2.
    EXPECT_EQ(r["accuracy"]["order_work"], 3.0);
    std::uint64_t total = 0;
    for (const auto& [key, value] : r["counts"].items()) {
        // The two qubits of a Bell pair agree, so a mixed reading such as "01" would mean a wrong
        // sum.
        EXPECT_TRUE(key == "00" || key == "11") << key;
        total += value.get<std::uint64_t>();
    }
    EXPECT_EQ(total, 1000u);
    // The job asked for shots only, so the answer carries no amplitudes.
    EXPECT_FALSE(r.contains("amplitudes"));
}

TEST(CutrankRun, Refusals) {
    // One qubit above the limit of 4096.
    auto wide = planner::run_planned_job({{"qasm", "OPENQASM 3.0; qubit[4097] q; h q[0];"}, {"method", "cutrank"}, {"shots", 1}}, gib);
    ASSERT_FALSE(wide);
    EXPECT_EQ(wide.error(), "cutrank holds at most 4096 qubits [J011]");
    auto observables = planner::run_planned_job(
        {{"qasm", "OPENQASM 3.0; qubit[2] q; h q[0];"}, {"method", "cutrank"}, {"observables", {"Z0"}}}, gib);
    ASSERT_FALSE(observables);
    EXPECT_EQ(observables.error(), "cutrank answers counts and amplitudes [J011]");
    // The single-precision form cannot be asked for by this name; the test checks the failure and
    // leaves its wording open.
    auto single = planner::run_planned_job({{"qasm", "OPENQASM 3.0; qubit[2] q; h q[0];"}, {"method", "cutrank_single"}, {"shots", 1}}, gib);
    ASSERT_FALSE(single);
}

// A job's memory short of what the run needs beside its table: the refusal names the table
// with its real size, what the run needs in all and the memory there is.
TEST(CutrankRun, ShortOfMemoryNamesTheTableAndTheBytes) {
    const Json bell = {{"qasm", "OPENQASM 3.0; qubit[2] q; bit[2] c; h q[0]; cx q[0], q[1]; c = measure q;"},
                       {"method", "cutrank"},
                       {"shots", 10}};
    // The single-precision table of 2^1 entries is 16 bytes; with a sixteenth more, the order's
    // records (32 x 2 qubits x 1 word = 64 bytes) and 256 MiB to work in, the run needs 268435537.
    EXPECT_EQ(cutrank_table_bytes(CutSummary{1, 2, 3.0}, true), 268435537u);
    // Far below the 268435537 bytes that even the single-precision table needs, so no choice of
    // precision can save the run.
    auto short_of_memory = planner::run_planned_job(bell, 100000000);
    ASSERT_FALSE(short_of_memory);
    EXPECT_EQ(short_of_memory.error(),
              "the widest cut along the best order found is 1 bits: a table of 2^1 entries (16 bytes in single "
              "precision) and the run around it need 268435537 bytes, more than a job's memory (100000000 bytes) "
              "[J011]");
}

TEST(CutrankRun, AmplitudeBitsNameQubitsFromTheLast) {
    // The x gate flips q[0], the rightmost character, so "01" holds the whole amplitude and "10"
    // none.
    const Json a = run_test::run_planned_ok({{"qasm", "OPENQASM 3.0; include \"stdgates.inc\"; qubit[2] q; x q[0];"},
                           {"method", "cutrank"},
                           {"amplitudes", {"01", "10"}}});
    const Json& r = a["result"];
    EXPECT_NEAR(r["amplitudes"][0]["re"].get<double>(), 1.0, 1e-12);
    EXPECT_NEAR(r["amplitudes"][0]["im"].get<double>(), 0.0, 1e-12);
    EXPECT_NEAR(r["amplitudes"][1]["re"].get<double>(), 0.0, 1e-12);
    // The phase was tracked here, so the note about an unknown phase must be absent.
    EXPECT_FALSE(r.contains("global_phase"));
    EXPECT_FALSE(r.contains("counts"));
    EXPECT_EQ(r["accuracy"]["order_work"], 2.0);  // every cut of width 0
}

TEST(CutrankRun, AutoTakesCliffordThenOneLayer) {
    std::string body = "h q[0];";
    // One h and a chain of 39 cx gates tie the 40 qubits into one state whose halves share a
    // single bit, which keeps the widest cut at 1.
    for (int i = 0; i < 39; ++i) body += " cx q[" + std::to_string(i) + "], q[" + std::to_string(i + 1) + "];";
    // No method is named, so the planner chooses. The rx(0.3) on the whole register is not
    // Clifford, which rules out the stabilizer method but fits as the one closing layer.
    const Json a = run_test::run_planned_ok({{"qasm", "OPENQASM 3.0; include \"stdgates.inc\"; qubit[40] q; bit[40] c; " + body +
                                        " rx(0.3) q; c = measure q;"},
                           {"shots", 100}});
    EXPECT_EQ(a["plan"]["method"], "cutrank");
    const std::string why = a["plan"]["why"];
    // Only the start is compared, since the text goes on with the precision and the reasons
    // against other methods.
    EXPECT_TRUE(why.starts_with("Clifford circuit then one layer of one-qubit gates on 40 qubits: summed exactly by "
                                "cut-rank, the widest cut 1 bits"))
        << why;
    EXPECT_NE(why.find("; not stabilizer: "), std::string::npos) << why;
    std::uint64_t total = 0;
    for (const auto& [key, value] : a["result"]["counts"].items()) total += value.get<std::uint64_t>();
    EXPECT_EQ(total, 100u);
}

// Amplitudes, global phase included, against the state vector in double precision and, with a
// budget that only the single-precision table fits, in single precision.
TEST(CutrankRun, AmplitudesMatchTheStateVector) {
    for (std::uint64_t seed = 1; seed <= 2; ++seed) {
        // Seeds 1 and 2 give 8 and 11 qubits, small enough for a full state vector to serve as the
        // reference.
        const std::uint32_t n = 5 + static_cast<std::uint32_t>(seed) * 3;
        const std::string text = vop_test::random_cutrank_text(n, 10 * static_cast<int>(n), seed + 100, true);
        Json request{{"qasm", text}};
        Json amplitudes = Json::array();
        for (std::uint64_t i = 0; i < 10; ++i) {
            std::string bits;
            // The multiplier scatters the ten bit strings over the state: for seed 1, i = 0 gives
            // "10000000" and later ones look random. Reading order does not matter here, as both
            // methods get the same strings.
            for (std::uint32_t q = 0; q < n; ++q) bits += ((i * 2654435761u + seed) >> q) & 1 ? '1' : '0';
            amplitudes.push_back(bits);
        }
        request["amplitudes"] = amplitudes;
        request["method"] = "statevector";
        const Json dense = run_test::run_planned_ok(request)["result"];
        request["method"] = "cutrank";
        const Json exact = run_test::run_planned_ok(request)["result"];
        EXPECT_EQ(exact["accuracy"]["class"], "exact");
        // The order is searched again outside the run to learn its widest cut, from which the
        // budget for the single-precision run is worked out.
        const CutOrder quick = search_cut_order(vop_test::read_program(text), false).value();
        CutSummary summary;
        summary.widest = static_cast<std::uint32_t>(widest_cut(quick));
        summary.qubits = n;
        summary.entries = 0;
        // The budget is exactly what the single-precision table needs, so the larger
        // double-precision one cannot fit; the class "single" below confirms which was used.
        const Json single = run_test::run_planned_ok(request, cutrank_table_bytes(summary, true))["result"];
        EXPECT_EQ(single["accuracy"]["class"], "single");
        for (std::size_t i = 0; i < amplitudes.size(); ++i) {
            // Real and imaginary parts are compared apart, so a wrong global phase fails even
            // where the magnitudes agree.
            for (const char* part : {"re", "im"}) {
                const double want = dense["amplitudes"][i][part].get<double>();
                EXPECT_NEAR(exact["amplitudes"][i][part].get<double>(), want, 1e-12) << text;
                // Single precision gets a wider tolerance, 2e-6 against 1e-12; the program text is
                // printed so a failure can be repeated.
                EXPECT_NEAR(single["amplitudes"][i][part].get<double>(), want, 2e-6) << text;
            }
        }
    }
}

// 47 h gates on 4096 qubits pass the tracking budget: the amplitudes come without the phase and
// say so after the amplitudes.
TEST(CutrankRun, GlobalPhaseNotFixedPastTheTrackingBudget) {
    std::string body;
    for (int i = 0; i < 47; ++i) body += "h q[" + std::to_string(i) + "];";
    // 4096 qubits is the most the method takes, so the large register makes tracking costly with
    // few gates.
    const Json a = run_test::run_planned_ok({{"qasm", "OPENQASM 3.0; include \"stdgates.inc\"; qubit[4096] q; " + body},
                                             {"method", "cutrank"},
                                             {"amplitudes", {std::string(4096, '0')}}});
    const Json& r = a["result"];
    // The phase is unknown, so only the magnitude can be checked. Each h gives a factor of 2^-0.5,
    // and 47 of them give 2^-23.5, about 8.4e-8, far above the tolerance of 1e-18.
    EXPECT_NEAR(std::hypot(r["amplitudes"][0]["re"].get<double>(), r["amplitudes"][0]["im"].get<double>()),
                std::pow(2.0, -23.5), 1e-18);
    EXPECT_EQ(r["global_phase"],
              "not fixed: tracking it exactly would take more than one job may; the amplitudes share one unknown phase, "
              "and their magnitudes and relative phases are exact");
    // The note must directly follow the amplitudes it speaks of, so this checks key order and not
    // just presence.
    EXPECT_EQ(std::next(r.find("amplitudes")).key(), "global_phase");
}

TEST(CutrankRun, CountsMeasureIntoTheirBits) {
    // Qubit 0 is always 1 and lands in bit 2; qubit 1 lands in bit 0 and reads 0.
    const Json a = run_test::run_planned_ok({{"qasm", "OPENQASM 3.0; include \"stdgates.inc\"; qubit[2] q; bit[3] c; x q[0]; ry(0.0) q[1]; "
                                    "c[2] = measure q[0]; c[0] = measure q[1];"},
                           {"method", "cutrank"},
                           {"shots", 50}});
    // Bit 2 is the leftmost character. Bit 1 is not measured into and stays 0, so all 50 shots
    // read "100".
    EXPECT_EQ(a["result"]["counts"], (Json{{"100", 50}}));
}

}  // namespace
}  // namespace vop::run
