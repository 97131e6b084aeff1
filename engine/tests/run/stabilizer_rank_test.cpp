// The stabilizer_rank arm through the planner, against the state vector, and its sampled mode.
#include "run/stabilizer_rank.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "core/splitmix.hpp"
#include "catalog/catalog.hpp"
#include "planner/planner.hpp"
#include "run/planned_test_support.hpp"

namespace vop::run {
namespace {

// Checks amplitudes and expectation values of Clifford+T circuits that are computed as sums over
// stabilizer branches. The tests up to the state-vector comparison send JSON requests through the
// planner and read back its plan and result. The later ones call stabrank_amplitudes or
// pauli_mirror_circuit directly, on an operation list taken from form_of or written by hand.
// Answers are held against closed-form values, the state vector, or the exact mode when the
// sampled mode is tested. Random circuits come from a seeded generator, so a failing case can be
// repeated.
constexpr std::uint64_t stabilizer_rank_gib = std::uint64_t{1} << 30;
constexpr const char* bell_text = "OPENQASM 3.0; include \"stdgates.inc\"; qubit[2] q; h q[0]; cx q[0], q[1];";

TEST(StabilizerRankRun, CliffordProgramIsExact) {
    const Json a = run_test::run_planned_ok({{"qasm", bell_text}, {"method", "stabilizer_rank"}, {"amplitudes", {"00", "11", "01"}}});
    const Json& r = a["result"];
    EXPECT_EQ(r["accuracy"]["class"], "exact");
    // Without a T gate the state is a single stabilizer state, so the sum has one term. The
    // program with one T gate further down reports two.
    EXPECT_EQ(r["accuracy"]["t_count"], 0);
    EXPECT_EQ(r["accuracy"]["terms"], 1);
    const double s = std::sqrt(0.5);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(r["amplitudes"][i]["re"].get<double>(), i < 2 ? s : 0.0, 1e-12);
        EXPECT_NEAR(r["amplitudes"][i]["im"].get<double>(), 0.0, 1e-12);
    }
}

TEST(StabilizerRankRun, SampledModeStatesItsBoundAndRepeats) {
    // Giving a number of terms switches from the exact sum to drawn branches, even though this
    // circuit has only one branch to draw. The class therefore becomes "estimate" while the answer
    // carries no error.
    const Json request{{"qasm", bell_text}, {"method", "stabilizer_rank"}, {"amplitudes", {"00", "11", "01"}},
                       {"options", {{"terms", 1000}}}};
    const Json a = run_test::run_planned_ok(request);
    EXPECT_EQ(a["plan"]["why"],
              "Clifford+T circuit with 0 T gates on 2 qubits: 1000 of its stabilizer branches drawn, the bound holding "
              "with probability 0.95");
    const Json& accuracy = a["result"]["accuracy"];
    EXPECT_EQ(accuracy["class"], "estimate");
    // The bound is sqrt((1.1716^t - 1) / (delta * terms)), as the seed sweep below spells out.
    // With t = 0 the numerator is 1 - 1, so the bound is exactly 0 whatever the number of terms.
    EXPECT_EQ(accuracy["bound"], 0.0);
    EXPECT_EQ(accuracy["confidence"], 0.95);
    EXPECT_EQ(a["result"]["amplitudes"][0]["confidence"], 0.95);
    Json again = run_test::run_planned_ok(request);
    Json first = a["result"];
    // The elapsed time differs from run to run, so it is removed from both sides. All the rest
    // must be equal to the last digit, although the request names no seed.
    first.erase("elapsed_ms");
    again["result"].erase("elapsed_ms");
    EXPECT_EQ(first, again["result"]);
}

TEST(StabilizerRankRun, AutoTakesNearCliffordAmplitudes) {
    std::string zeros(30, '0');
    // No method is named, so the planner has to choose. A dense state of 30 qubits would hold 2^30
    // amplitudes, while one T gate leaves a short sum of branches.
    const Json a = run_test::run_planned_ok({{"qasm", "OPENQASM 3.0; include \"stdgates.inc\"; qubit[30] q; h q; t q[0]; cx q[0], q[1];"},
                           {"amplitudes", {zeros}}});
    EXPECT_EQ(a["plan"]["method"], "stabilizer_rank");
    EXPECT_TRUE(a["plan"]["why"].get<std::string>().starts_with(
        "Clifford+T circuit with 1 T gates on 30 qubits: the exact sum of its stabilizer branches"));
    EXPECT_TRUE(a["plan"]["why"].get<std::string>().find("; not ") != std::string::npos);
    // The h on each qubit gives every basis state the size 2^(-30/2) = 2^-15, and t and cx leave
    // the all-zeros amplitude alone. The tolerance is absolute and has to be this small because
    // the value itself is only about 3e-5.
    EXPECT_NEAR(a["result"]["amplitudes"][0]["re"].get<double>(), std::ldexp(1.0, -15), 1e-17);
}

TEST(StabilizerRankRun, ExpectationsAndOneTOnPlus) {
    const Json a = run_test::run_planned_ok({{"qasm", "OPENQASM 3.0; include \"stdgates.inc\"; qubit[1] q; h q[0]; t q[0];"},
                           {"method", "stabilizer_rank"},
                           {"amplitudes", {"0", "1"}},
                           {"observables", {"X0", "-2 Z0"}}});
    const Json& r = a["result"];
    EXPECT_EQ(r["accuracy"]["terms"], 2);
    // After h and t the state is (|0> + e^(i pi/4)|1>) / sqrt(2). The second amplitude is
    // therefore 0.5 + 0.5i, X0 is cos(pi/4) = 0.7071 and Z0 is 0.
    EXPECT_NEAR(r["amplitudes"][0]["re"].get<double>(), std::sqrt(0.5), 1e-15);
    EXPECT_NEAR(r["amplitudes"][1]["re"].get<double>(), 0.5, 1e-15);
    EXPECT_NEAR(r["amplitudes"][1]["im"].get<double>(), 0.5, 1e-15);
    EXPECT_NEAR(r["expectations"][0]["value"].get<double>(), std::sqrt(0.5), 1e-15);
    EXPECT_NEAR(r["expectations"][1]["value"].get<double>(), 0.0, 1e-15);
    const Json flipped = run_test::run_planned_ok({{"qasm", "OPENQASM 3.0; include \"stdgates.inc\"; qubit[1] q; x q[0];"},
                                 {"method", "stabilizer_rank"},
                                 {"observables", {"-2 Z0"}}});
    // The value includes the coefficient: Z0 is -1 on |1>, and -2 * -1 = 2. Amplitudes were not
    // requested, so that member has to be absent, not empty.
    EXPECT_EQ(flipped["result"]["expectations"][0]["value"], 2.0);
    EXPECT_FALSE(flipped["result"].contains("amplitudes"));
}

// Writes a program of the given number of gates with exactly t T-type gates among them, provided t
// is at most gates. The same arguments give the same text. It needs n of at least 2, since the
// second qubit is drawn modulo n - 1.
std::string random_clifford_t_text(std::uint32_t n, int gates, int t, std::uint64_t seed) {
    static const char* one[] = {"h", "s", "sdg", "x", "y", "z", "sx", "sxdg"};
    static const char* two[] = {"cx", "cy", "cz", "swap"};
    std::string text = "OPENQASM 3.0; include \"stdgates.inc\"; qubit[" + std::to_string(n) + "] q;\n";
    std::uint64_t s = seed;
    int placed = 0;
    for (int g = 0; g < gates; ++g) {
        const auto a = static_cast<std::uint32_t>(splitmix64_next(s) % n);
        // Steps 1 to n - 1 places on from a, wrapping round, so b never equals a. With n = 3, a =
        // 2 and a draw of 1, b = (2 + 1 + 1) % 3 = 1.
        const auto b = (a + 1 + static_cast<std::uint32_t>(splitmix64_next(s) % (n - 1))) % n;
        const std::uint64_t pick = splitmix64_next(s) % 12;
        // A slot becomes a T gate with probability (T gates still due) / (slots left). For 2 in 24
        // gates that starts at 2/24. Once as many are due as slots remain, the remainder is always
        // below the number due, so none is left out.
        if (placed < t && (splitmix64_next(s) % static_cast<std::uint64_t>(gates - g) < static_cast<std::uint64_t>(t - placed))) {
            // The first, fourth, seventh and so on are tdg, so both directions of the phase occur
            // in a circuit.
            text += std::string(placed % 3 == 0 ? "tdg" : "t") + " q[" + std::to_string(a) + "];\n";
            ++placed;
        } else if (pick < 8) {
            text += std::string(one[pick]) + " q[" + std::to_string(a) + "];\n";
        } else {
            text += std::string(two[pick - 8]) + " q[" + std::to_string(a) + "], q[" + std::to_string(b) + "];\n";
        }
    }
    return text;
}

// Amplitudes (t up to 14) and expectation values (t up to 6: the mirror doubles it) against the
// state vector.
TEST(StabilizerRankRun, MatchesTheStateVector) {
    struct Case {
        std::uint32_t n;
        int t;
        bool observables;
    };
    const Case cases[] = {{3, 2, true}, {5, 6, true}, {8, 10, false}, {10, 14, false}, {12, 12, false}, {12, 4, true}};
    std::uint64_t seed = 40;
    for (const Case& k : cases) {
        const std::string text = random_clifford_t_text(k.n, 8 * static_cast<int>(k.n), k.t, ++seed);
        Json request{{"qasm", text}};
        Json amplitudes = Json::array();
        for (std::uint64_t i = 0; i < 12; ++i) {
            std::string bits;
            // The odd multiplier scatters small i over the whole width, and character q of the
            // text is bit q of the product. For n = 3 there are only eight texts, so i = 8 repeats
            // i = 0 and duplicate requests are covered as well.
            for (std::uint32_t q = 0; q < k.n; ++q) bits += ((i * 2654435761u) >> q) & 1 ? '1' : '0';
            amplitudes.push_back(bits);
        }
        request["amplitudes"] = amplitudes;
        // The last observable reaches qubit 2, so a case with observables needs at least three
        // qubits.
        if (k.observables) request["observables"] = {"Z0", "X1", "Y0 Z1", "0.5 X0 Y1 Z2"};
        // Only the method changes between the two runs, so both answer the same amplitudes and
        // observables in the same order and can be compared by index.
        request["method"] = "statevector";
        const Json dense = run_test::run_planned_ok(request)["result"];
        request["method"] = "stabilizer_rank";
        const Json rank = run_test::run_planned_ok(request)["result"];
        ASSERT_EQ(rank["accuracy"]["t_count"], k.t) << text;
        for (std::size_t i = 0; i < amplitudes.size(); ++i) {
            EXPECT_NEAR(rank["amplitudes"][i]["re"].get<double>(), dense["amplitudes"][i]["re"].get<double>(), 1e-12);
            EXPECT_NEAR(rank["amplitudes"][i]["im"].get<double>(), dense["amplitudes"][i]["im"].get<double>(), 1e-12);
        }
        if (!k.observables) continue;
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_NEAR(rank["expectations"][i]["value"].get<double>(), dense["expectations"][i]["value"].get<double>(), 1e-12);
        }
    }
}

// Takes a text the way a request goes, through check_job_request and then clifford_t_ops. Only the
// checked program is used; the observable in the request plays no further part.
RankProgram form_of(const std::string& text) {
    Json request{{"qasm", text}, {"method", "stabilizer_rank"}, {"observables", {"Z0"}}};
    auto checked = check_job_request(request, builtin_job_services(), false);
    EXPECT_TRUE(checked) << checked.error();
    return qasm::clifford_t_ops(checked->program).value();
}

TEST(StabilizerRankAmplitudes, SameAnswersOnAnyThreadCount) {
    const RankProgram c = form_of(random_clifford_t_text(6, 40, 9, 3));
    std::vector<std::vector<std::uint8_t>> states = {{0, 0, 0, 0, 0, 0}, {1, 0, 1, 0, 0, 1}, {1, 1, 1, 1, 1, 1}};
    StabrankSampling sampled;
    sampled.sampled = true;
    sampled.terms = 300;
    sampled.delta = 0.05;
    // The first mode is the default one, the exact sum; the second draws 300 branches. Values are
    // compared with == and not within a tolerance. Since floating-point addition depends on
    // grouping, neither the grouping of the sum nor the draws may depend on the thread count.
    for (const StabrankSampling& mode : {StabrankSampling{}, sampled}) {
        const auto one = stabrank_amplitudes(mode, 1, c, states, 77).value();
        for (const unsigned threads : {2u, 8u, 16u}) {
            const auto other = stabrank_amplitudes(mode, threads, c, states, 77).value();
            EXPECT_EQ(one.values, other.values);
            EXPECT_EQ(one.bound, other.bound);
        }
    }
}

// Over 50 seeds, an amplitude misses its bound at most about as often as the confidence allows.
TEST(StabilizerRankAmplitudes, SampledErrorWithinTheBound) {
    const RankProgram c = form_of(random_clifford_t_text(4, 30, 6, 8));
    const std::vector<std::vector<std::uint8_t>> states = {{0, 0, 0, 0}, {1, 1, 0, 0}};
    const auto exact = stabrank_amplitudes(StabrankSampling{}, 1, c, states, 0).value();
    StabrankSampling mode;
    mode.sampled = true;
    mode.terms = 200;
    mode.delta = 0.1;
    int misses = 0;
    for (std::uint64_t seed = 1; seed <= 50; ++seed) {
        const auto drawn = stabrank_amplitudes(mode, 2, c, states, seed).value();
        // For six T gates, 1.1716^6 is about 2.586, so the bound is sqrt(1.586 / (0.1 * 200)),
        // about 0.28. It depends on t, terms and delta but not on the seed.
        EXPECT_NEAR(drawn.bound, std::sqrt((std::pow(1.17157287525381, 6) - 1) / (0.1 * 200)), 1e-12);
        for (std::size_t i = 0; i < states.size(); ++i) {
            // The bound limits the distance in the complex plane, so the real and imaginary errors
            // are combined before the comparison.
            const double d = std::hypot(drawn.values[i].first - exact.values[i].first,
                                        drawn.values[i].second - exact.values[i].second);
            misses += d > drawn.bound;
        }
    }
    EXPECT_LE(misses, 10);  // 100 draws at a failure probability of at most 0.1
}

TEST(StabilizerRankAmplitudes, MirrorRefusesBadFactors) {
    RankProgram c;
    c.qubits = 2;
    c.ops = {{CliffordOp::H, 0, 0}, {CliffordOp::T, 0, 0}, {CliffordOp::Sx, 1, 0}};
    // The mirror is the circuit, then the Pauli string, then the circuit's inverse: gates in
    // reverse order, each replaced by its adjoint. Its amplitude from all zeros back to all zeros
    // is the expectation value. The inverse brings a second T-type gate, and the lower-case letter
    // is accepted as Y.
    const auto mirror = pauli_mirror_circuit(c, std::vector<PauliFactor>{{1, 'y'}});
    ASSERT_TRUE(mirror);
    EXPECT_EQ(mirror->ops, (std::vector<CliffordGate>{{CliffordOp::H, 0, 0}, {CliffordOp::T, 0, 0}, {CliffordOp::Sx, 1, 0},
                                                      {CliffordOp::Y, 1, 0}, {CliffordOp::Sxdg, 1, 0}, {CliffordOp::Tdg, 0, 0},
                                                      {CliffordOp::H, 0, 0}}));
    // Qubits are numbered from 0, so 2 is already outside a two-qubit circuit. The refusals below
    // cover a qubit named twice, where the text names the second factor, and a letter that is no
    // Pauli.
    EXPECT_EQ(pauli_mirror_circuit(c, std::vector<PauliFactor>{{2, 'X'}}).error(), "X2: not a Pauli string of this circuit");
    EXPECT_EQ(pauli_mirror_circuit(c, std::vector<PauliFactor>{{0, 'X'}, {0, 'Z'}}).error(),
              "Z0: not a Pauli string of this circuit");
    EXPECT_EQ(pauli_mirror_circuit(c, std::vector<PauliFactor>{{0, 'Q'}}).error(), "Q0: not a Pauli string of this circuit");
}

}  // namespace
}  // namespace vop::run
