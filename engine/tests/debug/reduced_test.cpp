/*
 * Checks the reduced density matrices and what is derived from them: Bloch vectors, entropies,
 * Schmidt ranks and the log negativity of mixed states. Pure states are given as separate real and
 * imaginary parts and reduced to the probed qubits; mixed states are filled in by hand as flat
 * matrices. Qubit 0 is the most significant bit of a state's index. Cuts are validated by a
 * separate function, whose result is no cut, a list of qubits or a message.
 */
#include "debug/reduced.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "sim/statevector/state.hpp"

namespace vop::debug {
namespace {

const double reduced_r = 1.0 / std::sqrt(2.0);

struct Pure {
    std::vector<double> re;
    std::vector<double> im;
    PureView view() const { return PureView{re, im}; }
};

Json bloch_of(const Pure& state, std::uint32_t n, std::uint32_t q) {
    const std::uint32_t one[1] = {q};
    return bloch_entry(q, reduce_pure(state.view(), n, one));
}

TEST(DebugReduced, BlochVectorsOfOneQubit) {
    struct Case {
        Pure state;
        double x, y, z, p1;
    };
    // The states are |0>, |1>, (|0> + |1>) / sqrt(2) and (|0> + i|1>) / sqrt(2), which point along
    // +z, -z, +x and +y. The last one fixes the sign of y.
    const Case cases[] = {
        {{{1, 0}, {0, 0}}, 0, 0, 1, 0},
        {{{0, 1}, {0, 0}}, 0, 0, -1, 1},
        {{{reduced_r, reduced_r}, {0, 0}}, 1, 0, 0, 0.5},
        {{{reduced_r, 0}, {0, reduced_r}}, 0, 1, 0, 0.5},
    };
    for (const Case& c : cases) {
        const Json b = bloch_of(c.state, 1, 0);
        EXPECT_NEAR(b["x"].get<double>(), c.x, 1e-15);
        EXPECT_NEAR(b["y"].get<double>(), c.y, 1e-15);
        EXPECT_NEAR(b["z"].get<double>(), c.z, 1e-15);
        EXPECT_NEAR(b["p1"].get<double>(), c.p1, 1e-15);
        EXPECT_NEAR(b["length"].get<double>(), 1.0, 1e-15);
        EXPECT_NEAR(b["purity"].get<double>(), 1.0, 1e-15);
    }
    // Zero components are positive zeros.
    const Json zero = bloch_of(cases[0].state, 1, 0);
    // A tolerance check cannot tell -0.0 from 0.0, but the JSON text would show the sign, so the
    // sign bit is tested directly.
    EXPECT_FALSE(std::signbit(zero["x"].get<double>()));
    EXPECT_FALSE(std::signbit(zero["y"].get<double>()));
    EXPECT_EQ(zero.dump(), R"({"qubit":0,"x":0.0,"y":0.0,"z":1.0,"length":1.0,"purity":1.0,"p1":0.0})");
}

TEST(DebugReduced, ProbeOrderSetsTheIndexBits) {
    // |q0 q1> = |0 1>: index 1 with qubit 0 the most significant bit.
    const Pure state{{0, 1, 0, 0}, {0, 0, 0, 0}};
    // The first probed qubit becomes the high bit of the reduced index. With qubit 1 = 1 and qubit
    // 0 = 0 the reduced index is binary 10 = 2, hence the diagonal entry 2 * 4 + 2.
    const std::uint32_t swapped[2] = {1, 0};
    const Matrix m = reduce_pure(state.view(), 2, swapped);
    EXPECT_EQ(m[2 * 4 + 2].real(), 1.0);  // qubit 1 reads 1: the high bit of the reduced index
    const Json entry = reduced_entry(swapped, m);
    EXPECT_EQ(entry["qubits"], Json::array({1, 0}));
    EXPECT_EQ(entry["entropy_bits"], 0.0);
}

TEST(DebugReduced, EntanglementOfBellAndProduct) {
    const Pure bell{{reduced_r, 0, 0, reduced_r}, {0, 0, 0, 0}};
    // Either half of a Bell pair is an even mixture with eigenvalues 0.5 and 0.5, which gives one
    // bit of entropy and Schmidt rank 2.
    const Json e = pure_entanglement(bell.view(), 2, {0});
    EXPECT_NEAR(e["entropy_bits"].get<double>(), 1.0, 1e-12);
    EXPECT_EQ(e["schmidt_rank"], 2);
    const Pure product{{reduced_r, reduced_r, 0, 0}, {0, 0, 0, 0}};
    const Json p = pure_entanglement(product.view(), 2, {0});
    EXPECT_EQ(p["entropy_bits"], 0.0);
    EXPECT_EQ(p["schmidt_rank"], 1);

    // The same Bell pair as a mixture: 0.5 at rows and columns 0 and 3 of a 4x4 matrix. Its
    // partial transpose has eigenvalues 0.5, 0.5, 0.5 and -0.5, so the trace norm is 2 and its
    // log2 is 1.
    DensityState rho{StateVector{std::vector<double>(16, 0.0), std::vector<double>(16, 0.0), 4}, 2};
    for (std::uint64_t a : {0u, 3u}) {
        for (std::uint64_t b : {0u, 3u}) rho.vec.re[a * 4 + b] = 0.5;
    }
    EXPECT_NEAR(mixed_entanglement(rho, {0})["log_negativity"].get<double>(), 1.0, 1e-12);
    DensityState mixed{StateVector{std::vector<double>(16, 0.0), std::vector<double>(16, 0.0), 4}, 2};
    // The fully mixed state equals its own partial transpose, so the trace norm is 1 and the log
    // negativity is exactly 0.
    for (std::uint64_t a = 0; a < 4; ++a) mixed.vec.re[a * 4 + a] = 0.25;
    EXPECT_EQ(mixed_entanglement(mixed, {0})["log_negativity"], 0.0);
}

TEST(DebugReduced, CutChecks) {
    using Cut = std::optional<std::vector<std::uint32_t>>;
    // One qubit cannot be split, so leaving the cut out means there is none. Naming that qubit
    // explicitly is an error instead, as the case with {0} and 1 below shows.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(check_cut(std::nullopt, 1)));
    EXPECT_EQ(std::get<std::vector<std::uint32_t>>(check_cut(std::nullopt, 3)), (std::vector<std::uint32_t>{0}));
    // The qubits come back in the order given, not sorted.
    EXPECT_EQ(std::get<std::vector<std::uint32_t>>(check_cut(Cut(std::vector<std::uint32_t>{2, 0}), 4)), (std::vector<std::uint32_t>{2, 0}));
    const std::string some = "a cut is some of the program's 4 qubits, not none and not all";
    EXPECT_EQ(std::get<std::string>(check_cut(Cut(std::vector<std::uint32_t>{}), 4)), some);
    EXPECT_EQ(std::get<std::string>(check_cut(Cut(std::vector<std::uint32_t>{0, 1, 2, 3}), 4)), some);
    EXPECT_EQ(std::get<std::string>(check_cut(Cut(std::vector<std::uint32_t>{4}), 4)), some);
    EXPECT_EQ(std::get<std::string>(check_cut(Cut(std::vector<std::uint32_t>{0}), 1)), "a cut is some of the program's 1 qubits, not none and not all");
    EXPECT_EQ(std::get<std::string>(check_cut(Cut(std::vector<std::uint32_t>{1, 1}), 4)), "a cut names each qubit once");
    // With no cut given, 14 qubits are refused, so the default cut leaves more than 6 qubits on
    // both sides, as an even split of 7 and 7 does.
    EXPECT_EQ(std::get<std::string>(check_cut(std::nullopt, 14)),
              "the entanglement across a cut is computed here when one side has at most 6 qubits");
    // The limit applies to the smaller side: 6 of 16 qubits is accepted although the other side
    // has 10.
    EXPECT_TRUE(std::holds_alternative<std::vector<std::uint32_t>>(check_cut(Cut(std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5}), 16)));
}

TEST(DebugReduced, LargeCutReducesTheComplement) {
    // |0000> with a cut of three: the complement [3] is reduced; a product gives 0 bits.
    const Pure state{std::vector<double>(16, 0.0), std::vector<double>(16, 0.0)};
    Pure basis = state;
    basis.re[0] = 1.0;
    const Json e = pure_entanglement(basis.view(), 4, {0, 1, 2});
    // The entry reports the cut as it was asked for, even though the other side is the one
    // reduced.
    EXPECT_EQ(e["cut"], Json::array({0, 1, 2}));
    EXPECT_EQ(e["schmidt_rank"], 1);
}

TEST(DebugReduced, NegativityStopsAtSixQubits) {
    // A mixture of 7 qubits has 2^7 * 2^7 = 2^14 entries, one qubit past the limit, so the result
    // carries a note in place of a number.
    DensityState rho{StateVector{std::vector<double>(1 << 14, 0.0), std::vector<double>(1 << 14, 0.0), 14}, 7};
    rho.vec.re[0] = 1.0;
    const Json e = mixed_entanglement(rho, {0});
    EXPECT_EQ(e["note"], "the negativity of a mixed state takes its whole eigenproblem, computed here to 6 qubits");
    EXPECT_FALSE(e.contains("log_negativity"));
}

TEST(DebugReduced, EntropySkipsTinyEigenvalues) {
    // The two tiny values must be dropped: 1e-13 alone would add about 4e-12 bits, far beyond the
    // tolerance, and the logarithm of -1e-14 is not a number.
    const double values[] = {0.5, 0.5, 1e-13, -1e-14};
    EXPECT_NEAR(von_neumann_bits(values), 1.0, 1e-15);
    const double one[] = {1.0};
    EXPECT_EQ(von_neumann_bits(one), 0.0);
}

}  // namespace
}  // namespace vop::debug
