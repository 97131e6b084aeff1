/*
 * Checks the drawable view of a target: where its qubits are placed and what the JSON says of
 * them. The layout tests cover exact chains, a triangle of uncoupled qubits and the scaling,
 * rounding and repeatability of larger built-in devices. The power iteration is compared with a
 * full eigensystem of the same matrix of doubly centred distances. The last tests compare
 * target_spec with literal JSON, including which gate speaks for a pair and which fields turn null
 * when the gates cannot be costed.
 */
#include "targets/view.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

#include "core/linalg.hpp"
#include "targets/builtin/builtin.hpp"
#include "targets/document.hpp"

namespace vop::targets {
namespace {

Target coupled(std::size_t n, std::vector<TargetPair> pairs, std::vector<TargetGate> gates = {},
               std::vector<TargetQubit> qubits = {}) {
    // n counts only when no qubits are given; otherwise the vector passed in sets the size.
    if (qubits.empty()) qubits.resize(n);
    auto t = make_target("view", {"test", std::nullopt}, {}, qubits, gates, pairs);
    // Records a failure without ending the test, which then goes on with a default Target.
    if (!t) ADD_FAILURE() << t.error();
    return t ? *t : Target{};
}

double distance(const Point& a, const Point& b) { return std::hypot(a.x - b.x, a.y - b.y); }

TEST(LayoutQubits, OneQubitSitsAtTheOrigin) {
    auto p = layout_qubits(coupled(1, {}));
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].x, 0.0);
    EXPECT_EQ(p[0].y, 0.0);
    const Json view = target_spec(coupled(1, {}));
    EXPECT_TRUE(view["pairs"].empty());
}

TEST(LayoutQubits, AChainLiesOnTheXAxisInIndexOrder) {
    for (std::size_t n : {2u, 3u, 5u, 8u, 17u, 40u}) {
        std::vector<TargetPair> chain;
        for (std::uint16_t i = 0; i + 1u < n; ++i) chain.emplace_back(i, i + 1);
        auto p = layout_qubits(coupled(n, chain));
        for (std::size_t i = 0; i < n; ++i) {
            // Exact equality is meant: coordinates along a chain are whole numbers, not merely
            // close to them.
            EXPECT_EQ(p[i].x, static_cast<double>(i)) << n << " " << i;
            EXPECT_EQ(p[i].y, 0.0) << n << " " << i;
            // -0.0 equals 0.0 in the check above, so the sign needs a check of its own.
            EXPECT_FALSE(std::signbit(p[i].y));
        }
    }
}

TEST(LayoutQubits, ThreeUncoupledQubitsMakeATriangleWithSidesOfTwo) {
    auto p = layout_qubits(coupled(3, {}));
    ASSERT_EQ(p.size(), 3u);
    // Rounding to three decimals moves a point by at most about 0.0007, so a distance is off by at
    // most about 0.0014, within the 0.002 allowed.
    for (auto [a, b] : {std::pair{0, 1}, std::pair{0, 2}, std::pair{1, 2}}) EXPECT_NEAR(distance(p[a], p[b]), 2.0, 2e-3);
    // The drawing is shifted so that its lowest x and lowest y are both 0.
    EXPECT_EQ(std::min({p[0].x, p[1].x, p[2].x}), 0.0);
    EXPECT_EQ(std::min({p[0].y, p[1].y, p[2].y}), 0.0);
}

TEST(LayoutQubits, TheShortestCouplingIsOneUnitAndEveryCoordinateHasThreeDecimals) {
    for (const char* name : {"synthetic-ring-8", "synthetic-heavy-hex-27", "synthetic-all-5"}) {
        const Target t = *builtin_target(name);
        auto p = layout_qubits(t);
        double shortest = 1e9;
        // Only coupled pairs count for the scale; two uncoupled qubits may lie at some other
        // distance.
        for (const auto& [a, b] : t.coupling) shortest = std::min(shortest, distance(p[a], p[b]));
        EXPECT_NEAR(shortest, 1.0, 2e-3) << name;
        double low_x = 1e9, low_y = 1e9;
        for (const Point& q : p) {
            // A coordinate already rounded to thousandths comes back as the same double; one with
            // further digits would change.
            EXPECT_EQ(std::round(q.x * 1000) / 1000, q.x);
            EXPECT_EQ(std::round(q.y * 1000) / 1000, q.y);
            low_x = std::min(low_x, q.x);
            low_y = std::min(low_y, q.y);
        }
        EXPECT_EQ(low_x, 0.0) << name;
        EXPECT_EQ(low_y, 0.0) << name;
    }
    // The same target lays out the same, bit for bit.
    const Target hex = *builtin_target("synthetic-heavy-hex-27");
    auto a = layout_qubits(hex);
    auto b = layout_qubits(hex);
    for (std::size_t i = 0; i < a.size(); ++i) EXPECT_TRUE(a[i].x == b[i].x && a[i].y == b[i].y);
}

// The power iteration against the eigensystem of the same doubly centred matrix.
TEST(PowerIteration, FindsTheLeadingEigenvectors) {
    const Target hex = *builtin_target("synthetic-heavy-hex-27");
    const std::size_t n = hex.qubits.size();
    const std::vector<double> b = doubly_centred_distances(hex);
    // The eigensystem routine takes complex entries, so the real matrix is copied with zero
    // imaginary parts.
    std::vector<std::complex<double>> dense(b.begin(), b.end());
    const HermitianEigensystem eig = hermitian_eigensystem(dense, n);
    std::vector<std::size_t> order(n);
    for (std::size_t i = 0; i < n; ++i) order[i] = i;
    // Sorted by signed value, largest first, so a large negative eigenvalue does not count as
    // leading.
    std::sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) { return eig.values[x] > eig.values[y]; });
    // The largest absolute row sum bounds the size of any eigenvalue of b. Added to the diagonal,
    // a shift this large leaves none negative, so the greatest eigenvalue is also the greatest in
    // size, which is the one a power iteration settles on.
    double shift = 0;
    for (std::size_t i = 0; i < n; ++i) {
        double sum = 0;
        for (std::size_t j = 0; j < n; ++j) sum += std::fabs(b[i * n + j]);
        shift = std::max(shift, sum);
    }
    std::vector<double> start(n);
    // The entries must differ: the rows of a doubly centred matrix sum to zero, so a start with
    // equal entries would have no part along the leading eigenvector.
    for (std::size_t i = 0; i < n; ++i) start[i] = static_cast<double>(i + 1);
    auto [e, lambda_e] = power_iteration(b, n, shift, 3000, start, nullptr);
    EXPECT_NEAR(lambda_e, eig.values[order[0]], 1e-6 * eig.values[order[0]]);
    // Component i of eigenvector k: the sum over j of q[i][j] z[k][j].
    std::complex<double> overlap = 0;
    double length = 0;
    for (std::size_t i = 0; i < n; ++i) {
        std::complex<double> v = 0;
        for (std::size_t j = 0; j < n; ++j) v += eig.q[i * n + j] * eig.z[order[0] * n + j];
        overlap += e[i] * std::conj(v);
        length += std::norm(v);
    }
    // An eigenvector is fixed only up to its sign or phase, and v is not assumed to have unit
    // length. Taking the absolute value and dividing by the length makes 1 mean the same
    // direction.
    EXPECT_NEAR(std::abs(overlap) / std::sqrt(length), 1.0, 1e-6);
    // Passing e keeps the second run away from the vector already found, so it reaches the second
    // eigenvalue instead of the first again.
    auto [f, lambda_f] = power_iteration(b, n, shift, 3000, start, &e);
    // The tolerance is scaled by the leading eigenvalue, not by the second one.
    EXPECT_NEAR(lambda_f, eig.values[order[1]], 1e-6 * eig.values[order[0]]);
    double across = 0;
    for (std::size_t i = 0; i < n; ++i) across += e[i] * f[i];
    EXPECT_NEAR(across, 0.0, 1e-12);
}

TEST(PowerIteration, AZeroMatrixStopsAtOnce) {
    // The start (3, 4) has length 5 and comes back as (0.6, 0.8): it is normalised, and the zero
    // product is never divided by its own length.
    auto [v, lambda] = power_iteration(std::vector<double>(4, 0.0), 2, 0.0, 50, {3, 4}, nullptr);
    // Compared with ==, so a zero of either sign passes.
    EXPECT_EQ(lambda, -0.0);
    EXPECT_DOUBLE_EQ(v[0], 0.6);
    EXPECT_DOUBLE_EQ(v[1], 0.8);
}

TEST(TargetSpec, QubitsAndPairs) {
    std::vector<TargetQubit> qubits(3);
    qubits[0].label = "A";
    // The view gives one readout error, the mean of the two: (0.01 + 0.03) / 2 = 0.02.
    qubits[0].readout = TargetReadout{0.01, 0.03};
    qubits[0].t1_us = 50;
    qubits[1].t2_us = 20;
    // The cz is listed as [1, 0] but reported under the pair [0, 1]. Qubit 1 has an sx without an
    // error and qubit 2 has no sx, and both end with a null error_1q.
    const Target t = coupled(3, {{0, 1}, {1, 2}},
                             {{"rz", {0}, {}, {}}, {"rz", {1}, {}, {}}, {"rz", {2}, {}, {}},
                              {"sx", {0}, 0.001, 35.0}, {"sx", {1}, {}, {}},
                              {"x", {0}, {}, {}}, {"x", {1}, {}, {}}, {"x", {2}, {}, {}},
                              {"cz", {1, 0}, 0.02, 300.0}},
                             qubits);
    const Json view = target_spec(t);
    std::vector<std::string> members;
    for (auto it = view.begin(); it != view.end(); ++it) members.push_back(it.key());
    // The order of the members is part of the check, here and in the dumped text below.
    EXPECT_EQ(members, (std::vector<std::string>{"name", "hash", "qubits", "pairs"}));
    EXPECT_EQ(view["hash"], target_digest(t));
    EXPECT_EQ(view["qubits"][0].dump(),
              R"({"qubit":0,"label":"A","x":0.0,"y":0.0,"readout_error":0.02,"error_1q":0.001,"t1_us":50.0,"t2_us":null})");
    EXPECT_EQ(view["qubits"][1].dump(),
              R"({"qubit":1,"label":null,"x":1.0,"y":0.0,"readout_error":null,"error_1q":null,"t1_us":null,"t2_us":20.0})");
    EXPECT_EQ(view["qubits"][2]["error_1q"], nullptr);
    // No gate is listed on (1, 2), yet the pair comes out as a move with error 0.0 and not as
    // null.
    EXPECT_EQ(view["pairs"].dump(),
              R"([{"qubits":[0,1],"error":0.02,"gate":"cz"},{"qubits":[1,2],"error":0.0,"gate":"move"}])");
}

TEST(TargetSpec, ResonatorsAndMoves) {
    std::vector<TargetQubit> qubits(3);
    qubits[2].resonator = true;
    const Target t = coupled(3, {{0, 1}, {0, 2}, {1, 2}},
                             {{"prx", {0}, 0.001, {}}, {"prx", {1}, {}, {}}, {"cz", {0, 1}, 0.02, {}},
                              {"cz", {1, 2}, 0.03, {}}, {"move", {0, 2}, 0.005, {}}, {"move", {1, 2}, {}, {}}},
                             qubits);
    const Json view = target_spec(t);
    // Pair (1, 2) has both a cz and a move, and the cz is reported; (0, 2) has only its move, so
    // that one is.
    EXPECT_EQ(view["pairs"].dump(),
              R"([{"qubits":[0,1],"error":0.02,"gate":"cz"},{"qubits":[0,2],"error":0.005,"gate":"move"},)"
              R"({"qubits":[1,2],"error":0.03,"gate":"cz"}])");
    EXPECT_EQ(view["qubits"][2]["resonator"], true);
    // An ordinary qubit has no such member at all, rather than one set to false.
    EXPECT_FALSE(view["qubits"][0].contains("resonator"));
    EXPECT_FALSE(view["qubits"][1].contains("resonator"));
}

TEST(TargetSpec, ACostingRefusedLeavesTheGateDataNull) {
    std::vector<TargetQubit> qubits(2);
    qubits[0].readout = TargetReadout{0.1, 0.1};
    qubits[1].t1_us = 9;
    // make_target accepts these gates, but the costing does not, so the errors 0.01 and 0.02 given
    // here must not reach the view.
    const Target t = coupled(2, {{0, 1}}, {{"h", {0}, 0.01, {}}, {"cz", {0, 1}, 0.02, {}}}, qubits);
    const Json view = target_spec(t);
    // Readout, times and positions do not come from the costing and stay filled in.
    EXPECT_EQ(view["qubits"][0]["readout_error"], 0.1);
    EXPECT_EQ(view["qubits"][1]["t1_us"], 9.0);
    EXPECT_EQ(view["qubits"][1]["x"], 1.0);
    for (const Json& q : view["qubits"]) EXPECT_EQ(q["error_1q"], nullptr);
    EXPECT_EQ(view["pairs"].dump(), R"([{"qubits":[0,1],"error":null,"gate":null}])");
}

}  // namespace
}  // namespace vop::targets
