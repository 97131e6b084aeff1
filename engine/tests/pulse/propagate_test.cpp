// The propagation against the independent dense reference (dense_reference.hpp): populations
// must agree within the stated bound (plus 1e-12) on seeded random schedules of 1 to 4 qubits
// at 2 levels and 1 to 2 at 3, with drives, detunings, ZZ, T1 and T2.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <map>
#include <random>

#include "dense_reference.hpp"
#include "pulse/job.hpp"
#include "pulse/propagate.hpp"

namespace vop::pulse {
namespace {

using reference::reference_populations;

// Builds random pulse programs as request JSON, runs them through read_pulse_job,
// build_transmon_model and propagate, and holds the diagonal of the resulting density matrix
// against populations that reference_populations computes from the same job. A Case fixes the
// system size and which effects are switched on; random_request turns it into program text and
// device parameters. One seeded generator runs through the whole case list, so a program depends
// on the draws made before it, and adding or reordering cases changes the later ones. A second
// test asks for exact values when nothing is played.
struct Case {
    std::size_t qubits;
    std::uint64_t levels;
    bool relax;
    bool detuned;
    bool shaped;  // gaussian envelopes (a distinct generator every sample) or constant ones
};

// A seeded random pulse program: per qubit two calibrations, random calls, delays and phases.
Json random_request(std::mt19937_64& rng, const Case& c) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::string cal = "OPENQASM 3.0;\ncal {";
    std::string defcals;
    Json qubits = Json::object();
    for (std::size_t j = 0; j < c.qubits; ++j) {
        const std::string q = std::to_string(j);
        const double base = 5e9 + 1e8 * double(j);
        const double offset = c.detuned ? (unit(rng) - 0.5) * 2e7 : 0.0;
        char frequency[64];
        // Seventeen significant digits are enough to recover the very same double from the text,
        // so the detuning reaches the reader unrounded.
        std::snprintf(frequency, sizeof frequency, "%.17g", base + offset);
        cal += " port d" + q + "; frame f" + q + " = newframe(d" + q + ", " + frequency + ", " + std::to_string(unit(rng) * 6) + ");";
        for (int g = 0; g < 2; ++g) {
            const std::string amp = std::to_string(0.2 + unit(rng) * 0.8) + " + " + std::to_string(unit(rng) - 0.5) + "im";
            const int length = 4 + int(unit(rng) * 12);
            const std::string wave = c.shaped ? "gaussian(" + amp + ", " + std::to_string(length) + "dt, " + std::to_string(1 + unit(rng) * 3) + "dt)"
                                              : "constant(" + amp + ", " + std::to_string(length) + "dt)";
            defcals += "defcal g" + std::to_string(g) + " $" + q + " { shift_phase(f" + q + ", " + std::to_string(unit(rng)) +
                       "); play(f" + q + ", " + wave + "); }\n";
        }
        Json params = Json::object();
        params["rabi_mhz"] = 20 + unit(rng) * 40;
        if (c.relax) {
            const double t1 = 0.5 + unit(rng) * 2;
            params["t1_us"] = t1;
            // The factor runs from 0.3 to 1.9, which keeps T2 below its physical ceiling of twice
            // T1: at T1 = 1 us, T2 falls between 0.3 and 1.9 us.
            params["t2_us"] = t1 * (0.3 + unit(rng) * 1.6);
        }
        qubits[q] = params;
    }
    cal += " }\n";
    std::string body = "barrier";
    for (std::size_t j = 0; j < c.qubits; ++j) body += (j ? ", $" : " $") + std::to_string(j);
    body += ";\n";
    const int calls = c.qubits * c.levels > 8 && c.relax ? 4 : 8;
    for (int i = 0; i < calls; ++i) {
        const std::string q = std::to_string(std::size_t(unit(rng) * double(c.qubits)));
        if (unit(rng) < 0.2) {
            body += "delay[" + std::to_string(1 + int(unit(rng) * 6)) + "dt] $" + q + ";\n";
        } else {
            body += (unit(rng) < 0.5 ? "g0 $" : "g1 $") + q + ";\n";
        }
    }
    Json couplings = Json::array();
    // Neighbours form a chain. Writing a + 1 < c.qubits avoids subtracting from an unsigned count,
    // and a single qubit gives an empty array.
    for (std::size_t a = 0; a + 1 < c.qubits; ++a) {
        couplings.push_back(Json{{"qubits", {a, a + 1}}, {"zz_khz", (unit(rng) - 0.5) * 4000}});
    }
    Json pulse = Json::object();
    pulse["levels"] = c.levels;
    pulse["qubits"] = qubits;
    pulse["couplings"] = couplings;
    Json request = Json::object();
    // Frames are declared first, the calibrations that play on them next and the calls last, so a
    // call finds what it names already read.
    request["qasm"] = cal + defcals + body;
    request["pulse"] = pulse;
    return request;
}

TEST(PulsePropagation, AgreesWithTheDenseReference) {
    const std::vector<Case> cases = {
        {1, 2, false, true, true}, {2, 2, false, true, true}, {3, 2, false, true, true}, {4, 2, false, true, true},
        {1, 3, false, true, true}, {2, 3, false, true, true}, {1, 2, true, true, true},   {2, 2, true, true, true},
        {3, 2, true, true, false}, {1, 3, true, true, true},  {2, 3, true, false, false}, {4, 2, true, false, false},
    };
    std::mt19937_64 rng(20261218);
    for (const Case& c : cases) {
        // Four relaxing qubits at 2 levels give 8, above 6, and run one program; the other eleven
        // cases run three, which makes 34 in all.
        const int seeds = c.relax && c.qubits * c.levels > 6 ? 1 : 3;
        for (int seed = 0; seed < seeds; ++seed) {
            const Json request = random_request(rng, c);
            SCOPED_TRACE(request.dump());
            auto job = read_pulse_job(request);
            ASSERT_TRUE(job) << job.error();
            auto model = build_transmon_model(job->schedule, job->device);
            ASSERT_TRUE(model) << model.error();
            ASSERT_EQ(model->count(), c.qubits);
            const std::vector<Element> rho = propagate(*model, job->schedule, job->integration, {}, {});
            const std::vector<double> expected = reference_populations(*job);
            const double bound = job->integration.truncation_bound + job->integration.rounding_estimate;
            ASSERT_EQ(expected.size(), model->dim);
            for (std::uint64_t k = 0; k < model->dim; ++k) {
                // Entry k * dim + k lies on the diagonal, for example entry 5 for k = 1 at dim 4;
                // coherences are not compared.
                EXPECT_NEAR(rho[k * model->dim + k].re, expected[k], bound + 1e-12) << "state " << k;
            }
        }
    }
}

TEST(PulsePropagation, NothingPlayedLeavesTheGroundState) {
    auto job = read_pulse_job(Json{{"qasm", "cal { port d0; frame f = newframe(d0, 5.0e9, 0); delay[10dt] f; }"}});
    ASSERT_TRUE(job) << job.error();
    auto model = build_transmon_model(job->schedule, job->device);
    ASSERT_TRUE(model);
    const std::vector<Element> rho = propagate(*model, job->schedule, job->integration, {}, {});
    // No tolerance is allowed here. The loop below also covers the off-diagonal entries, so a
    // stray real coherence fails the test as well as a stray population.
    EXPECT_EQ(rho[0].re, 1.0);
    for (std::size_t i = 1; i < rho.size(); ++i) EXPECT_EQ(rho[i].re, 0.0);
}

}  // namespace
}  // namespace vop::pulse
