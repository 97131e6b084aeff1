/*
 * Runs whole jobs on targets and checks what comes back: counts, expectation values, accuracy, the
 * ideal distribution and refusals. target_run_job builds the request, plan fixes the rest of the
 * run but for its method, and ran or refused passes both to run_target_job and unpacks the answer
 * or the error. Two tests compare whole answers as text, against a run prepared first and against
 * the same job after other runs, so work kept between runs must not show in an answer. Others call
 * the smaller pieces directly: outcome texts, the comparison of distributions and readout errors.
 */
#include "targets/target_run.hpp"

#include <cmath>
#include <set>

#include <gtest/gtest.h>

#include "core/splitmix.hpp"
#include "forms/outcome_text.hpp"
#include "target_support.hpp"
#include "targets/document.hpp"

namespace vop::targets {
namespace {

using Json = nlohmann::ordered_json;
using test::program;

constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;

// Everything but the method is fixed, so two runs by one method can differ through their requests
// alone.
run::Plan plan(const std::string& method) { return run::new_plan(method, "test", kGiB, 1, 0); }

// A target that states no errors, durations, T1 or T2.
Json quiet(std::uint16_t n) { return target_to_json(test::calibrated(n, test::line_pairs(n), {})); }

// No seed is given, yet tests below compare repeated runs byte for byte, so a job without a seed
// must still repeat its answer.
Json target_run_job(const std::string& qasm, std::uint64_t shots, Json target = "synthetic-line-5") {
    Json request = Json::object();
    request["qasm"] = qasm;
    request["shots"] = shots;
    request["target"] = std::move(target);
    return request;
}

// A refusal fails the test with its own text, then gives an empty object so that a value can still
// be returned.
Json ran(const Json& request, const std::string& method) {
    auto result = run_target_job(request, plan(method));
    EXPECT_TRUE(result) << (result ? "" : result.error());
    return result ? *result : Json::object();
}

std::string refused(const Json& request, const std::string& method) {
    auto result = run_target_job(request, plan(method));
    return result ? "ran" : result.error();
}

TEST(TargetRun, TheIdealUpToTwentyQubits) {
    const std::string measure_all = "h q[0];\nc = measure q;\n";
    // The two runs stand on either side of the limit: 21 qubits go without the ideal and say why,
    // 20 still have it. Four shots keep such wide states cheap to run.
    Json wide = target_run_job(program(21, measure_all, 21), 4, quiet(21));
    const Json result = ran(wide, "trajectories");
    EXPECT_EQ(result["ideal"]["computed"], false);
    EXPECT_EQ(result["ideal"]["why"], "21 qubits; the ideal distribution is set beside a result of at most 20");
    EXPECT_EQ(result["qubits"], 21);
    const Json twenty = ran(target_run_job(program(20, measure_all, 20), 4, quiet(20)), "trajectories");
    EXPECT_EQ(twenty["ideal"]["computed"], true);
}

TEST(TargetRun, HowManyTrajectories) {
    // With no shots there is nothing to count, so the counts, the shots and the ideal are all left
    // out and the expectation value is what remains.
    Json observed = target_run_job(test::bell, 0);
    observed["observables"] = Json::array({"Z0 Z1"});
    const Json none = ran(observed, "trajectories");
    EXPECT_FALSE(none.contains("counts"));
    EXPECT_FALSE(none.contains("shots"));
    EXPECT_FALSE(none.contains("ideal"));
    ASSERT_EQ(none["expectations"].size(), 1u);
    EXPECT_TRUE(none["expectations"][0].contains("stderr"));
    // Neither shots nor an option sets the number here, so the default of 1000 applies.
    EXPECT_EQ(none["accuracy"]["trajectories"], 1000);
    EXPECT_EQ(none["accuracy"]["class"], "estimate");

    const Json shots = ran(target_run_job(test::bell, 500), "trajectories");
    EXPECT_EQ(shots["shots"], 500);
    // Without an option, the trajectories are as many as the shots.
    EXPECT_EQ(shots["accuracy"]["trajectories"], 500);

    Json capped = target_run_job(program(1, "c[0] = measure q[0];\n", 1), 1, quiet(1));
    // The option wins over the single shot asked for and is itself cut from 2,000,000 to
    // 1,000,000. The qubit is noiseless and has no gate on it, so each of the million outcomes is
    // "0".
    capped["options"] = {{"trajectories", 2000000u}};
    const Json many = ran(capped, "trajectories");
    EXPECT_EQ(many["shots"], 1000000);
    EXPECT_EQ(many["counts"]["0"], 1000000);

    // A count of another kind is refused, not run at the shots' count or the default.
    for (const Json& bad : {Json(-5), Json(2.5), Json("ten")}) {
        Json passed = target_run_job(test::bell, 30);
        passed["options"] = {{"trajectories", bad}};
        const std::string message = "options.trajectories is a whole number such as 1000, not " + bad.dump() + " [J003]";
        EXPECT_EQ(refused(passed, "trajectories"), message);
        // The same bad value again with no shots, the case that would otherwise take the default
        // of 1000.
        passed["shots"] = 0;
        passed["observables"] = Json::array({"Z0"});
        EXPECT_EQ(refused(passed, "trajectories"), message);
    }
}

TEST(TargetRun, TheDensityMatrix) {
    Json observed = target_run_job(test::bell, 0);
    observed["observables"] = Json::array({"Z0"});
    const Json none = ran(observed, "density_matrix");
    EXPECT_FALSE(none.contains("counts"));
    // Unlike trajectories without shots, the density matrix still gives an ideal here. Its values
    // are exact, so they carry no stderr.
    EXPECT_EQ(none["ideal"]["computed"], true);
    EXPECT_EQ(none["accuracy"]["class"], "exact");
    EXPECT_FALSE(none["expectations"][0].contains("stderr"));

    // A density matrix of n qubits has 4^n entries, 2^34 for 17. The cx to q[16] makes the program
    // use both ends of the line.
    EXPECT_EQ(refused(target_run_job(program(17, "h q[0];\ncx q[0], q[16];\n"), 10, quiet(17)), "density_matrix"),
              "a density matrix holds at most 16 qubits, not 17; run fewer qubits or another method");
    EXPECT_EQ(refused(target_run_job(test::bell, 10), "statevector"),
              "a run on a target runs on density_matrix or trajectories, not statevector");
}

// The run with its check and side work beside the simulation answers what the run of the same
// job prepared first answers, byte for byte, and fails the same way.
TEST(TargetRun, TheRunBesideItsCheckAnswersAsThePreparedRun) {
    Json observed = target_run_job(program(4, "h q[0];\ncx q[0], q[1];\ncx q[1], q[3];\nc[0] = measure q[0];\nc[3] = measure q[3];\n"),
                        300, "synthetic-heavy-hex-27");
    observed["observables"] = Json::array({"Z0 Z3"});
    // Past the 16 qubits a density matrix holds, so with that method the two routes must agree on
    // an error and not on an answer.
    const Json wide = target_run_job(program(27, "h q[0];\n"), 10, quiet(27));
    for (const Json& request : {target_run_job(test::bell, 100), target_run_job(test::bell, 0), observed, wide,
                                target_run_job(test::bell, 10, "synthetic-ring-8"), target_run_job(test::bell, 10, quiet(3))}) {
        for (const char* method : {"density_matrix", "trajectories", "statevector"}) {
            SCOPED_TRACE(request.dump() + " " + method);
            auto beside = run_target_job(request, plan(method));
            auto prepared = prepare_target_run(request);
            // A job that cannot be prepared has no second run to compare; the combined run must
            // have failed with the same words.
            if (!prepared) {
                ASSERT_FALSE(beside);
                EXPECT_EQ(beside.error(), prepared.error());
                continue;
            }
            auto in_turn = run_prepared_target_job(*prepared, plan(method));
            // Success is compared before anything is read, so that error() and dump() below are
            // taken from results known to hold them. The conversion to bool is written out because
            // it is explicit.
            ASSERT_EQ(bool(beside), bool(in_turn));
            if (!beside) {
                EXPECT_EQ(beside.error(), in_turn.error());
                continue;
            }
            EXPECT_EQ(beside->dump(), in_turn->dump());
        }
    }
}

// Runs keep what the last run on a target placed and built; a job that differs from it in one
// calibration, one gate or one read qubit answers as it does after an unrelated run.
TEST(TargetRun, ARunAnswersAsAfterAnyOther) {
    const auto on_line = [](const test::Calibration& c) { return target_to_json(test::calibrated(4, test::line_pairs(4), c)); };
    // Each calibration below differs from this one in a single field, and by little (two_error
    // becomes 0.021, t1_us 81), so kept work that is matched too loosely would give itself away.
    const test::Calibration base{0.002, 40.0, 0.02, 300.0, 80.0, 60.0, TargetReadout{0.01, 0.03}};
    test::Calibration one_gate = base;
    one_gate.two_error = 0.021;
    test::Calibration readout = base;
    readout.readout = TargetReadout{0.01, 0.031};
    test::Calibration relaxation = base;
    relaxation.t1_us = 81.0;
    const std::string body = "h q[0];\ncx q[0], q[1];\ncx q[1], q[3];\nt q[2];\n";
    const std::string all = program(4, body + "c = measure q;\n", 4);
    const Json first = target_run_job(all, 300, on_line(base));
    struct Variant {
        const char* what;
        Json request;
    };
    // The first entry repeats the job itself, where all the kept work may be reused. The others
    // each change one input, down to a single extra shot.
    const Variant variants[] = {
        {"the same job", first},
        {"one gate's error", target_run_job(all, 300, on_line(one_gate))},
        {"one readout error", target_run_job(all, 300, on_line(readout))},
        {"one T1", target_run_job(all, 300, on_line(relaxation))},
        {"one gate", target_run_job(program(4, body + "s q[2];\nc = measure q;\n", 4), 300, on_line(base))},
        {"the qubits read", target_run_job(program(4, body + "c[0] = measure q[3];\nc[1] = measure q[0];\n", 2), 300, on_line(base))},
        {"the shots", target_run_job(all, 301, on_line(base))},
    };
    // Another target and another program, so that nothing kept from it fits the variants.
    const Json unrelated = target_run_job(test::bell, 50, "synthetic-ring-8");
    for (const Variant& v : variants) {
        for (const char* method : {"density_matrix", "trajectories"}) {
            SCOPED_TRACE(std::string(v.what) + " " + method);
            (void)ran(unrelated, method);
            // The reference answer, made straight after the unrelated run. That run is then
            // repeated before first, so that what is on hand for the second try comes from first
            // and not from this variant's own run.
            const std::string fresh = ran(v.request, method).dump();
            (void)ran(unrelated, method);
            (void)ran(first, method);
            // The run just before this one was first. If a part of its work were reused where the
            // variant differs, the text would not match.
            EXPECT_EQ(ran(v.request, method).dump(), fresh);
        }
    }
}

TEST(TargetRun, OutcomeTexts) {
    // No classical bits: every outcome reads as the empty text. A program that measures nothing
    // here measures every qubit, and one of no qubits is refused, so the case is met only
    // below the run.
    qasm::Program bitless;
    bitless.num_qubits = 2;
    EXPECT_EQ(qasm::outcome_text_on_layout(bitless, 3, 2, std::vector<std::uint32_t>{0, 1}), "");
    // The empty text is a key like others: all the weight lies on it in both, so the distance is 0
    // and the fidelity 1.
    const auto [distance, fidelity] = compare_distributions({{"", 1.0}}, {{"", 1.0}});
    EXPECT_EQ(distance, 0.0);
    EXPECT_EQ(fidelity, 1.0);
    // Bits no measurement writes stay 0.
    const Json unwritten = ran(target_run_job(program(1, "x q[0];\nc[0] = measure q[0];\n", 3), 20, quiet(1)), "density_matrix");
    // Bit 0 is the rightmost character, so x on the measured qubit gives "001" with bits 2 and 1
    // unwritten.
    EXPECT_EQ(unwritten["counts"], Json({{"001", 20}}));
    // Qubit 2 measured into bit 0 and ending on position 0 of three: index 4 (bits 100) reads "01".
    qasm::Program measured;
    measured.num_qubits = 3;
    measured.num_bits = 2;
    measured.measurements = {{2, 0}};
    // layout[q] is the position where qubit q ends, so layout[2] = 0. Position 0 is the high bit
    // of the index, which is set in 4, so bit 0 reads 1. Bit 1 is written by no measurement and
    // stays 0.
    const std::uint32_t layout[] = {1, 2, 0};
    EXPECT_EQ(qasm::outcome_text_on_layout(measured, 4, 3, layout), "01");
}

TEST(TargetRun, CompareDistributions) {
    // Two empty distributions have fidelity 0, not 1, because the sum of the roots has no terms.
    EXPECT_EQ(compare_distributions({}, {}), (std::pair<double, double>{0.0, 0.0}));
    // The distance is half the summed differences, (0.5 + 0.5) / 2 = 0.5. The fidelity is the
    // square of the summed roots, (√(1·0.5) + 0)² = 0.5.
    const auto [d, f] = compare_distributions({{"0", 1.0}}, {{"0", 0.5}, {"1", 0.5}});
    EXPECT_DOUBLE_EQ(d, 0.5);
    EXPECT_DOUBLE_EQ(f, 0.5);
    // Against the sums over the sorted union of the texts, in that order, bit for bit.
    std::uint64_t state = 5;
    // Twelve draws over 16 texts are split between a and b, so some texts are shared, some are on
    // one side, and a repeated one overwrites its earlier value. The values do not sum to 1, which
    // does not matter since both sides of the check use the same sums.
    for (int round = 0; round < 40; ++round) {
        Distribution a, b;
        for (int i = 0; i < 12; ++i) {
            const std::string text = std::to_string(splitmix64_next(state) % 16);
            const double p = static_cast<double>(splitmix64_next(state) % 1000) / 997.0;
            (splitmix64_next(state) % 2 == 0 ? a : b)[text] = p;
        }
        // The set gives the keys in text order, "10" before "2". Floating-point sums can change
        // with the order of their terms, so the exact comparisons below need compare_distributions
        // to add in this same order.
        std::set<std::string> keys;
        for (const auto& [k, v] : a) keys.insert(k);
        for (const auto& [k, v] : b) keys.insert(k);
        double want_d = 0.0, want_f = 0.0;
        for (const std::string& key : keys) {
            const double p = a.contains(key) ? a.at(key) : 0.0;
            const double q = b.contains(key) ? b.at(key) : 0.0;
            want_d += std::abs(p - q);
            want_f += std::sqrt(p * q);
        }
        const auto [got_d, got_f] = compare_distributions(a, b);
        EXPECT_EQ(got_d, want_d * 0.5);
        EXPECT_EQ(got_f, want_f * want_f);
    }
}

TEST(TargetRun, ACoefficientOnANoiselessTarget) {
    // The two x gates cancel and the target adds no noise, so Z0 is 1 and the reported value is
    // 0.5·1: the coefficient is already in it.
    Json observed = target_run_job(program(1, "x q[0];\nx q[0];\n"), 0, quiet(1));
    observed["observables"] = Json::array({"0.5 Z0"});
    const Json exact = ran(observed, "density_matrix");
    EXPECT_DOUBLE_EQ(exact["expectations"][0]["value"].get<double>(), 0.5);
    EXPECT_EQ(exact["expectations"][0]["coeff"], 0.5);
    const Json sampled = ran(observed, "trajectories");
    EXPECT_DOUBLE_EQ(sampled["expectations"][0]["value"].get<double>(), 0.5);
    // Without noise the trajectories all give the same value, so the spread is exactly zero.
    EXPECT_EQ(sampled["expectations"][0]["stderr"], 0.0);
}

TEST(TargetRun, Readout) {
    std::vector<double> p = {1.0, 0.0};
    // The first number of a pair is the chance that a 0 is read as 1, the second that a 1 is read
    // as 0. Starting from a certain 0, 0.02 moves across and the 0.05 has nothing to act on.
    apply_readout(p, 1, {{0.02, 0.05}});
    EXPECT_DOUBLE_EQ(p[0], 0.98);
    EXPECT_DOUBLE_EQ(p[1], 0.02);
    // Position 0 is the high bit of two; (0, 0) changes nothing.
    std::vector<double> two = {0.0, 0.0, 1.0, 0.0};
    // Index 2 is binary 10, so position 0 holds a 1. Its 0.5 chance of being read as 0 moves half
    // the weight to index 0.
    apply_readout(two, 2, {{0.0, 0.5}, {0.0, 0.0}});
    EXPECT_EQ(two, (std::vector<double>{0.5, 0.0, 0.5, 0.0}));
}

TEST(TargetRun, TheDensityMatrixAndTrajectoriesAgreeOnBell) {
    Json observed = target_run_job(test::bell, 0);
    // Both observables are 1 on an ideal Bell state, so the distance below 1 comes from the noise
    // alone.
    observed["observables"] = Json::array({"Z0 Z1", "X0 X1"});
    observed["options"] = {{"trajectories", 4000u}};
    const Json exact = ran(observed, "density_matrix");
    const Json sampled = ran(observed, "trajectories");
    for (std::size_t i = 0; i < 2; ++i) {
        const double value = exact["expectations"][i]["value"].get<double>();
        const double mean = sampled["expectations"][i]["value"].get<double>();
        const double stderr_ = sampled["expectations"][i]["stderr"].get<double>();
        EXPECT_LT(value, 1.0);  // the device's noise is there
        EXPECT_GT(value, 0.8);
        // Five standard errors leave room for sampling, and the 1e-12 keeps the bound above zero
        // if the standard error is 0.
        EXPECT_LE(std::abs(value - mean), 5 * stderr_ + 1e-12) << i;
    }
    // The members, in order.
    std::vector<std::string> members;
    const Json counted = ran(target_run_job(test::bell, 100), "density_matrix");
    for (const auto& [key, value] : counted.items()) members.push_back(key);
    // A density matrix answer has no "shots" member, though one by trajectories does, and without
    // observables there are no "expectations" either.
    EXPECT_EQ(members, (std::vector<std::string>{"method", "qubits", "gates", "accuracy", "counts", "distinct_outcomes",
                                                 "omitted_shots", "ideal", "target"}));
}

}  // namespace
}  // namespace vop::targets
