// A square grid of qubits (row-major) in layers: rx on every qubit in even layers and ry in odd
// ones, angles 0.1 to 0.59 by qubit and layer, each layer followed by cz on one of the four
// neighbour patterns in turn (even then odd columns, even then odd rows). The tensor_network
// plan tests and plan_work_bench share it.
#pragma once

#include <cstdio>
#include <string>

namespace grid_program {

inline std::string grid_qasm(int side, int layers) {
    const int n = side * side;
    std::string q = "OPENQASM 3.0; include \"stdgates.inc\"; qubit[" + std::to_string(n) + "] q;\n";
    for (int l = 0; l < layers; ++l) {
        for (int i = 0; i < n; ++i) {
            char angle[16];
            std::snprintf(angle, sizeof angle, "%.3f", 0.1 + 0.01 * ((i * 7 + l * 13) % 50));
            q += std::string(l % 2 == 0 ? "rx(" : "ry(") + angle + ") q[" + std::to_string(i) + "];\n";
        }
        const int pattern = l % 4;
        for (int r = 0; r < side; ++r) {
            for (int c = 0; c < side; ++c) {
                const int at = r * side + c;
                if (pattern < 2 && c % 2 == pattern && c + 1 < side) {
                    q += "cz q[" + std::to_string(at) + "], q[" + std::to_string(at + 1) + "];\n";
                } else if (pattern >= 2 && r % 2 == pattern - 2 && r + 1 < side) {
                    q += "cz q[" + std::to_string(at) + "], q[" + std::to_string(at + side) + "];\n";
                }
            }
        }
    }
    return q;
}

}  // namespace grid_program
