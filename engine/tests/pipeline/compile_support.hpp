// What the compile tests and the compile benchmark share: programs written out as text and the
// member names of a JSON object in order.
#pragma once

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace vop::testing {

// Seventeen significant digits: the text reads back to the same double.
inline std::string number_text(double x) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.17g", x);
    return buffer;
}

// The quantum Fourier transform on n qubits: h and cp(π/2^k) on each qubit, then the swaps.
inline std::string qft_program(unsigned n) {
    std::string text = "OPENQASM 3.0;\nqubit[" + std::to_string(n) + "] q;\n";
    for (unsigned i = 0; i < n; ++i) {
        text += "h q[" + std::to_string(i) + "];\n";
        for (unsigned j = i + 1; j < n; ++j) {
            text += "cp(" + number_text(std::numbers::pi / std::ldexp(1.0, static_cast<int>(j - i))) + ") q[" +
                    std::to_string(j) + "], q[" + std::to_string(i) + "];\n";
        }
    }
    for (unsigned i = 0; i < n / 2; ++i) {
        text += "swap q[" + std::to_string(i) + "], q[" + std::to_string(n - 1 - i) + "];\n";
    }
    return text;
}

inline std::vector<std::string> member_names(const nlohmann::ordered_json& object) {
    std::vector<std::string> names;
    for (const auto& [k, v] : object.items()) names.push_back(k);
    return names;
}

}  // namespace vop::testing
