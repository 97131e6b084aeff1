/*
 * Checks the records check_distribution gives when it compares the measured bits of an OpenQASM
 * program with a stated distribution. Most tests pass program text and an intent in JSON through
 * read and check, then look at the outcome, the distance and the wording. Others work out the
 * expected figures separately: by hand, from the amplitudes in plain_measured, or with a small
 * state vector written out in the test. Where the sums are taken in the same order the doubles are
 * compared exactly, so the order of a walk matters as much as its terms.
 */
#include "verdict/distribution.hpp"

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "core/splitmix.hpp"
#include "qasm/elab.hpp"
#include "sim/statevector/state.hpp"
#include "sim/statevector/runs.hpp"

namespace vop::verdict {
namespace {

// Budgets are in bytes, so this is 1048576 MiB. Tests that use it reach the width limits and the
// calculation itself without being turned away for memory.
constexpr std::uint64_t distribution_roomy = std::uint64_t{1} << 40;

// A text that does not parse is recorded as a failure and yields an empty program, so the calling
// test runs on and may report further failures that follow from the first.
qasm::Program read(const std::string& text) {
    auto program = qasm::qasm_front_end(text, {});
    EXPECT_TRUE(program) << (program ? "" : program.diagnostic().message);
    return program ? std::move(program).value() : qasm::Program{};
}

// For calls expected to give a record, including an unchecked one. An error becomes a test failure
// and a null Json. A null noise pointer means a noiseless run.
Json check(const std::string& text, const char* intent, const noise::NoiseModel* noise = nullptr,
           std::uint64_t budget = distribution_roomy) {
    auto record = check_distribution(Json::parse(intent), read(text), noise, budget);
    EXPECT_TRUE(record) << (record ? "" : record.error());
    return record ? *record : Json();
}

const char* zero = "OPENQASM 3.0;\nqubit q;\nbit c;\nc = measure q;\n";
const char* distribution_bell = "OPENQASM 3.0;\nqubit[2] q;\nbit[2] c;\nh q[0];\ncx q[0], q[1];\nc = measure q;\n";

TEST(CheckDistribution, HoldsAndFails) {
    const Json holds = check(zero, R"({"distribution": {"0": 1}})");
    // Comparing the whole dump fixes the member order and the number formatting along with the
    // values.
    EXPECT_EQ(holds.dump(),
              R"({"kind":"distribution","outcome":"holds","strength":"proof","how":"statevector","why":"the exact distribution of the measured bits is within 0.000000001 of the intent's (total variation distance 0.000e0), computed by the state vector, in double precision","distance":0.0,"tolerance":1e-09,"outcomes":1,"distribution":{"0":1.0}})");

    // The distance is half the sum of the gaps: (|1 - 0| + |0 - 1|) / 2 = 1. Both gaps are equal,
    // and the record then lists them in text order, 0 before 1.
    const Json fails = check(zero, R"({"distribution": {"1": 1}})");
    EXPECT_EQ(fails["outcome"], "fails");
    EXPECT_EQ(fails["why"],
              "the exact distribution of the measured bits is 1.0000 from the intent's in total variation distance, past "
              "the tolerance 0.000000001, computed by the state vector, in double precision; the largest gaps: 0 1.0000 "
              "against 0, 1 0.0000 against 1");
    EXPECT_EQ(fails["largest_gaps"].dump(),
              R"([{"outcome":"0","program":1.0,"intent":0.0},{"outcome":"1","program":0.0,"intent":1.0}])");

    const Json pair = check(distribution_bell, R"({"distribution": {"00": 0.5, "11": 0.5}})");
    EXPECT_EQ(pair["outcome"], "holds");
    // The amplitudes of h are rounded doubles, so the squares need not add up to exactly 0.5 and
    // the distance is only bounded.
    EXPECT_LT(pair["distance"].get<double>(), 1e-15);

    // A gap just past a small tolerance is printed in as many decimals as show it.
    const double flip = std::pow(std::sin(1e-4), 2);
    // The rotation gives 1 with probability sin²(1e-4), about 1e-8, which is ten times the default
    // tolerance of 1e-9. Four decimals would print that distance as 0.0000, so the text needs
    // eight.
    const Json near = check("OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit q;\nbit c;\nry(2e-4) q;\nc = measure q;\n",
                            R"({"distribution": {"0": 1}})");
    EXPECT_EQ(near["outcome"], "fails");
    EXPECT_NEAR(near["distance"].get<double>(), flip, 1e-15);
    const std::string near_why = near["why"].get<std::string>();
    EXPECT_NE(near_why.find("bits is 0.00000001 from the intent's"), std::string::npos) << near_why;
    EXPECT_NE(near_why.find("0 0.99999999 against 1"), std::string::npos) << near_why;
    EXPECT_NE(near_why.find("1 0.00000001 against 0"), std::string::npos) << near_why;

    // A tolerance equal to the distance holds.
    const Json edge = check(zero, R"({"distribution": {"0": 0.75, "1": 0.25}, "tolerance": 0.25})");
    // The distance is (|1 - 0.75| + |0 - 0.25|) / 2 = 0.25. These values are exact in binary, so
    // the test really meets the equality and not a rounded neighbour of it.
    EXPECT_EQ(edge["outcome"], "holds");
    EXPECT_EQ(edge["distance"], 0.25);
}

TEST(CheckDistribution, NoBitsAndManyOutcomes) {
    // The measurements and the bit count are cleared by hand so that the program writes no bits.
    // Both basis states of q then fall into one single outcome, and their probabilities add up to
    // 1.
    qasm::Program bitless = read("OPENQASM 3.0;\nqubit q;\nh q;\n");
    bitless.measurements.clear();
    bitless.num_bits = 0;
    auto none = check_distribution(Json::parse(R"({"distribution": {"": 1}})"), bitless, nullptr, distribution_roomy);
    ASSERT_TRUE(none);
    EXPECT_EQ((*none)["outcome"], "holds") << none->dump();
    ASSERT_EQ((*none)["distribution"].size(), 1u);
    EXPECT_NEAR((*none)["distribution"][""].get<double>(), 1.0, 1e-15);

    // 65 outcomes of seven bits: no measured map in the record, all counted.
    std::string text = "OPENQASM 3.0;\nqubit[7] q;\nbit[7] c;\nh q;\n";
    // Seven h gates give 2^7 = 128 outcomes of 1/128 each. That is too many for the record to
    // list, but the count and the largest gaps are still there.
    const Json wide = check(text + "c = measure q;\n", R"({"distribution": {"0000000": 1}})");
    EXPECT_EQ(wide["outcomes"], 128);
    EXPECT_FALSE(wide.contains("distribution"));
    EXPECT_EQ(wide["largest_gaps"].size(), 4u);
    // The stated outcome is off by 127/128 and each other one by 1/128, so it must lead the four
    // gaps that are kept.
    EXPECT_EQ(wide["largest_gaps"][0]["outcome"], "0000000");
}

TEST(CheckDistribution, UncheckedRecords) {
    noise::NoiseModel noisy;
    noisy.given = true;
    noisy.depolarizing_1q = 0.01;
    std::string q17 = "OPENQASM 3.0;\nqubit[17] q;\nbit[17] c;\nc = measure q;\n";
    // Two doubles for each of 4^17 matrix entries already take 262144 MiB, far over the 16384 MiB
    // given here. The program is also too wide for the density matrix, and the memory reason is
    // the one reported.
    const Json dense = check(q17, R"({"distribution": {"00000000000000000": 1}})", &noisy, std::uint64_t{16} << 30);
    EXPECT_EQ(dense.dump(),
              R"x({"kind":"distribution","outcome":"unchecked","strength":"none","how":"none","why":"17 qubits under noise: the density matrix needs about 270592 MiB, more than this job was admitted with (16384 MiB)","tolerance":1e-09})x");
    // With 2^60 bytes memory is no longer the obstacle, so the same program now meets the width
    // limit of 16 qubits.
    const Json wider = check(q17, R"({"distribution": {"00000000000000000": 1}})", &noisy, std::uint64_t{1} << 60);
    EXPECT_EQ(wider["why"], "17 qubits under noise: wider than this check computes a density matrix (16 qubits)");

    std::string q26 = "OPENQASM 3.0;\nqubit[26] q;\n";
    // The amplitudes alone, 2^26 times 16 bytes, would fill the 1024 MiB exactly. The check counts
    // 1312 MiB, so a budget that just fits the amplitudes is refused. The tolerance of the intent
    // is kept in an unchecked record.
    const Json tight = check(q26, R"({"distribution": {"0": 1}, "tolerance": 0.5})", nullptr, std::uint64_t{1} << 30);
    EXPECT_EQ(tight["why"], "26 qubits: the state vector needs about 1312 MiB, more than this job was admitted with (1024 MiB)");
    EXPECT_EQ(tight["tolerance"], 0.5);
    std::string q27 = "OPENQASM 3.0;\nqubit[27] q;\n";
    EXPECT_EQ(check(q27, R"({"distribution": {"0": 1}})")["why"],
              "27 qubits: wider than this check computes a distribution (26 qubits)");

}

// A program that measures in the middle, resets or acts on what it measured: its distribution
// followed branch by branch, against the figures worked out by hand.
TEST(CheckDistribution, DynamicProgramsExactly) {
    // The body follows a shared header with the version and the include. The exact map holds the
    // measured probabilities, which in a failing case differ from the intent. Bit 0 is the
    // rightmost character of an outcome.
    struct Case {
        std::string body;
        const char* intent;
        const char* outcome;
        std::map<std::string, double> exact;
    };
    // In the third case the first measurement leaves 0 or 1, the condition flips only the 0, and
    // the final measurement overwrites the bit, so both branches end in the outcome 1. In the last
    // case the stated map is off by 0.125, 0.125, 0.375 and 0.375, a distance of 0.5.
    const Case cases[] = {
        {"qubit q;\nbit c;\nh q;\nreset q;\nc = measure q;\n", R"({"distribution": {"0": 1}})", "holds", {{"0", 1.0}}},
        {"qubit[1] q;\nbit[1] c;\nh q[0];\nreset q[0];\nx q[0];\nc = measure q;\n", R"({"distribution": {"1": 1}})",
         "holds", {{"1", 1.0}}},
        {"qubit[1] q;\nbit[1] c;\nh q[0];\nc[0] = measure q[0];\nif (c[0] == 0) x q[0];\nc = measure q;\n",
         R"({"distribution": {"1": 1}})", "holds", {{"1", 1.0}}},
        {"qubit[2] q;\nbit[2] c;\nh q[0];\nc[0] = measure q[0];\nif (c[0]) x q[1];\nc[1] = measure q[1];\n",
         R"({"distribution": {"00": 0.5, "11": 0.5}})", "holds", {{"00", 0.5}, {"11", 0.5}}},
        // ry(pi/3) gives 1 with probability 1/4; a 1 flips the second qubit, which h then spreads.
        {"qubit[2] q;\nbit[2] c;\nry(pi / 3) q[0];\nc[0] = measure q[0];\nif (c[0]) x q[1];\nh q[1];\n"
         "c[1] = measure q[1];\n",
         R"({"distribution": {"00": 0.5, "11": 0.5}})", "fails", {{"00", 0.375}, {"01", 0.125}, {"10", 0.375}, {"11", 0.125}}},
    };
    for (const Case& c : cases) {
        const Json record = check("OPENQASM 3.0;\ninclude \"stdgates.inc\";\n" + c.body, c.intent);
        EXPECT_EQ(record["outcome"], c.outcome) << c.body << record.dump();
        EXPECT_EQ(record["strength"], "proof");
        ASSERT_TRUE(record["distribution"].is_object()) << record.dump();
        // The loop below looks up only the expected outcomes, so the size is what catches an extra
        // one in the record.
        EXPECT_EQ(record["distribution"].size(), c.exact.size()) << record.dump();
        for (const auto& [outcome, p] : c.exact) EXPECT_NEAR(record["distribution"][outcome].get<double>(), p, 1e-12) << outcome;
    }
    // Qubit 0 stays 0, so the program gives 00 with certainty. The stated 0 has one character and
    // is a separate outcome: both gaps are 1, and 0 sorts before 00.
    const Json wrong = check("OPENQASM 3.0;\nqubit[2] q;\nbit[2] c;\nc[0] = measure q[0];\nif (c[0]) x q[1];\nc[1] = measure q[1];\n",
                             R"({"distribution": {"0": 1}})");
    EXPECT_EQ(wrong["outcome"], "fails");
    EXPECT_EQ(wrong["largest_gaps"][0]["outcome"], "0");  // a stated outcome of another width is never measured

    noise::NoiseModel noisy;
    noisy.given = true;
    noisy.readout = 0.1;
    EXPECT_EQ(check("OPENQASM 3.0;\nqubit q;\nbit c;\nh q;\nreset q;\nc = measure q;\n", R"({"distribution": {"0": 1}})",
                    &noisy)["why"],
              "the program measures in the middle, resets after a gate or acts on what it measured, under noise; this "
              "check follows the branches of such a program exactly without noise only");
    // Without a reset 26 qubits are within the limit, but 21 with one are left unchecked even
    // under the roomy budget.
    std::string wide = "OPENQASM 3.0;\nqubit[21] q;\nbit c;\nh q[0];\nreset q[0];\nc = measure q[0];\n";
    EXPECT_EQ(check(wide, R"({"distribution": {"0": 1}})")["outcome"], "unchecked");
}

TEST(CheckDistribution, UnderNoise) {
    noise::NoiseModel noisy;
    noisy.given = true;
    noisy.readout = 0.1;
    // The state is exactly 0 and each reading is wrong with probability 0.1, which gives 0.9 and
    // 0.1. Noise moves the calculation from the state vector to the density matrix.
    const Json record = check(zero, R"({"distribution": {"0": 0.9, "1": 0.1}})", &noisy);
    EXPECT_EQ(record["how"], "density_matrix");
    EXPECT_EQ(record["outcome"], "holds") << record.dump();
}

// The same steps written plainly, a text per outcome, on the same probabilities.
std::map<std::string, double> plain_measured(const qasm::Program& program) {
    // The amplitudes come from the library's own sv_run. Only the step from amplitudes to measured
    // bits is written out here, so that step is what a comparison with this map tests.
    auto ops = program.sv_ops();
    auto state = state_vector_new(program.num_qubits);
    EXPECT_TRUE(sv_run(*state, *ops, 3).ok());
    std::map<std::string, double> out;
    const std::uint32_t n = program.num_qubits;
    for (std::uint64_t i = 0; i < state->re.size(); ++i) {
        const double p = state->re[i] * state->re[i] + state->im[i] * state->im[i];
        // An outcome that cannot occur gets no entry, rather than an entry of 0, which matters
        // where the whole map is compared as text.
        if (p == 0.0) continue;
        // Bit b stands at position size - 1 - b, and qubit 0 is the highest bit of the index. With
        // three qubits, index 4 is binary 100, so qubit 0 reads 1; measured into bit 0 of three it
        // gives the text 001.
        std::string text(program.num_bits, '0');
        // Each pair assigns its bit, so the last measurement into a bit stands.
        for (const auto& m : program.measurements) text[text.size() - 1 - m.bit] = ((i >> (n - 1 - m.qubit)) & 1) ? '1' : '0';
        // Basis states that differ only in unmeasured qubits share a text and add up here, in
        // rising index order. Another order could change the last digit and break the exact
        // comparisons.
        out[text] += p;
    }
    return out;
}

TEST(CheckDistribution, FlatArrayEqualsThePlainTranscription) {
    const std::string programs[] = {
        "OPENQASM 3.0;\nqubit[3] q;\nbit[3] c;\nh q[0];\ncx q[0], q[1];\ncx q[1], q[2];\nc = measure q;\n",
        "OPENQASM 3.0;\nqubit[3] q;\nbit[4] c;\nh q;\nrz(0.3) q[1];\nrx(1.1) q[2];\nc[3] = measure q[0];\nc[1] = "
        "measure q[2];\n",
        // Two qubits into one bit: the bit holds the last one.
        "OPENQASM 3.0;\nqubit[2] q;\nbit[2] c;\nh q;\nc[1] = measure q[0];\nc[1] = measure q[1];\n",
        "OPENQASM 3.0;\nqubit[4] q;\nbit[2] c;\nry(0.7) q[0];\nry(2.1) q[3];\ncx q[0], q[2];\nc[0] = measure q[3];\n",
    };
    for (const std::string& text : programs) {
        SCOPED_TRACE(text);
        const qasm::Program program = read(text);
        const auto plain = plain_measured(program);
        Json measured = Json::object();
        double sum = 0.0;
        for (const auto& [outcome, p] : plain) {
            measured[outcome] = p;
            // The intent puts probability 1 on the first outcome and nothing on the others. The
            // gaps are added in text order because a floating point sum depends on its order and
            // is compared exactly below.
            sum += std::abs(p - (outcome == plain.begin()->first ? 1.0 : 0.0));
        }
        const std::string first = plain.begin()->first;
        Json intent = Json::object();
        intent["distribution"] = Json::object();
        intent["distribution"][first] = 1.0;
        auto record = check_distribution(intent, program, nullptr, distribution_roomy);
        ASSERT_TRUE(record);
        // Json prints doubles so that they read back unchanged, so equal dumps mean equal bits and
        // not merely close values.
        EXPECT_EQ((*record)["distribution"].dump(), measured.dump());
        EXPECT_EQ((*record)["distance"].get<double>(), 0.5 * sum);
    }
    // GHZ-3 against its closed form.
    const Json ghz = check(programs[0], R"({"distribution": {"000": 0.5, "111": 0.5}, "tolerance": 0})");
    // With a tolerance of 0 the last rounding can decide between holds and fails, so only the two
    // probabilities are compared.
    EXPECT_NEAR(ghz["distribution"]["000"].get<double>(), 0.5, 1e-12);
    EXPECT_NEAR(ghz["distribution"]["111"].get<double>(), 0.5, 1e-12);
}

// Random stated maps, with outcomes the program never writes among them: the distance and the
// largest gaps equal a plain walk over the union of both maps in text order.
TEST(CheckDistribution, RandomStatedMapsAgainstAPlainWalk) {
    const std::string programs[] = {
        "OPENQASM 3.0;\nqubit[3] q;\nbit[4] c;\nh q;\nrz(0.3) q[1];\nrx(1.1) q[2];\nc[3] = measure q[0];\nc[1] = "
        "measure q[2];\n",
        "OPENQASM 3.0;\nqubit[3] q;\nbit[3] c;\nh q[0];\nry(0.4) q[1];\ncx q[0], q[2];\nc = measure q;\n",
    };
    // One stream with a fixed seed runs through both programs, so each trial depends on all the
    // draws before it: a draw added or removed changes the later maps.
    std::uint64_t state = 15108;
    for (const std::string& text : programs) {
        const qasm::Program program = read(text);
        const auto plain = plain_measured(program);
        const std::uint32_t width = program.num_bits;
        for (int trial = 0; trial < 50; ++trial) {
            std::map<std::string, double> stated;
            // Draws can repeat an outcome, and the later value then replaces the earlier, so a map
            // may hold fewer than five. The values are thousandths and need not add up to 1.
            for (int k = 0; k < 5; ++k) {
                std::string outcome(width, '0');
                for (char& c : outcome) c = (splitmix64_next(state) & 1) ? '1' : '0';
                stated[outcome] = static_cast<double>(splitmix64_next(state) % 1000) / 1000.0;
            }
            Json intent = Json::object();
            intent["distribution"] = Json::object();
            for (const auto& [outcome, p] : stated) intent["distribution"][outcome] = p;
            intent["tolerance"] = 0;
            SCOPED_TRACE(intent.dump());

            // Indexing inserts a pair of zeros, so an outcome found in only one of the maps counts
            // as 0 in the other.
            std::map<std::string, std::pair<double, double>> both;
            for (const auto& [outcome, p] : plain) both[outcome].first = p;
            for (const auto& [outcome, p] : stated) both[outcome].second = p;
            double sum = 0.0;
            std::vector<std::pair<double, std::string>> gaps;
            for (const auto& [outcome, pq] : both) {
                sum += std::abs(pq.first - pq.second);
                gaps.push_back({std::abs(pq.first - pq.second), outcome});
            }
            // The sort has to be stable: equal gaps stay in the text order of the map, which is
            // the order the record lists them in.
            std::stable_sort(gaps.begin(), gaps.end(), [](const auto& a, const auto& b) { return a.first > b.first; });

            auto record = check_distribution(intent, program, nullptr, distribution_roomy);
            ASSERT_TRUE(record);
            EXPECT_EQ((*record)["distance"].get<double>(), 0.5 * sum);
            // A record that holds is not asked for its gaps. With fewer than four outcomes in the
            // union, all of them are expected.
            if ((*record)["outcome"] == "fails") {
                const Json& largest = (*record)["largest_gaps"];
                ASSERT_EQ(largest.size(), std::min<std::size_t>(4, gaps.size()));
                for (std::size_t g = 0; g < largest.size(); ++g) EXPECT_EQ(largest[g]["outcome"], gaps[g].second);
            }
        }
    }
}

// A random 10-qubit Clifford+T circuit against a state vector written out plainly here (qubit
// q on bit q of the index): the check's distance to that distribution stays within 1e-12.
TEST(CheckDistribution, RandomCliffordTAgainstAPlainStateVector) {
    using C = std::complex<double>;
    const std::uint32_t n = 10;
    std::vector<C> psi(std::size_t{1} << n, 0.0);
    psi[0] = 1.0;
    // Applies the matrix with rows (a, b) and (c, d) to qubit q. Indices with bit q set are
    // skipped because their partner has already handled them: for q = 1, index 4 pairs with 6.
    // Both old values are copied first, since the second line still needs the value the first one
    // overwrites.
    const auto one = [&](std::uint32_t q, C a, C b, C c, C d) {
        for (std::size_t i = 0; i < psi.size(); ++i) {
            if ((i >> q) & 1) continue;
            const std::size_t j = i | (std::size_t{1} << q);
            const C x = psi[i];
            const C y = psi[j];
            psi[i] = a * x + b * y;
            psi[j] = c * x + d * y;
        }
    };
    std::uint64_t state = 1510836;
    std::string text = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[10] q;\nbit[10] c;\n";
    const double r = 1.0 / std::sqrt(2.0);
    for (int g = 0; g < 200; ++g) {
        const auto a = static_cast<std::uint32_t>(splitmix64_next(state) % n);
        const std::string qa = "q[" + std::to_string(a) + "]";
        // Each case changes psi and appends the same gate to the text. The two must stay in step,
        // or the comparison at the end is between different circuits.
        switch (splitmix64_next(state) % 4) {
            case 0: one(a, r, r, r, -r); text += "h " + qa + ";\n"; break;
            case 1: one(a, 1, 0, 0, std::polar(1.0, M_PI / 4)); text += "t " + qa + ";\n"; break;
            case 2: one(a, 1, 0, 0, C(0, 1)); text += "s " + qa + ";\n"; break;
            default: {
                // Draws from the n - 1 other qubits and shifts past a: with a = 3, a draw of 2
                // stays 2 and a draw of 3 becomes 4, so control and target differ.
                auto b = static_cast<std::uint32_t>(splitmix64_next(state) % (n - 1));
                if (b >= a) ++b;
                for (std::size_t i = 0; i < psi.size(); ++i) {
                    // Swaps only from the index whose target bit is clear. Without that condition
                    // each pair would be swapped twice and end up unchanged.
                    if (((i >> a) & 1) && !((i >> b) & 1)) std::swap(psi[i], psi[i | (std::size_t{1} << b)]);
                }
                text += "cx " + qa + ", q[" + std::to_string(b) + "];\n";
            }
        }
    }
    text += "c = measure q;\n";
    Json intent = Json::object();
    intent["distribution"] = Json::object();
    std::map<std::string, double> oracle;
    for (std::size_t i = 0; i < psi.size(); ++i) {
        std::string outcome(n, '0');
        for (std::uint32_t b = 0; b < n; ++b) {
            // Qubit b is measured into bit b, counted from the right, so index 1 becomes
            // 0000000001.
            if ((i >> b) & 1) outcome[n - 1 - b] = '1';
        }
        oracle[outcome] = std::norm(psi[i]);
    }
    for (const auto& [outcome, p] : oracle) intent["distribution"][outcome] = p;
    // The two simulations round differently over 200 gates, so a tolerance of 0 could fail on
    // rounding alone.
    intent["tolerance"] = 1e-12;
    auto record = check_distribution(intent, read(text), nullptr, distribution_roomy);
    ASSERT_TRUE(record);
    EXPECT_EQ((*record)["outcome"], "holds") << (*record)["why"];
    EXPECT_LE((*record)["distance"].get<double>(), 1e-12);
}

}  // namespace
}  // namespace vop::verdict
