// Mitigation on the road of a job: the job check reads "mitigate" with the request's seed, the
// dispatch runs the driver after the job's own run and stores "mitigation", or fails the job
// with the driver's message and its code.
#include <gtest/gtest.h>

#include "catalog/catalog.hpp"
#include "mitigate/job_services.hpp"
#include "planner/planner.hpp"

namespace vop::mitigate {
namespace {

using Json = nlohmann::ordered_json;

// Both gates are Clifford, which the cdr refusal below relies on, and the ideal ⟨Z0 Z1⟩ is 1.
// Measuring into c gives the job the counts that readout mitigation works from.
const char* mitigate_job_bell = "OPENQASM 3.0; include \"stdgates.inc\"; qubit[2] q; bit[2] c; h q[0]; cx q[0], q[1]; c = measure q;";

// The argument goes in untouched, so a test can pass a method's name, an options object or a wrong
// type such as 3. Seed 42 differs from the driver's default of 1, so an echoed 42 can only come
// from the request.
Json noisy_bell(const Json& mitigate) {
    return Json{{"qasm", mitigate_job_bell},
                {"shots", 1000},
                {"seed", 42},
                {"noise", {{"depolarizing_1q", 0.01}, {"depolarizing_2q", 0.02}, {"readout", 0.05}}},
                {"observables", {"Z0 Z1"}},
                {"mitigate", mitigate}};
}

// Installing the services on each call lets every test run alone or in any order. A failed job
// comes back as its error text, ready to compare.
Result<Json> run(const Json& request) {
    install_job_services();
    auto ran = planner::run_planned_job(request, std::uint64_t{1} << 30);
    if (!ran) return std::move(ran).take_error();
    return std::move(ran->result);
}

TEST(MitigatedJob, ResultCarriesTheMitigation) {
    auto result = run(noisy_bell("zne"));
    ASSERT_TRUE(result.ok()) << result.error();
    ASSERT_TRUE(result->contains("mitigation")) << result->dump();
    const Json& m = (*result)["mitigation"];
    EXPECT_EQ(m["method"], "zne");
    EXPECT_EQ(m["options"]["seed"], 42);  // the request's seed is the default
    EXPECT_EQ(m["observables"][0]["observable"], "Z0 Z1");
    // The cx noise alone scales the ideal 1 by 1 − 16·0.02/15 ≈ 0.979.
    EXPECT_LT(m["observables"][0]["raw"].get<double>(), 0.99);
    EXPECT_TRUE(result->contains("counts"));
    EXPECT_TRUE(result->contains("expectations"));

    auto readout = run(noisy_bell(Json{{"method", "readout"}}));
    ASSERT_TRUE(readout.ok()) << readout.error();
    const Json& r = (*readout)["mitigation"];
    EXPECT_EQ(r["details"]["flip"], 0.05);
    // The shots are those of the job's own run, not the 10000 the driver takes by default.
    EXPECT_EQ(r["details"]["shots"], 1000);
    EXPECT_EQ(r["distribution"][0]["bits"].get<std::string>().size(), 2u);
}

TEST(MitigatedJob, UnusableFitIsARefusalNotNulls) {
    // Answered before as a success with "mitigated": null and "stderr": null.
    auto result = run(noisy_bell(Json{{"method", "pea"}, {"factors", {1.0000000001, 1}}}));
    // Factors 1e-10 apart give the fit weights of about ±1e10 on the logarithms of the two values.
    // Logarithms differing by only 1e-6 then make an exponent near ±1e4, where exp overflows or
    // falls to 0.
    ASSERT_FALSE(result.ok()) << result->dump();
    EXPECT_EQ(result.error(),
              "mitigate: the factors 1.0000000001, 1 lie too close for the exponential extrapolation of Z0 Z1 to noise "
              "zero: its weights carry the shot noise past what a double holds; give factors further apart, such as "
              "1, 1.5, 2 [J008]");
}

TEST(MitigatedJob, Refusals) {
    EXPECT_EQ(run(noisy_bell("cdr")).error(),
              "mitigate: cdr trains on near-Clifford versions of the program, and this program has no non-Clifford gate "
              "to vary: its noisy value is already all a Clifford simulation can say [J008]");
    EXPECT_EQ(run(noisy_bell(3)).error(), "mitigate: \"mitigate\" is a method's name or {\"method\", …} [J008]");
    EXPECT_EQ(run(noisy_bell(Json{{"method", "zne"}, {"factors", {1, 2}}})).error(),
              "mitigate: zne folds the whole program, so its factors are odd whole numbers from 1 to 41 [J008]");
    Json quiet = noisy_bell("zne");
    quiet.erase("noise");
    EXPECT_EQ(run(quiet).error(), "mitigate: mitigation is of noise: give the job's \"noise\" [J008]");
    Json target = noisy_bell("zne");
    target["target"] = "synthetic-line-5";
    // Before ::, name lookup skips functions, so run:: means the namespace although this file also
    // declares a function run.
    EXPECT_EQ(run::check_job_request(target, run::builtin_job_services(), false).error(),
              "mitigate: a device target's noise is the device's own; mitigation runs under the job's \"noise\" model "
              "[J008]");
    // A check without the mitigation's services says so.
    run::JobServices bare;
    // A fresh JobServices holds nothing that run() installed earlier in the process, so the order
    // of the checks does not matter.
    auto checked = run::check_job_request(noisy_bell("zne"), bare, false);
    ASSERT_FALSE(checked.ok());
    EXPECT_EQ(checked.error(), "mitigate: this build has no error mitigation yet [J008]");
}

}  // namespace
}  // namespace vop::mitigate
