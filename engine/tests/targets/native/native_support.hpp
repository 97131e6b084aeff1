// Helpers of the native toolchain's tests: compact circuits written briefly, and device maps of
// lines, rings and a resonator.
#pragma once

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "core/compact_circuit.hpp"
#include "targets/native/device_map.hpp"
#include "targets/native/types.hpp"

namespace vop::targets::test {

inline CompactOp op(CompactGate gate, std::uint8_t target, std::vector<std::uint8_t> controls = {},
                    std::uint16_t param = 0) {
    CompactOp o;
    o.gate = gate;
    o.target = target;
    o.controls = std::move(controls);
    o.param = param;
    return o;
}

inline CompactCircuit circuit(std::uint8_t n, std::vector<CompactOp> ops) {
    CompactCircuit c;
    c.n_qubits = n;
    c.revised = true;
    c.ops = std::move(ops);
    return c;
}

inline DeviceMap line_map(std::uint16_t n) {
    std::vector<PlacePair> pairs;
    for (std::uint16_t a = 0; a + 1 < n; ++a) pairs.push_back({a, static_cast<std::uint16_t>(a + 1)});
    auto map = coupling_map(n, pairs);
    EXPECT_TRUE(map);
    return map ? *map : DeviceMap{};
}

inline DeviceMap ring_map(std::uint16_t n) {
    std::vector<PlacePair> pairs;
    for (std::uint16_t a = 0; a < n; ++a) pairs.push_back({a, static_cast<std::uint16_t>((a + 1) % n)});
    auto map = coupling_map(n, pairs);
    EXPECT_TRUE(map);
    return map ? *map : DeviceMap{};
}

// Places 0 to 5 are qubits on a line 3-4-5; resonator 6 is coupled to 0 to 4, and 0, 1 and 2
// move into it.
inline DeviceMap resonator_star() {
    auto map = resonator_map(7, {{0, 6}, {1, 6}, {2, 6}, {3, 6}, {4, 6}, {3, 4}, {4, 5}}, {6}, {{0, 6}, {1, 6}, {2, 6}});
    EXPECT_TRUE(map);
    return map ? *map : DeviceMap{};
}

// A compiled circuit of these gates, its qubits starting on `layout` and ending on
// `final_layout` (the layout when left empty).
inline NativeCircuit native_circuit(NativeBasis basis, std::vector<NativeGate> gates, std::vector<std::uint16_t> layout,
                                    std::vector<std::uint16_t> final_layout = {}) {
    NativeCircuit c;
    c.basis = basis;
    c.gates = std::move(gates);
    c.final_layout = final_layout.empty() ? layout : std::move(final_layout);
    c.layout = std::move(layout);
    c.qubits = static_cast<std::uint8_t>(c.layout.size());
    return c;
}

}  // namespace vop::targets::test
