/*
 * Runs whole estimate requests, from the JSON request to the response body, and checks both the
 * text a client sees and the typed results beside it. A request gives its program as a circuit,
 * counts or a routine, then a qubit, a calibration and options; `run_estimate` sweeps slowdowns
 * and returns a frontier with the index of the chosen entry. The tests tie the two views together,
 * as the body's estimate must equal the frontier entry at that index. `build_frontier` is also
 * called directly with made-up records, to reach ties and dominated choices.
 */
#include <gtest/gtest.h>

#include <string>

#include "estimate/model/schemes.hpp"
#include "estimate/run.hpp"
#include "json/json_text.hpp"

namespace {

using vop::estimate::EstimateRecord;
using vop::estimate::EstimateRun;
using vop::estimate::run_estimate;
using Json = nlohmann::ordered_json;

// Only Clifford gates and measurements, so this program needs no T states.
const std::string estimate_run_bell = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[2] q;\nh q[0];\ncx q[0], q[1];\nmeasure q;\n";
// One T gate, one rotation and one Toffoli, so each kind of non-Clifford cost appears exactly
// once.
const std::string t_program =
    "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[3] q;\nh q[0];\nt q[0];\ncx q[0], q[1];\nrz(0.3) q[2];\nccx q[0], q[1], q[2];\nmeasure q;\n";

// For requests that must succeed. A refusal is reported with its message and an empty run is
// returned, so tests of refusals call `run_estimate` directly instead.
EstimateRun run(Json request) {
    auto out = run_estimate(request);
    EXPECT_TRUE(out.ok()) << out.error();
    return out.ok() ? std::move(*out) : EstimateRun{};
}

// The ordered JSON type keeps members as they were inserted, so the joined string checks their
// order as well as their names. Each key is followed by a space, including the last one.
std::string estimate_run_keys(const Json& object) {
    std::string out;
    for (const auto& [key, value] : object.items()) out += key + " ";
    return out;
}

TEST(EstimateRun, ABellPairOnAnAssumedModel) {
    const EstimateRun r = run(Json{{"qasm", estimate_run_bell}, {"qubit", "us-e3"}, {"calibration", "assumed"}});
    const Json& body = r.body;
    // `clock` and `export` are missing from this list because the request did not ask for them.
    EXPECT_EQ(estimate_run_keys(body), "ok format program counts epsilon calibration options estimate frontier notes rotations ");
    EXPECT_EQ(body["format"], "vop.rodavar.estimate/1");
    EXPECT_EQ(estimate_run_keys(body["program"]), "origin digest qubits bound ");
    EXPECT_EQ(body["program"]["bound"], "exact");
    EXPECT_EQ(body["program"]["qubits"], 2);
    EXPECT_EQ(body["calibration"], Json::parse("{\"name\": \"assumed\", \"applies\": true, \"prefactor\": 0.03, "
                                               "\"threshold\": 0.01, \"decoder\": \"none: the planar model's source's assumed constants\"}"));
    EXPECT_EQ(estimate_run_keys(body["options"]), "budget qubit calibration max_slowdown ");
    // The request gave only the name "us-e3"; the options echo the full set of figures behind it.
    EXPECT_EQ(body["options"]["qubit"], Json::parse("{\"name\": \"us-e3\", \"instruction_set\": \"gate\", \"gate_ns\": 100000.0, "
                                                    "\"meas_ns\": 100000.0, \"clifford_error\": 0.001, \"t_error\": 0.000001}"));
    EXPECT_EQ(body["estimate"]["code"], "surface code");
    // A program without T states has no factory, and the member is then null instead of being left
    // out.
    EXPECT_EQ(body["estimate"]["factory"], nullptr);
    EXPECT_EQ(body["estimate"], body["frontier"][r.chosen]);
    EXPECT_EQ(r.frontier[r.chosen].slowdown, 1u);
    ASSERT_EQ(body["notes"].size(), 2u);
    EXPECT_EQ(r.schemes.size(), 1u);
    // Each frontier entry is slower and smaller than the one before.
    for (std::size_t i = 1; i < r.frontier.size(); ++i) {
        EXPECT_GE(r.frontier[i].estimate.runtime_ns, r.frontier[i - 1].estimate.runtime_ns);
        // The chosen entry is kept on the frontier even when another one beats it, so the fall in
        // qubits cannot be expected of a pair that includes it. The runtimes are in order for each
        // pair.
        if (i != r.chosen && i - 1 != r.chosen) {
            EXPECT_LT(r.frontier[i].estimate.physical_qubits, r.frontier[i - 1].estimate.physical_qubits);
        }
    }
}

// A limit of 1 leaves one slowdown to try, so the single entry must also be the chosen one.
TEST(EstimateRun, OneSlowdownGivesOneEntry) {
    const EstimateRun r = run(Json{{"qasm", t_program}, {"calibration", "assumed"}, {"max_slowdown", 1}});
    ASSERT_EQ(r.frontier.size(), 1u);
    EXPECT_EQ(r.chosen, 0u);
}

// Whatever calibration is asked for, its name is echoed but marked as not applying to this qubit,
// and two schemes are tried.
TEST(EstimateRun, MeasurementQubitsUseBothAssumedSchemes) {
    for (const char* calibration : {"exact_matching", "union_find", "assumed"}) {
        const EstimateRun r = run(Json{{"qasm", t_program}, {"qubit", "meas-e4"}, {"calibration", calibration}});
        EXPECT_EQ(r.body["calibration"]["applies"], false);
        EXPECT_EQ(r.body["calibration"]["name"], calibration);
        ASSERT_EQ(r.schemes.size(), 2u);
        // The chosen one is the better of the two at slowdown 1 by qubits x runtime.
        const auto& e = r.frontier[r.chosen];
        EXPECT_EQ(e.slowdown, 1u);
        // This request leaves the calibration out and sweeps only slowdown 1, yet the estimate
        // must be the same, so neither the calibration nor a wider sweep moves the choice.
        const Json one = run(Json{{"qasm", t_program}, {"qubit", "meas-e4"}, {"max_slowdown", 1}}).body;
        EXPECT_EQ(one["estimate"], r.body["estimate"]);
    }
}

TEST(EstimateRun, FittedCalibrations) {
    struct Case {
        const char* calibration;
        double clifford_error;
        bool extrapolated;
    };
    // For exact matching, 0.002 and 0.005 are the two ends of the fitted range and count as inside
    // it, while 0.001 lies below and is marked as extrapolated.
    for (const Case& c : {Case{"exact_matching", 0.001, true}, Case{"union_find", 0.003, false}, Case{"exact_matching", 0.002, false},
                          Case{"exact_matching", 0.005, false}}) {
        // A qubit can be spelled out as an object of figures instead of named.
        const Json qubit = {{"gate_ns", 50}, {"meas_ns", 100}, {"clifford_error", c.clifford_error}, {"t_error", 0.001}};
        const EstimateRun r = run(Json{{"qasm", t_program}, {"qubit", qubit}, {"calibration", c.calibration}});
        const Json& cal = r.body["calibration"];
        EXPECT_EQ(estimate_run_keys(cal),
                  "name label applies prefactor threshold decoder experiment grid fit measured_range extrapolated reproduce ");
        EXPECT_EQ(cal["extrapolated"], c.extrapolated);
        const std::string last = r.body["notes"].back().get<std::string>();
        // Comparing the two booleans checks both directions: the warning must be there when the
        // model is extrapolated and absent when it is not.
        EXPECT_EQ(last.find("this qubit's error rate") != std::string::npos, c.extrapolated) << last;
        ASSERT_EQ(r.schemes.size(), 1u);
        EXPECT_EQ(r.schemes[0].name, std::string("surface code (fit: ") +
                                         (std::string(c.calibration) == "union_find" ? "union-find" : "exact matching") + ")");
    }
    // No calibration is given, so this also fixes that the default is a fitted model and not the
    // assumed one.
    const EstimateRun low = run(Json{{"qasm", t_program}, {"qubit", "ns-e3"}});
    EXPECT_EQ(low.body["notes"].back(),
              "The code distance comes from a code model fitted at p = 0.002 to 0.005; this qubit's error rate 0.001 lies "
              "outside, so the fitted form is extrapolated.");
}

TEST(EstimateRun, AQubitAtTheThresholdIsRefused) {
    // The error rate of 0.01 equals the assumed model's threshold exactly, which shows that the
    // limit itself is already refused.
    const Json qubit = {{"gate_ns", 50}, {"meas_ns", 100}, {"clifford_error", 0.01}, {"t_error", 0.001}};
    const auto r = run_estimate(Json{{"qasm", t_program}, {"qubit", qubit}, {"calibration", "assumed"}});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(),
              "the physical model refuses: the qubit's error rate is at or above the code's threshold, so no distance "
              "helps [QE06]");
}

TEST(EstimateRun, TheReactionClockShowsInEveryEntry) {
    const EstimateRun r = run(Json{{"qasm", t_program}, {"calibration", "assumed"}, {"clock", {{"reaction_us", 2.5}}}, {"max_slowdown", 8}});
    EXPECT_EQ(estimate_run_keys(r.body["options"]), "budget qubit calibration max_slowdown clock ");
    EXPECT_EQ(r.body["options"]["clock"], Json::parse("{\"reaction_us\": 2.5}"));
    for (std::size_t i = 0; i < r.frontier.size(); ++i) {
        const Json& entry = r.body["frontier"][i];
        // `entry` is const, and the const `operator[]` requires the key to exist, so the test must
        // stop here if it does not.
        ASSERT_TRUE(entry.contains("clock"));
        EXPECT_EQ(entry["clock"]["reaction_us"], 2.5);
        // The tick is the reaction time stretched by the slowdown: 2.5 µs at slowdown 1, 5 µs at
        // slowdown 2.
        EXPECT_EQ(entry["clock"]["tick_us"], 2.5 * static_cast<double>(r.frontier[i].slowdown));
        EXPECT_EQ(entry["clock"]["toffolis"], 1);
    }
    const std::string note = r.body["notes"][2].get<std::string>();
    // `rfind` with position 0 can match only at the very start, which makes it a test for a
    // prefix.
    EXPECT_EQ(note.rfind("On the reaction-limited clock: each of the 1 Toffoli(s) has its Clifford fixups", 0), 0u) << note;
    EXPECT_NE(note.find("reaction time, 2.5 \u00b5s (stretched"), std::string::npos);
    // Without a clock in the request, neither the estimate nor the options mention one.
    const EstimateRun steps = run(Json{{"qasm", t_program}, {"calibration", "assumed"}});
    EXPECT_FALSE(steps.body["estimate"].contains("clock"));
    EXPECT_FALSE(steps.body["options"].contains("clock"));
}

TEST(EstimateRun, CountsDocumentsHaveNoRotationsMemberAndExportsReadBack) {
    const Json counts = {{"numQubits", 10}, {"tCount", 100}, {"cczCount", 4}, {"measurementCount", 10}};
    const EstimateRun r = run(Json{{"counts", counts}, {"calibration", "assumed"}, {"export", "counts"}});
    EXPECT_FALSE(r.body.contains("rotations"));
    EXPECT_EQ(r.body["program"]["origin"], "counts");
    EXPECT_EQ(r.body["program"]["bound"], "as given");
    // The export is fed back as a request and exported again. Equal estimates, frontiers and
    // exports show that nothing is lost or drifts in the round trip.
    const EstimateRun again = run(Json{{"counts", r.body["export"]}, {"calibration", "assumed"}, {"export", "counts"}});
    EXPECT_EQ(again.body["estimate"], r.body["estimate"]);
    EXPECT_EQ(again.body["export"], r.body["export"]);
    EXPECT_EQ(again.body["frontier"], r.body["frontier"]);

    const EstimateRun routine = run(Json{{"qasm", t_program}, {"calibration", "assumed"}, {"export", "routine"}, {"name", "my adder"}});
    EXPECT_EQ(routine.body["export"]["program"]["name"], "my_adder");
    const EstimateRun back = run(Json{{"routine", routine.body["export"]}, {"calibration", "assumed"}});
    // Through the routine form only the T gates and Toffolis are compared here, not the whole
    // body.
    EXPECT_EQ(back.counts.tally.t_gates, routine.counts.tally.t_gates);
    EXPECT_EQ(back.counts.tally.toffolis, routine.counts.tally.toffolis);
}

TEST(EstimateRun, TheFrontierHoldsTheChosenRecordEvenWhenDominated) {
    // Fills only the three fields that the ordering and the choice are tested on; the rest keep
    // their defaults.
    const auto record = [](double runtime, std::uint64_t qubits, std::uint64_t slowdown) {
        EstimateRecord r;
        r.estimate.runtime_ns = runtime;
        r.estimate.physical_qubits = qubits;
        r.slowdown = slowdown;
        return r;
    };
    std::vector<EstimateRecord> frontier;
    // A dominated choice goes before the first entry not faster than it.
    const std::vector<EstimateRecord> records = {record(10, 100, 1), record(20, 50, 2), record(40, 20, 4), record(30, 200, 1)};
    // The chosen record takes 30 ns with 200 qubits and is beaten by the first one on both, yet it
    // must stay. It goes between the entries at 20 and 40, which is index 2, the value returned.
    std::size_t at = vop::estimate::build_frontier(records, records[3], frontier);
    ASSERT_EQ(frontier.size(), 4u);
    EXPECT_EQ(at, 2u);
    EXPECT_EQ(frontier[2].estimate.physical_qubits, 200u);
    EXPECT_EQ(frontier[3].estimate.physical_qubits, 20u);
    // An equal pair: the first in sweep order is kept, and the chosen one takes its place.
    const std::vector<EstimateRecord> equal = {record(10, 100, 1), record(10, 100, 2), record(20, 40, 4)};
    // The same vector is passed again while it still holds four entries, so a size of 2 also shows
    // that the old contents are dropped.
    at = vop::estimate::build_frontier(equal, equal[1], frontier);
    ASSERT_EQ(frontier.size(), 2u);
    EXPECT_EQ(at, 0u);
    EXPECT_EQ(frontier[0].slowdown, 2u);
}

// The chosen estimate is never beaten on its own frontier: no entry is at least as fast with
// fewer qubits, or faster with no more. Here the factory is longer than the run at slowdown 1,
// and the stretched run now takes the 10 steps and 28.0 µs that slowdown 2 takes, not 13 and
// 36.4 µs.
TEST(EstimateRun, TheChosenEstimateIsOnItsFrontier) {
    const std::string program = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[2] q;\nh q[0];\nt q[1];\ncx q[0], q[1];\n";
    const EstimateRun r = run(Json{{"qasm", program}, {"qubit", "ns-e3"}, {"calibration", "assumed"}});
    // The index is checked before it is used, since an out-of-range access would be undefined
    // behaviour.
    ASSERT_LT(r.chosen, r.frontier.size());
    const EstimateRecord& chosen = r.frontier[r.chosen];
    EXPECT_EQ(chosen.slowdown, 1u);
    // Ten steps in 28 µs are 2.8 µs a step, the same pace as 13 steps in 36.4 µs.
    EXPECT_EQ(chosen.estimate.steps, 10u);
    EXPECT_DOUBLE_EQ(chosen.estimate.runtime_ns, 28000.0);
    EXPECT_EQ(chosen.estimate.physical_qubits, 2882u);
    for (std::size_t i = 0; i < r.frontier.size(); ++i) {
        const auto& other = r.frontier[i].estimate;
        const bool faster = other.runtime_ns < chosen.estimate.runtime_ns;
        const bool as_fast = other.runtime_ns <= chosen.estimate.runtime_ns;
        // The chosen entry need not be skipped: compared with itself it is not faster and has no
        // fewer qubits, so both conditions are false.
        EXPECT_FALSE(faster && other.physical_qubits <= chosen.estimate.physical_qubits) << i;
        EXPECT_FALSE(as_fast && other.physical_qubits < chosen.estimate.physical_qubits) << i;
    }
}

TEST(EstimateRun, TheTextbookScaleOfFactoring) {
    // Gidney and Ekera (2019): RSA-2048 in about 2e7 physical qubits and 8 hours.
    const Json counts = {{"numQubits", 6189}, {"cczCount", 2700000000ull}, {"measurementCount", 0}};
    for (const char* calibration : {"assumed", "exact_matching"}) {
        const EstimateRun r =
            run(Json{{"counts", counts}, {"qubit", "ns-e3"}, {"clock", {{"reaction_us", 10}}}, {"calibration", calibration}});
        const auto& e = r.frontier[r.chosen].estimate;
        // An hour is 3.6e12 ns. As a rough guide, 2.7e9 Toffolis one after another at 10 µs each
        // take 27,000 s, or 7.5 hours.
        const double qubits = static_cast<double>(e.physical_qubits), hours = e.runtime_ns / 3.6e12;
        // The bounds lie a factor of ten either side of the published 2e7 qubits and 8 hours, so
        // this test guards the scale and not the exact figures.
        EXPECT_GT(qubits, 2e6) << calibration;
        EXPECT_LT(qubits, 2e8) << calibration;
        EXPECT_GT(hours, 0.8) << calibration;
        EXPECT_LT(hours, 80) << calibration;
    }
}

}  // namespace
