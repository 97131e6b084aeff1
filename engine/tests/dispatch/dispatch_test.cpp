/*
 * Checks the path of a job request from planning to answer: the method registry, the plan, the run
 * under that plan and the refusals on the way. planner::plan_job_request turns a JSON request into
 * a plan, and run_job_request needs both the request and that plan; planner::run_planned_job does
 * the two steps in one call. Some tests build a plan by hand to reach run_job_request without the
 * planner. Large gate powers are checked against matrices multiplied out here.
 */
#include "dispatch/dispatch.hpp"

#include <gtest/gtest.h>

#include <array>
#include <complex>

#include "planner/planner.hpp"

namespace vop::registry {
namespace {

const char* bell = "OPENQASM 3.0; include \"stdgates.inc\"; qubit[2] q; bit[2] c; h q[0]; cx q[0], q[1]; c = measure q;";

Json bell_request() { return Json{{"qasm", bell}, {"shots", 64}, {"seed", 1}, {"method", "statevector"}}; }

TEST(Registry, MethodsInRegistryOrder) {
    std::vector<std::string> names;
    for (const Component& c : builtin_registry().methods) names.push_back(c.name);
    EXPECT_EQ(names, (std::vector<std::string>{"exact", "statevector", "statevector_single", "stabilizer", "pauli", "mps",
                                               "stabilizer_rank", "tensor_network", "cutrank", "cutrank_single",
                                               "density_matrix", "trajectories", "pulse"}));
    // Names are matched with their case, so Exact does not find exact.
    EXPECT_EQ(find_component(builtin_registry(), ComponentKind::Method, "Exact"), nullptr);
}

TEST(AutoCandidates, RankedWithTiesInRegistryOrder) {
    const auto& methods = builtin_registry().methods;
    auto list = auto_method_candidates(methods, run::JobKind::Counts);
    ASSERT_FALSE(list.empty());
    // Comparing neighbours is enough to order the whole list. The ranks are dereferenced directly,
    // so the list must hold only methods that have one for this kind of job.
    for (std::size_t i = 1; i < list.size(); ++i) {
        EXPECT_LE(*list[i - 1]->auto_rank(run::JobKind::Counts), *list[i]->auto_rank(run::JobKind::Counts));
    }
}

TEST(JobDispatch, BellResult) {
    const Json request = bell_request();
    auto plan = planner::plan_job_request(request, std::uint64_t{1} << 30);
    ASSERT_TRUE(plan) << plan.error();
    auto result = run_job_request(request, *plan);
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ((*result)["method"], "statevector");
    EXPECT_EQ((*result)["qubits"], 2);
    // These are h and cx; the measurement is not counted.
    EXPECT_EQ((*result)["gates"], 2);
    EXPECT_FALSE(result->contains("operations"));
    EXPECT_EQ((*result)["schema"], "vop.rodavar.job-result/1");
    EXPECT_EQ((*result)["engine"]["name"], "vop-quantum");
    EXPECT_FALSE(result->contains("components"));
    EXPECT_TRUE(result->contains("elapsed_ms"));
}

TEST(JobDispatch, Refusals) {
    run::Plan plan = run::new_plan("nosuch", "why", std::uint64_t{1} << 30, 1, 2);
    EXPECT_EQ(run_job_request(bell_request(), plan).error(), "unknown method nosuch");
    Json target = bell_request();
    target["target"] = "somewhere";
    target["mitigate"] = Json::object();
    // The plan still names an unknown method, so this answer also shows that the mitigation check
    // comes before the method is looked up.
    EXPECT_EQ(run_job_request(target, plan).error(),
              "mitigate: a device target's noise is the device's own; mitigation runs under the job's \"noise\" "
              "model [J008]");
    // A null mitigate counts as none given, so the request gets as far as the refusal of the
    // target itself, for which no road was passed.
    target["mitigate"] = nullptr;
    EXPECT_NE(run_job_request(target, plan).error().find("device targets"), std::string::npos);
}

// Road B takes the caller's run on a target and closes its answer as every job's.
TEST(JobDispatch, RoadBRunsThroughTheCallersRoad) {
    run::Plan plan = run::new_plan("density_matrix", "why", std::uint64_t{1} << 30, 1, 2);
    Json target = bell_request();
    target["target"] = "somewhere";
    // Roads with no run_target_job set are treated like no roads at all.
    DispatchRoads roads;
    EXPECT_NE(run_job_request(target, plan, nullptr, &roads).error().find("device targets"), std::string::npos);
    Json seen;
    // The road answers with method, qubits and gates alone, so the schema checked below must have
    // been added by run_job_request. Capturing seen shows that the request arrived with its
    // target.
    roads.run_target_job = [&seen](const Json& request, const run::Plan& p) -> Result<Json> {
        seen = request["target"];
        return Json{{"method", p.method}, {"qubits", 2}, {"gates", 2}};
    };
    auto result = run_job_request(target, plan, nullptr, &roads);
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(seen, "somewhere");
    EXPECT_EQ((*result)["method"], "density_matrix");
    EXPECT_EQ((*result)["schema"], "vop.rodavar.job-result/1");
    roads.run_target_job = [](const Json&, const run::Plan&) -> Result<Json> { return fail("the road's own words"); };
    EXPECT_EQ(run_job_request(target, plan, nullptr, &roads).error(), "the road's own words");
    // A target job with "mitigate" is refused before the road is taken.
    target["mitigate"] = Json::object();
    EXPECT_NE(run_job_request(target, plan, nullptr, &roads).error().find("[J008]"), std::string::npos);
}

TEST(Planner, Refusals) {
    Json unknown = bell_request();
    unknown["method"] = "nosuch";
    EXPECT_EQ(planner::plan_job_request(unknown, 1 << 30).error(), "unknown method nosuch; GET /v1/methods lists them [J010]");
    Json big = bell_request();
    big["seed"] = 9007199254740993ull;
    auto run = planner::run_planned_job(big, 1 << 30);
    ASSERT_FALSE(run);
    EXPECT_EQ(run.error(),
              "`seed`: a whole number here must be within \u00b19007199254740991 (2^53 \u2212 1), so that every JSON "
              "reader reads it alike and the receipt binds it [J005]");
}

TEST(Planner, AutoPicksAMethod) {
    // A program that is not Clifford: the automatic choice passes over the stabilizer method.
    Json request{{"qasm", "OPENQASM 3.0; include \"stdgates.inc\"; qubit[2] q; bit[2] c; rx(0.3) q[0]; cx q[0], q[1]; "
                          "c = measure q;"},
                 {"shots", 10}};
    auto run = planner::run_planned_job(request, std::uint64_t{1} << 30);
    ASSERT_TRUE(run) << run.error();
    // Which method is chosen is left open; what must hold is that the plan and the result name the
    // same one.
    EXPECT_FALSE(run->plan.method.empty());
    EXPECT_EQ(run->result["method"], run->plan.method);
}

TEST(Planner, BranchingProgramOnTheStateVector) {
    // The qubit is measured, reset and used again, so its first measurement cannot be moved to the
    // end of the program. The result must then report the branches it ran.
    Json request{{"qasm", "OPENQASM 3.0; include \"stdgates.inc\"; qubit[2] q; bit[2] c; h q[0]; c[0] = measure q[0]; "
                          "reset q[0]; h q[0]; c[1] = measure q[0];"},
                 {"shots", 100}, {"seed", 4}, {"method", "statevector"}, {"observables", {"Z0"}}};
    auto run = planner::run_planned_job(request, std::uint64_t{1} << 30);
    ASSERT_TRUE(run) << run.error();
    EXPECT_EQ(run->result["accuracy"]["class"], "exact");
    EXPECT_TRUE(run->result["dynamic"].contains("branches_run"));
}


// A whole power run past 2^53, against the power computed here by repeated squaring of the gate's
// matrix. Entries 0, ±1, ±i and (1 ± i)/2 stay exact under squaring, so the oracle is exact.
using C = std::complex<double>;
using Matrix4 = std::array<std::array<C, 4>, 4>;

Matrix4 times(const Matrix4& a, const Matrix4& b) {
    Matrix4 out{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k) out[i][j] += a[i][k] * b[k][j];
    return out;
}

Matrix4 identity4() {
    Matrix4 out{};
    for (int i = 0; i < 4; ++i) out[i][i] = 1;
    return out;
}

// Walks the bits of k from the lowest, squaring m at each step and multiplying it into the product
// where the bit is set: k = 5, binary 101, takes m and m^4. An exponent just above 2^62 needs 63
// rounds. A zero k leaves the identity, and a negative one requires m to be unitary.
Matrix4 power_by_squaring(Matrix4 m, __int128 k) {
    if (k < 0) {  // unitary: the inverse is the adjoint
        Matrix4 adjoint{};
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) adjoint[i][j] = std::conj(m[j][i]);
        m = adjoint;
        k = -k;
    }
    Matrix4 out = identity4();
    for (; k > 0; k >>= 1) {
        if (k & 1) out = times(out, m);
        m = times(m, m);
    }
    return out;
}

// A one-qubit matrix on qubit 0 (basis index bit 0), the identity on qubit 1.
Matrix4 on_qubit0(C a, C b, C c, C d) {
    Matrix4 out{};
    // The index is 2 * high + low, with qubit 1 as high, so the same 2 by 2 block stands twice on
    // the diagonal. For x the ones fall at [0][1], [1][0], [2][3] and [3][2].
    for (int high = 0; high < 2; ++high) {
        out[2 * high][2 * high] = a;
        out[2 * high][2 * high + 1] = b;
        out[2 * high + 1][2 * high] = c;
        out[2 * high + 1][2 * high + 1] = d;
    }
    return out;
}

// std::to_string has no overload for __int128. The sign is removed in unsigned arithmetic, where
// negating the lowest value does not overflow, and digits are put in front one by one: -12 gives
// 2, then 12, then -12.
std::string decimal(__int128 k) {
    if (k == 0) return "0";
    const bool negative = k < 0;
    unsigned __int128 m = negative ? -static_cast<unsigned __int128>(k) : static_cast<unsigned __int128>(k);
    std::string out;
    for (; m > 0; m /= 10) out.insert(out.begin(), static_cast<char>('0' + static_cast<int>(m % 10)));
    return negative ? "-" + out : out;
}

TEST(JobDispatch, LargeWholePowersAgainstTheMatrixPower) {
    const C i(0, 1);
    const Matrix4 x = on_qubit0(0, 1, 1, 0);
    const Matrix4 s = on_qubit0(1, 0, 0, i);
    const Matrix4 sx = on_qubit0((1. + i) / 2., (1. - i) / 2., (1. - i) / 2., (1. + i) / 2.);
    Matrix4 cx{};  // control qubit 0, target qubit 1
    cx[0][0] = cx[2][2] = 1;
    cx[1][3] = cx[3][1] = 1;
    Matrix4 iswap{};
    iswap[0][0] = iswap[3][3] = 1;
    iswap[1][2] = iswap[2][1] = i;
    // These gates repeat after two or four applications, so the low bits of the exponent decide
    // the answer. Doubles from 2^60 on are 256 apart and from 2^62 on 1024 apart, so an added 1 or
    // 3 would vanish in one. For s at 2^62 + 3 the power is s^3, which multiplies index 1 by -i;
    // with the 3 lost it would be the identity.
    const __int128 two60 = __int128{1} << 60, two62 = __int128{1} << 62;
    const struct {
        const char* call;  // on q[0] (and q[1])
        Matrix4 matrix;
        __int128 k;
    } cases[] = {
        {"x q[0]", x, two60},
        {"x q[0]", x, two60 + 1},
        {"x q[0]", x, -(two60 + 1)},
        {"myx q[0]", x, two60 + 1},
        {"cx q[0], q[1]", cx, two60 + 1},
        {"cx q[0], q[1]", cx, -two60},
        {"s q[0]", s, two62 + 3},
        {"sx q[0]", sx, -(two62 + 1)},
        {"iswap q[0], q[1]", iswap, two60 + 3},
    };
    // The state the powers act on: h on q[0], then sx on q[1].
    std::array<C, 4> prepared{};
    // h gives both values of q[0] the factor r, and sx on a zero qubit gives the first column of
    // its matrix. Index 1 therefore holds r(1 + i)/2 and index 2 holds r(1 - i)/2.
    const double r = 1 / std::sqrt(2.0);
    const C sx_on_0[2] = {(1. + i) / 2., (1. - i) / 2.};
    for (int b1 = 0; b1 < 2; ++b1)
        for (int b0 = 0; b0 < 2; ++b0) prepared[2 * b1 + b0] = r * sx_on_0[b1];
    for (const auto& c : cases) {
        // myx wraps x in a gate defined by the program, so one case takes its power through a
        // definition.
        const std::string program = "OPENQASM 3.0; include \"stdgates.inc\"; gate myx a { x a; } qubit[2] q; h q[0]; sx q[1]; pow(" +
                                    decimal(c.k) + ") @ " + c.call + ";";
        const Matrix4 power = power_by_squaring(c.matrix, c.k);
        std::array<C, 4> expected{};
        for (int row = 0; row < 4; ++row)
            for (int col = 0; col < 4; ++col) expected[row] += power[row][col] * prepared[col];
        for (const char* method : {"statevector", "mps"}) {
            SCOPED_TRACE(program + " on " + method);
            const Json request{{"qasm", program}, {"amplitudes", {"00", "01", "10", "11"}}, {"method", method}};
            auto plan = planner::plan_job_request(request, std::uint64_t{1} << 30);
            ASSERT_TRUE(plan) << plan.error();
            auto result = run_job_request(request, *plan);
            ASSERT_TRUE(result) << result.error();
            EXPECT_EQ((*result)["accuracy"]["class"], "exact");
            const Json& amplitudes = (*result)["amplitudes"];
            ASSERT_EQ(amplitudes.size(), 4u);
            for (int index = 0; index < 4; ++index) {  // "bits" read q[1] q[0]
                // Real and imaginary parts are compared separately, with no freedom of global
                // phase, so a method must get the phase right as well.
                EXPECT_NEAR(amplitudes[index]["re"].get<double>(), expected[index].real(), 1e-12) << index;
                EXPECT_NEAR(amplitudes[index]["im"].get<double>(), expected[index].imag(), 1e-12) << index;
            }
        }
    }
}

}  // namespace
}  // namespace vop::registry
