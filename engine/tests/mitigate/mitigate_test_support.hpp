// Shared helpers of the mitigation tests: programs and observables from text, options from
// JSON, the driver run on them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "catalog/catalog.hpp"
#include "mitigate/driver.hpp"
#include "mitigate/options.hpp"
#include "qasm/elab.hpp"

namespace mitigate_test {

using vop::Json;

// The header is added here, so a body holds only its own declarations and gates. A text that does
// not parse is recorded as a nonfatal failure and an empty Program comes back, so the test runs on
// and its later failures may only follow from this one.
inline vop::qasm::Program program_of(std::string_view body) {
    const std::string text = "OPENQASM 3.0; include \"stdgates.inc\"; " + std::string(body);
    auto program = vop::qasm::qasm_front_end(text, {}, false);
    EXPECT_TRUE(program.ok()) << (program.ok() ? "" : vop::qasm::diagnostic_text(program.diagnostic()));
    return program.ok() ? std::move(program).value() : vop::qasm::Program{};
}

// n is the qubit count the observables are read against; mitigated and refusal pass the parsed
// program's own num_qubits.
inline std::vector<vop::run::Observable> observables_of(const Json& list, std::uint32_t n) {
    auto read = vop::run::read_observables(list, n);
    EXPECT_TRUE(read.ok()) << (read.ok() ? "" : read.error());
    return read.ok() ? std::move(read).value() : std::vector<vop::run::Observable>{};
}

// The seed counts only where the value gives none of its own. Neither mitigated nor refusal passes
// one, so their runs repeat on seed 1.
inline vop::run::MitigateOptions options_of(const Json& value, std::uint64_t seed = 1) {
    auto read = vop::mitigate::read_mitigate_options(value, seed);
    EXPECT_TRUE(read.ok()) << value.dump() << ": " << (read.ok() ? "" : read.error());
    return read.ok() ? std::move(read).value() : vop::run::MitigateOptions{};
}

// Strengths not set here keep the defaults of NoiseStrengths; with p2 left out, two-qubit
// depolarizing is 0.
inline vop::noisy::NoiseStrengths depolarizing(double p1, double p2 = 0.0) {
    vop::noisy::NoiseStrengths s;
    s.depolarizing_1q = p1;
    s.depolarizing_2q = p2;
    return s;
}

// The driver's object, or an empty object after a failed expectation.
inline Json mitigated(std::string_view body, const Json& observables, const Json& options,
                      const vop::noisy::NoiseStrengths& noise, const Json* counts = nullptr) {
    const vop::qasm::Program program = program_of(body);
    const auto list = observables_of(observables, program.num_qubits);
    auto out = vop::mitigate::run_mitigation(program, noise, list, options_of(options), counts);
    EXPECT_TRUE(out.ok()) << (out.ok() ? "" : out.error());
    return out.ok() ? std::move(out).value() : Json::object();
}

// The counterpart of mitigated: the run must fail, and its message is returned, or an empty string
// if it succeeded. Program, observables and options must still read well, since their helpers
// expect success; only a refusal by run_mitigation itself can be tested through this.
inline std::string refusal(std::string_view body, const Json& observables, const Json& options,
                           const vop::noisy::NoiseStrengths& noise, const Json* counts = nullptr) {
    const vop::qasm::Program program = program_of(body);
    const auto list = observables_of(observables, program.num_qubits);
    auto out = vop::mitigate::run_mitigation(program, noise, list, options_of(options), counts);
    EXPECT_FALSE(out.ok());
    return out.ok() ? std::string() : out.error();
}

// Keys come in the object's own iteration order, so comparing the list also checks the order in
// which the fields were written.
inline std::vector<std::string> keys_of(const Json& object) {
    std::vector<std::string> out;
    for (auto it = object.begin(); it != object.end(); ++it) out.push_back(it.key());
    return out;
}

}  // namespace mitigate_test
