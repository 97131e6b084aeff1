// A bit measured twice holds its last measurement, as OpenQASM's assignment says: on every method
// that answers counts, through the dynamic path, and in the exact distribution the verdicts
// compare against, each against a state vector written here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <map>

#include "catalog/run_method.hpp"
#include "dispatch/dispatch.hpp"
#include "planner/planner.hpp"
#include "qasm/elab.hpp"
#include "verdict/on_program.hpp"

namespace vop::run {
namespace {

using cd = std::complex<double>;

struct Gate {
    char kind;  // 'x', 'h' or 'c' (cx)
    std::uint32_t a, b;
};

struct Case {
    std::string name;
    std::uint32_t qubits, bits;
    std::vector<Gate> gates;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> measures;  // (qubit, bit) in program order
    std::string after;  // text after the measurements
};

std::string program_text(const Case& c) {
    std::string text = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[" + std::to_string(c.qubits) + "] q;\nbit[" +
                       std::to_string(c.bits) + "] c;\n";
    for (const Gate& g : c.gates) {
        if (g.kind == 'c') text += "cx q[" + std::to_string(g.a) + "], q[" + std::to_string(g.b) + "];\n";
        else text += std::string(1, g.kind) + " q[" + std::to_string(g.a) + "];\n";
    }
    for (const auto& [q, b] : c.measures) text += "c[" + std::to_string(b) + "] = measure q[" + std::to_string(q) + "];\n";
    return text + c.after;
}

// The distribution over outcome texts: a plain state vector (qubit q the bit of weight
// 2^(n-1-q)), each bit set from the qubit of its last measurement.
std::map<std::string, double> oracle(const Case& c) {
    const std::size_t dim = std::size_t{1} << c.qubits;
    std::vector<cd> s(dim, 0);
    s[0] = 1;
    auto bit = [&](std::uint32_t q) { return std::size_t{1} << (c.qubits - 1 - q); };
    for (const Gate& g : c.gates) {
        std::vector<cd> t(dim, 0);
        for (std::size_t i = 0; i < dim; ++i) {
            if (g.kind == 'x') t[i ^ bit(g.a)] += s[i];
            if (g.kind == 'c') t[(i & bit(g.a)) ? i ^ bit(g.b) : i] += s[i];
            if (g.kind == 'h') {
                const double r = 1 / std::sqrt(2.0);
                t[i & ~bit(g.a)] += r * s[i];
                t[i | bit(g.a)] += ((i & bit(g.a)) ? -r : r) * s[i];
            }
        }
        s = t;
    }
    std::map<std::uint32_t, std::uint32_t> last;
    for (const auto& [q, b] : c.measures) last[b] = q;
    std::map<std::string, double> out;
    for (std::size_t i = 0; i < dim; ++i) {
        if (std::norm(s[i]) < 1e-12) continue;
        std::string text(c.bits, '0');
        for (const auto& [b, q] : last) text[c.bits - 1 - b] = (i & bit(q)) ? '1' : '0';
        out[text] += std::norm(s[i]);
    }
    return out;
}

std::vector<Case> cases() {
    return {
        {"a bit measured twice, the second reading kept", 2, 1, {{'x', 0, 0}}, {{0, 0}, {1, 0}}, ""},
        {"the same with a gate after, which makes it dynamic", 2, 1, {{'x', 0, 0}}, {{0, 0}, {1, 0}}, "x q[0];\n"},
        {"a Bell pair with a bit written again", 2, 2, {{'h', 0, 0}, {'c', 0, 1}, {'x', 1, 0}}, {{0, 0}, {0, 1}, {1, 0}}, ""},
        {"one qubit into two bits", 1, 2, {{'x', 0, 0}}, {{0, 0}, {0, 1}}, ""},
        {"a superposed qubit into two bits", 1, 2, {{'h', 0, 0}}, {{0, 0}, {0, 1}}, ""},
    };
}

constexpr std::uint64_t shots = 400;

TEST(LastMeasurement, EveryMethodAgreesWithTheStateVector) {
    // The methods that must answer; a dynamic program runs on the first two. The noisy methods
    // run under a channel of probability 0.
    const std::vector<std::string> must = {"statevector", "stabilizer", "exact", "mps", "cutrank", "density_matrix",
                                           "trajectories"};
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        const std::map<std::string, double> truth = oracle(c);
        const bool dynamic = !c.after.empty();
        for (const CircuitMethod& m : circuit_methods()) {
            SCOPED_TRACE(m.name());
            Json request = {{"qasm", program_text(c)}, {"shots", shots}, {"seed", 3}, {"method", m.name()}};
            if (m.models_noise() && m.name() != "stabilizer") request["noise"] = Json{{"dephasing", 0}};
            auto plan = planner::plan_job_request(request, std::uint64_t{1} << 32);
            Result<Json> result = plan ? registry::run_job_request(request, *plan) : Result<Json>(fail(plan.error()));
            const auto at = std::find(must.begin(), must.end(), m.name());
            const bool required = at != must.end() && (!dynamic || at - must.begin() < 2);
            if (!result || !result->contains("counts")) {
                EXPECT_FALSE(required) << (result ? result->dump() : result.error());
                continue;
            }
            std::uint64_t total = 0;
            for (const auto& [outcome, count] : (*result)["counts"].items()) {
                const auto p = truth.find(outcome);
                ASSERT_NE(p, truth.end()) << outcome << " in " << (*result)["counts"].dump();
                const double mean = p->second * shots;
                // Within six standard deviations of the truth; a sure outcome takes every shot.
                EXPECT_NEAR(count.get<double>(), mean, 6 * std::sqrt(mean * (1 - p->second)) + 1e-9) << outcome;
                total += count.get<std::uint64_t>();
            }
            EXPECT_EQ(total, shots);
        }
    }
}

TEST(LastMeasurement, TheExactDistributionOfAVerdict) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        auto program = qasm::qasm_front_end(program_text(c), {});
        ASSERT_TRUE(program);
        if (program->steps) continue;  // a dynamic program's distribution is its branches'
        Json stated = Json::object();
        for (const auto& [outcome, p] : oracle(c)) stated[outcome] = p;
        auto record = verdict::check_intent_on_program(Json{{"distribution", stated}}, *program, nullptr,
                                                       std::uint64_t{1} << 30);
        ASSERT_TRUE(record) << record.error();
        EXPECT_EQ((*record)["outcome"], "holds") << record->dump();
    }
    // Measured twice with nothing between, a qubit's program stays one whose measurements come at the end.
    auto twice = qasm::qasm_front_end(program_text(cases()[3]), {});
    ASSERT_TRUE(twice);
    EXPECT_FALSE(twice->steps.has_value());
    EXPECT_EQ(twice->measurements.size(), 2u);
}

}  // namespace
}  // namespace vop::run
