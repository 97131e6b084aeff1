/*
 * Checks the known constructions by simulating them, then uses them as references for
 * measure_novelty. The small state-vector simulator, apply and run, is independent of the engine:
 * GHZ texts must give the GHZ state from the zero state, and the Fourier text must give the right
 * column for every basis state. The novelty tests then read the JSON answer, where distance
 * compares how programs are written and rediscovers compares what they do. The two can disagree,
 * and the route names describe how.
 */
#include "taste/novelty/measure.hpp"

#include <cmath>
#include <complex>

#include "taste/converge/design_distance.hpp"
#include "taste/novelty/constructions.hpp"
#include "taste_support.hpp"

namespace vop::taste {
namespace {

using cd = std::complex<double>;
using qasm::GateKind;
using support::qasm_text;

// A plain state vector, qubit q the bit of weight 2^(n-1-q) (qubit 0 most significant), for
// the few gates the constructions use.
void apply(std::vector<cd>& s, unsigned n, const qasm::Op& op) {
    // With n = 3, qubit 0 has the weight 4 and qubit 2 the weight 1. The qubit must be below n, or
    // the shift count wraps around.
    auto bit = [&](std::uint32_t q) { return std::size_t{1} << (n - 1 - q); };
    const double r = 1.0 / std::sqrt(2.0);
    if (op.kind == GateKind::H) {
        const std::size_t b = bit(op.qubits[0]);
        for (std::size_t i = 0; i < s.size(); ++i) {
            // Indices with the bit set are handled as partners of those without it; visiting them
            // too would apply the gate twice.
            if (i & b) continue;
            const cd a0 = s[i];
            const cd a1 = s[i | b];
            s[i] = r * (a0 + a1);
            s[i | b] = r * (a0 - a1);
        }
    } else if (op.kind == GateKind::Cx) {
        const std::size_t c = bit(op.qubits[0]);
        const std::size_t t = bit(op.qubits[1]);
        for (std::size_t i = 0; i < s.size(); ++i) {
            // Asking for a clear target bit swaps each pair once; without that test the second
            // visit would undo the first.
            if ((i & c) && !(i & t)) std::swap(s[i], s[i | t]);
        }
    } else if (op.kind == GateKind::Cp) {
        const std::size_t c = bit(op.qubits[0]);
        const std::size_t t = bit(op.qubits[1]);
        for (std::size_t i = 0; i < s.size(); ++i) {
            if ((i & c) && (i & t)) s[i] *= std::polar(1.0, op.params[0]);
        }
    } else {
        // The failure is recorded but the run goes on with the state unchanged, so an amplitude
        // check may fail after it as well.
        ADD_FAILURE() << "no such gate in the oracle";
    }
}

std::vector<cd> run(const qasm::Program& p, std::size_t start) {
    std::vector<cd> s(std::size_t{1} << p.num_qubits, 0.0);
    s[start] = 1.0;
    for (const qasm::Op& op : p.ops) apply(s, p.num_qubits, op);
    return s;
}

TEST(TasteConstructions, TheListAtEachQubitCount) {
    struct Case {
        std::uint32_t n;
        std::vector<std::string> names;
    } cases[] = {
        {0, {}},
        {1, {"the uniform superposition", "the quantum Fourier transform"}},
        {2, {"GHZ, by a chain of CNOTs", "the uniform superposition", "the quantum Fourier transform"}},
        {3, {"GHZ, by a chain of CNOTs", "the uniform superposition", "the quantum Fourier transform"}},
        {4,
         {"GHZ, by a chain of CNOTs", "GHZ, by doubling", "GHZ, by fan-out from one qubit", "the uniform superposition",
          "the quantum Fourier transform"}},
        {13, {}},
    };
    for (const Case& c : cases) {
        const auto list = known_constructions(c.n);
        ASSERT_EQ(list.size(), c.names.size()) << c.n;
        for (std::size_t i = 0; i < list.size(); ++i) {
            EXPECT_EQ(list[i].name, c.names[i]);
            // The Fourier entry is the one not marked as preparing a state: it is meant as a
            // transform of any input, and is tested below on every basis state.
            EXPECT_EQ(list[i].prepares, c.names[i] != "the quantum Fourier transform");
            EXPECT_EQ(list[i].program.num_qubits, c.n);
        }
    }
    // The lengths pin the texts, so an edit that changes their size shows up here even if the
    // circuit still works.
    EXPECT_EQ(ghz_chain_text.size(), 95u);
    EXPECT_EQ(ghz_doubling_text.size(), 177u);
    EXPECT_EQ(ghz_fan_out_text.size(), 91u);
    EXPECT_EQ(uniform_superposition_text.size(), 76u);
}

TEST(TasteConstructions, EveryGhzGeneratorPreparesGhz) {
    for (std::uint32_t n = 2; n <= 12; ++n) {
        std::vector<cd> ghz(std::size_t{1} << n, 0.0);
        ghz.front() = ghz.back() = 1.0 / std::sqrt(2.0);
        for (const NoveltyReference& r : known_constructions(n)) {
            if (r.name.rfind("GHZ", 0) != 0) continue;
            const auto s = run(r.program, 0);
            // Amplitudes are compared directly, so even a global phase of -1 would fail.
            for (std::size_t i = 0; i < s.size(); ++i) ASSERT_NEAR(std::abs(s[i] - ghz[i]), 0.0, 1e-12) << r.name << " n=" << n;
        }
    }
}

TEST(TasteConstructions, TheFourierTextIsTheDft) {
    EXPECT_EQ(qft_text(2),
              "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[2] q;\nh q[0];\ncp(2*pi/4) q[1],q[0];\nh q[1];\n"
              "cx q[0],q[1];\ncx q[1],q[0];\ncx q[0],q[1];\n");
    // The largest angle divisor at n qubits is 2^n, here 2^12 = 4096, between the first and the
    // last qubit.
    EXPECT_NE(qft_text(12).find("cp(2*pi/4096) q[11],q[0];"), std::string::npos);
    for (unsigned n = 1; n <= 5; ++n) {
        const qasm::Program p = support::read_program(qft_text(n));
        const std::size_t dim = std::size_t{1} << n;
        const double pi = std::acos(-1.0);
        for (std::size_t x = 0; x < dim; ++x) {
            const auto column = run(p, x);
            for (std::size_t y = 0; y < dim; ++y) {
                // Column x must hold e^(2πi·xy/2^n)/√(2^n). The CNOTs that end the text swap the
                // qubits; without them the rows would come out in bit-reversed order.
                const cd dft = std::polar(1.0 / std::sqrt(static_cast<double>(dim)), 2.0 * pi * static_cast<double>(x * y) / dim);
                ASSERT_NEAR(std::abs(column[y] - dft), 0.0, 1e-9) << "n=" << n << " x=" << x << " y=" << y;
            }
        }
    }
}

TEST(TasteNovelty, TheChainOfFourQubitsIsKnown) {
    const std::string chain = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[4] q;\nh q[0];\ncx q[0], q[1];\ncx q[1], q[2];\ncx q[2], q[3];\n";
    const Json answer = measure_novelty(chain, {}, {}, std::nullopt, {});
    EXPECT_EQ(answer["ok"], true);
    EXPECT_EQ(answer["qubits"], 4);
    EXPECT_EQ(answer["compared"], 5);
    EXPECT_EQ(answer["nearest"]["name"], "GHZ, by a chain of CNOTs");
    EXPECT_EQ(answer["nearest"]["distance"], 0.0);
    EXPECT_EQ(answer["novelty"], 0.0);
    const auto& found = answer["rediscovers"];
    // All three GHZ entries are found although two are written differently, because the states
    // agree. The first is also the same circuit, at distance 0.
    ASSERT_EQ(found.size(), 3u) << answer.dump();
    EXPECT_EQ(found[0]["name"], "GHZ, by a chain of CNOTs");
    EXPECT_EQ(found[0]["route"], "the same construction");
    EXPECT_EQ(found[0]["prepares"], true);
    for (std::size_t i = 1; i < 3; ++i) {
        EXPECT_EQ(found[i]["route"], "another known construction");
        // Four gates and three links make 7 shapes on each side. The chain and the fan-out share h
        // q[0], cx q[0], q[1] and the link between them, so 3 of 7 + 7 - 3 = 11.
        EXPECT_EQ(found[i]["distance"], round3_value(1.0 - 3.0 / 11.0));
    }
    EXPECT_EQ(found[1]["name"], "GHZ, by doubling");
    EXPECT_EQ(found[2]["name"], "GHZ, by fan-out from one qubit");
    EXPECT_FALSE(answer.contains("unasked"));
}

TEST(TasteNovelty, ADifferentRouteToGhz) {
    // Fan-out written from the last qubit: the same state, but no shape of it is shared.
    const std::string reversed = qasm_text(4, "h q[3];\ncx q[3], q[2];\ncx q[3], q[1];\ncx q[3], q[0];\n");
    const Json answer = measure_novelty(reversed, {}, {}, std::nullopt, {});
    // The loop below would pass on an empty list, so the list is first required to hold something.
    ASSERT_FALSE(answer["rediscovers"].empty()) << answer.dump();
    for (const auto& r : answer["rediscovers"]) EXPECT_EQ(r["route"], "a different route");
}

TEST(TasteNovelty, EdgeCases) {
    const Json big = measure_novelty(qasm_text(13, "h q[0];\n"), {}, {}, std::nullopt, {});
    // No construction is listed at 13 qubits. With nothing to compare, novelty is null and not 1,
    // and the answer still counts as ok.
    EXPECT_EQ(big.dump(), R"({"ok":true,"qubits":13,"compared":0,"nearest":null,"novelty":null,"rediscovers":[]})");

    const Json unread = measure_novelty("OPENQASM 3.0;\ninput uint n;\nqubit[n] q;\n", {}, {}, std::nullopt, {});
    EXPECT_EQ(unread["ok"], false);
    EXPECT_EQ(unread["error"].get<std::string>().rfind("the candidate does not read: ", 0), 0u);
    EXPECT_EQ(unread.size(), 2u);

    const Json one = measure_novelty(qasm_text(1, "h q[0];\n"), {}, {}, std::nullopt, {});
    // On one qubit, h is both the uniform superposition and the two-point Fourier transform, so a
    // single gate matches both entries.
    ASSERT_EQ(one["rediscovers"].size(), 2u);
    for (const auto& r : one["rediscovers"]) EXPECT_EQ(r["route"], "the same construction");

    const Json dynamic =
        measure_novelty(qasm_text(1, "bit c;\nh q[0];\nc = measure q[0];\nif (c) x q[0];\n"), {}, {}, std::nullopt, {});
    EXPECT_EQ(dynamic["ok"], true);
    // A measurement and a condition rule out the comparison of behaviour, but the distance between
    // the texts still gives a novelty.
    EXPECT_TRUE(dynamic["rediscovers"].empty());
    EXPECT_TRUE(dynamic["novelty"].is_number());
}

TEST(TasteNovelty, NamedProgramsAndTies) {
    const std::string x20 = qasm_text(20, "x q[0];\n");
    const std::vector<NamedProgram> named{{"same", x20}, {"broken", "nope"}, {"also same", x20}};
    const Json answer = measure_novelty(x20, {}, named, std::nullopt, {});
    // The program that does not read is left out of the count without an error. The two others tie
    // at 0, and the one given first is named.
    EXPECT_EQ(answer["compared"], 2);
    EXPECT_EQ(answer["nearest"]["name"], "same");
    EXPECT_EQ(answer["novelty"], 0.0);
    EXPECT_TRUE(answer["rediscovers"].empty());
}

TEST(TasteNovelty, UnaskedMeasures) {
    const std::string small = qasm_text(2, "h q[0];\n");
    const std::string large = qasm_text(2, "h q[0];\ncx q[0], q[1];\nt q[1];\n");
    // The larger program also has more gates, 3 against 1, but gates was asked for and so is not
    // reported. The unknown name in the list is passed over.
    const Json answer = measure_novelty(small, {}, {}, large, {"gates", "not a measure"});
    ASSERT_TRUE(answer.contains("unasked"));
    std::vector<std::string> measures;
    for (const auto& u : answer["unasked"]) {
        measures.push_back(u["measure"]);
        EXPECT_GT(u["reference"].get<double>(), u["candidate"].get<double>());
        EXPECT_TRUE(u["candidate"].is_number_float());
    }
    EXPECT_EQ(measures, (std::vector<std::string>{"one_qubit", "two_qubit", "t_count", "non_clifford", "depth",
                                                   "two_qubit_depth"}));
    EXPECT_EQ(measure_novelty(small, {}, {}, small, {})["unasked"], Json::array());
    // Equal programs give an empty list, while a reference that does not read leaves the key out
    // altogether.
    EXPECT_FALSE(measure_novelty(small, {}, {}, std::string("nope"), {}).contains("unasked"));
}

TEST(TasteNovelty, SeriesKeepsTheDesignsThatHaveOne) {
    const std::vector<std::string> designs{qasm_text(1, "h q[0];\n"), "nope", qasm_text(13, "h q[0];\n"),
                                           qasm_text(1, "x q[0];\n")};
    // The unreadable design and the 13-qubit one are dropped, so the result is shorter than the
    // input and its places do not line up: entry 1 belongs to design 3.
    EXPECT_EQ(novelty_series(designs, {}), (std::vector<double>{0.0, 1.0}));
}

}  // namespace
}  // namespace vop::taste
