// A compact circuit's gates, with their controls, as the few operations routing handles: first
// elementary steps of at most three qubits (multi-controlled gates by halving their phases at
// each level of control, down to 2π/2^32), then rz, sx, x and cz on the logical qubits. Angles
// stay exact dyadic turns.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/compact_circuit.hpp"
#include "targets/native/types.hpp"

namespace vop::targets {

// One-qubit steps act on a; P and RY turn ±1/2^k (negative: minus); CX, CH and CP are (control a,
// target b), CZ (a, b), CCX (controls a and b, target c).
struct ElementaryStep {
    enum class Kind : std::uint8_t { X, Y, Z, H, S, Sdg, T, Tdg, P, RY, CX, CZ, CH, CCX, CP };
    Kind kind = Kind::X;
    std::uint8_t a = 0;
    std::uint8_t b = 0;
    std::uint8_t c = 0;
    bool negative = false;
    std::uint8_t k = 0;
    friend bool operator==(const ElementaryStep&, const ElementaryStep&) = default;
};

// The circuit checked (repeated controls and stray parameters refused), then each gate as steps.
// Device(Invalid), Device(TooManyControls{op, controls}) past 8 controls, Device(TooFine{op}).
NativeResult<std::vector<ElementaryStep>> decompose_circuit(const CompactCircuit& circuit);

// TooFine for a controlled phase of exponent above 31.
NativeResult<std::vector<NativeOp>> lower_steps(std::span<const ElementaryStep> steps);

// Appenders both passes share. The step appenders answer false where a phase would get too fine.
bool push_mcx(std::vector<ElementaryStep>& steps, std::span<const std::uint8_t> controls, std::uint8_t t);
bool push_mcphase(std::vector<ElementaryStep>& steps, std::span<const std::uint8_t> controls, std::uint8_t t,
                  bool negative, std::uint8_t e);
void push_cx(std::vector<NativeOp>& ops, std::uint16_t c, std::uint16_t t);
void push_ry(std::vector<NativeOp>& ops, std::uint16_t t, std::uint64_t m, std::uint8_t k);

}  // namespace vop::targets
