// Targets the run tests build: lines and rings with chosen calibrations, and programs as text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "targets/target.hpp"

namespace vop::targets::test {

// An empty field is handed on as empty, not as zero, so a test can leave out just the figure it is
// about.
struct Calibration {
    std::optional<double> one_error;     // sx and x
    std::optional<double> one_ns;
    std::optional<double> two_error;     // cz
    std::optional<double> two_ns;
    std::optional<double> t1_us;
    std::optional<double> t2_us;
    std::optional<TargetReadout> readout;
};

// rz (free), sx and x on every qubit and cz on every coupled pair, all alike.
inline Target calibrated(std::uint16_t n, const std::vector<TargetPair>& pairs, const Calibration& c,
                         std::string name = "test-device") {
    std::vector<TargetQubit> qubits(n);
    std::vector<TargetGate> gates;
    for (std::uint16_t q = 0; q < n; ++q) {
        qubits[q].t1_us = c.t1_us;
        qubits[q].t2_us = c.t2_us;
        qubits[q].readout = c.readout;
        // rz gets error 0 and duration 0 whatever the calibration says; the other gates take
        // theirs from c.
        gates.push_back({"rz", {q}, 0.0, 0.0});
        gates.push_back({"sx", {q}, c.one_error, c.one_ns});
        gates.push_back({"x", {q}, c.one_error, c.one_ns});
    }
    for (auto [a, b] : pairs) gates.push_back({"cz", {a, b}, c.two_error, c.two_ns});
    auto t = make_target(std::move(name), {"test", std::nullopt}, {}, qubits, gates, pairs);
    // EXPECT_TRUE does not end the test, so a refused target is reported with its message and the
    // caller goes on with a default Target.
    EXPECT_TRUE(t) << (t ? "" : t.error());
    return t ? *t : Target{};
}

inline std::vector<TargetPair> line_pairs(std::uint16_t n) {
    std::vector<TargetPair> pairs;
    // The sum a + 1 is an int, so n = 0 or 1 gives no pairs instead of wrapping; n = 3 gives (0,
    // 1) and (1, 2).
    for (std::uint16_t a = 0; a + 1 < n; ++a) pairs.push_back({a, static_cast<std::uint16_t>(a + 1)});
    return pairs;
}

inline std::vector<TargetPair> ring_pairs(std::uint16_t n) {
    std::vector<TargetPair> pairs = line_pairs(n);
    // The closing pair is written lower qubit first: n = 4 adds (0, 3). A ring needs n of 3 or
    // more, since n = 2 repeats (0, 1) and n = 1 pairs qubit 0 with itself.
    pairs.push_back({0, static_cast<std::uint16_t>(n - 1)});
    return pairs;
}

// With bits left at 0 no register c is declared, so a body that assigns to c has to ask for its
// bits.
inline std::string program(std::uint32_t qubits, const std::string& body, std::uint32_t bits = 0) {
    std::string text = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[" + std::to_string(qubits) + "] q;\n";
    if (bits > 0) text += "bit[" + std::to_string(bits) + "] c;\n";
    return text + body;
}

inline const std::string bell = program(2, "h q[0];\ncx q[0], q[1];\nc = measure q;\n", 2);

}  // namespace vop::targets::test
